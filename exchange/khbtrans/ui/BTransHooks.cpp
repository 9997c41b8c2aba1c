/*
 * Puts together the hooks for the running program: the standard dialogs plus the exchange mail
 * dialog.
 */
#include "exchange/khbtrans/ui/BTransHooks.h"

#include "exchange/common/ui/Tfrm_mail.h"

namespace kh::khbtrans {

BTransHooks programHooks()
{
    BTransHooks h;
    kh::exchange::setStandardDialogs(h);
    h.mail = kh::exchange::ZeigeMailDialog;
    return h;
}

} // namespace kh::khbtrans
