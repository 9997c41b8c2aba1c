#pragma once
// The check every recipient passes, wherever it comes from (typed, a
// customer's or supplier's address, a contact, a serial letter's list): a
// plausible address (ValidEmail) that holds no line end and no comma, so that
// it can never add a header or a second recipient.

#include <QString>
#include <QStringList>

namespace kh {

bool isMailRecipient(const QString& address);

// The answer to an address that fails the check.
inline QString emailNichtKorrektText() { return QStringLiteral("E-Mail nicht korrekt!"); }

// The addresses of a recipient text (separated by commas), trimmed, empty
// ones dropped.
QStringList splitRecipients(const QString& text);

} // namespace kh
