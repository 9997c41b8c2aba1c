#pragma once
// The small windows of the main program: the appointment list and the
// reminder at login, the system information, the error journal, the about
// box, the web information and the external programs.

class TDM_DB;
class TDMREORG;

namespace kh {

void registerInfoWindows(TDM_DB& dm, TDMREORG& reorg);

} // namespace kh
