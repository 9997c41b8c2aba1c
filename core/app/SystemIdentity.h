#pragma once
// Who and where the program runs: the names the login marks and the error
// log record.

#include <QString>

namespace kh {

QString computerName();
QString osUserName();

} // namespace kh
