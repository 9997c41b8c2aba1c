#pragma once
// The tenant database of an office program: opened at activation ("Programm
// wird beendet !" when that fails, and the program ends), closed with every
// dataset when the window closes.

class TDM_DB;

namespace kh::office {

bool openTenantDatabase(TDM_DB& dm);
void closeTenantDatabase(TDM_DB& dm);

} // namespace kh::office
