/*
 * Splits a recipient text at its commas and checks single addresses; a text is split first, since
 * an address still holding a comma is refused.
 */
#include "core/mail/MailAddress.h"

#include "core/base/GlobalText.h"

namespace kh {

bool isMailRecipient(const QString& address)
{
    if (address.contains(u'\r') || address.contains(u'\n') || address.contains(u','))
        return false;
    return ValidEmail(address);
}

QStringList splitRecipients(const QString& text)
{
    QStringList out;
    for (const QString& part : text.split(u','))
        if (!part.trimmed().isEmpty())
            out << part.trimmed();
    return out;
}

} // namespace kh
