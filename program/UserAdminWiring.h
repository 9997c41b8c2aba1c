#pragma once
// The user management of the main program: the menu entry "Benutzer" opens
// the user window on the open tenant's user table.

class TDM_DB;

namespace kh {

void registerUserAdminWindow(TDM_DB& dm);

} // namespace kh
