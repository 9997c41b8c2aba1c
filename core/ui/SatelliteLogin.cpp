/*
 * Asks for name and password in two boxes, one after the other; giving up at the first skips the
 * second.
 */
#include "core/ui/SatelliteLogin.h"

#include <QInputDialog>
#include <QLineEdit>

namespace kh {

bool askSatelliteLogin(QString& name, QString& password)
{
    bool ok = false;
    // After a cancel getText returns an empty string, so the preset is gone then.
    name = QInputDialog::getText(nullptr, QStringLiteral("Anmeldung"), QStringLiteral("Benutzer"), QLineEdit::Normal,
                                 name, &ok);
    if (!ok)
        return false;
    password = QInputDialog::getText(nullptr, QStringLiteral("Anmeldung"), QStringLiteral("Passwort"),
                                     QLineEdit::Password, QString(), &ok);
    return ok;
}

} // namespace kh
