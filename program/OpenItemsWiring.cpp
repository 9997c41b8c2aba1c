/*
 * Hands out ShowOPForm as a callable; the window opens when called.
 */
#include "program/OpenItemsWiring.h"

#include "documentflow/ui/TFrm_OPForm.h"

namespace kh {

OPFormRoutine openItemsRoutine()
{
    return [](int art, qint64 adressNr) { ShowOPForm(art, adressNr); };
}

} // namespace kh
