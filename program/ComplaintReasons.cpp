/*
 * Hands both lists to the code-list module once its value lists are loaded; a keyboard row already
 * open is left open.
 */
#include "program/ComplaintReasons.h"

#include "masterdata/CodeLists.h"
#include "masterdata/TDMBASIS.h"

namespace kh {

void reklamationsgruende(QStringList& items, QStringList& values)
{
    if (!DMBASIS)
        return;
    kh::db::DataSet& tastatur = DMBASIS->Qy_B_Tastatur;
    if (!tastatur.Active()) {
        tastatur.Open();
        tastatur.Close();
    }
    DMBASIS->EinlesenInComponent(items, values, ListReklamationen);
}

} // namespace kh
