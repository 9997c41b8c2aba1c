#pragma once
// The lot dialog as the program's windows open it: its environment's hooks
// are reported (HookList.h) before it shows.

#include "stock/ui/TFrm_Partie.h"

namespace kh {

int zeigePartie(kh::db::DataSet& partie, kh::db::DataSet* zeilen, PartieDialogUmgebung umgebung = {});

} // namespace kh
