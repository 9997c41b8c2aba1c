/*
 * Shows the lot dialog through ShowPartie; hooks are reported first because the environment is
 * then moved away.
 */
#include "program/PartieWiring.h"

#include "program/HookList.h"
#include "program/WindowHooks.h"

#include <utility>

namespace kh {

int zeigePartie(kh::db::DataSet& partie, kh::db::DataSet* zeilen, PartieDialogUmgebung umgebung)
{
    reportHooks(QStringLiteral("TFrm_Partie"), hooksOf(umgebung));
    return ShowPartie(&partie, zeilen, std::move(umgebung));
}

} // namespace kh
