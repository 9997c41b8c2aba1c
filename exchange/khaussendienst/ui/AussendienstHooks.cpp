/*
 * Fills the window's hooks in order: setStandardDialogs() first, then the mail composer and
 * payment check are assigned over whatever it set.
 */
#include "exchange/khaussendienst/ui/AussendienstHooks.h"

#include "exchange/khaussendienst/ui/Tfrm_checkzahlung.h"

#include "core/mail/ui/TFrm_Mailneu.h"

namespace kh::khaussendienst {

AussendienstHooks programHooks()
{
    AussendienstHooks h;
    kh::exchange::setStandardDialogs(h);
    h.mail = kh::MailVersenden;
    h.zahlungskontrolle = ZeigeZahlungskontrolle;
    return h;
}

} // namespace kh::khaussendienst
