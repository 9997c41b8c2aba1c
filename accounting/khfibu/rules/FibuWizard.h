#pragma once
// KHFIBU's wizard without widgets: its pages, what it remembers in
// KHFIBU.INI, its output directory rule, the start of DATEV's check program
// and the texts of its close-out page.

#include "accounting/common/handover/HandoverForm.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kh::fibu::wizard {

// The pages in their order: title and subtitle.
struct Seite
{
    const char* titel;
    const char* untertitel;
};
const QList<Seite>& seiten();
enum SeitenNr { Parameter = 0, Aufbereitung = 1, DatevExport = 2, Abschluss = 3 };

// What KHFIBU keeps of KHGDI's remembered controls: all but the three
// "Alles exportieren" boxes, Ed_BisBelegEK and Ed_VonBelegZA.
QList<BoxDefault> rememberedBoxes();
QStringList rememberedTexts();

// The output directory of the preparation and the exports: the trimmed
// edit text, or the program directory when it is empty; with a trailing
// separator.
QString ausgabeVerzeichnis(const QString& editText, const QString& programDir);

// DATEV's check program: the file named by key "Pruefprogramm" of section
// "DATEV" in KHFIBU.INI, "SELFPP.EXE" when none is given; a name without a
// directory lies in the program directory.
QString pruefProgramm(const QString& iniPath, const QString& programDir);
// Starts it without parameters and waits for its end (execAndWait gives the
// system's text when it could not be started, empty otherwise). False when
// it is not there or could not be started.
bool pruefProgrammStarten(const QString& file,
                          const std::function<QString(const QString& path, const QStringList& args)>& execAndWait);
extern const char* const PruefProgrammFehlt;   // "SELFPP.EXE konnte nicht starte"

// The caption after creation: "FIBU-Schnittstelle-[<tenant>]".
QString erstellungsTitel(const QString& mandant);

// The close-out page: the note on what the close-out does and the mail group's text.
QString abschlussText();
QString mailText();

} // namespace kh::fibu::wizard
