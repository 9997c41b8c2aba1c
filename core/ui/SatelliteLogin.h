#pragma once
// The login a satellite program asks for when the user of its command line
// is not logged in here: user name (preset) and password, each in a small
// input box. False when the user gives up.

#include <QString>

namespace kh {

bool askSatelliteLogin(QString& name, QString& password);

} // namespace kh
