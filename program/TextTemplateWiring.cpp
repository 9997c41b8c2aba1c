/*
 * Applies function-key texts to document lines, opening the template list only when it is closed.
 */
#include "program/TextTemplateWiring.h"

#include "masterdata/TDMBASIS.h"

namespace kh {

void textVorlageEinfuegen(TDMBASIS& basis, kh::db::DataSet& zeilen, int key)
{
    if (!basis.Qy_B_Tastatur.Active())
        basis.Qy_B_Tastatur.Open();
    basis.TextVorlage(zeilen, key);
}

} // namespace kh
