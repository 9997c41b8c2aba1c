#pragma once
// Who and where the program runs: the names the login marks and the error
// log record.

#include <QString>

namespace kh {

QString computerName();
QString osUserName();
// The computer's network domain; empty when it has none.
QString domainName();

} // namespace kh
