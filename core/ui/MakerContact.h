#pragma once
// The maker's contact data, shown by the splash, the main window, the tenant
// dialog and the info window. The first field carries the version text at
// run time.

#include <QString>

namespace kh {

struct MakerContact
{
    QString version;
    QString firma;
    QString rechtsform;
    QString strasse;
    QString plz;
    QString ort;
    QString telefon;
    QString fax;
    QString email;
    QString supportEmail;
    QString web;
    QString produktWeb;
};

// The record with the program's version text in its first field.
const MakerContact& makerContact();

} // namespace kh
