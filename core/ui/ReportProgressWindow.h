#pragma once
// Report outputs (printer, PDF, text file, archive copy) show in the
// program's progress window "Bearbeitung läuft..."; its "Abbruch" button
// stops the output.

namespace kh {

// Makes the progress window the progress service of every report output (program start).
void installReportProgress();

} // namespace kh
