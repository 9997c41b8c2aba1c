/*
 * Builds the maker's contact record on first request and hands each caller a reference to that one
 * constant object.
 */
#include "core/ui/MakerContact.h"

#include <QCoreApplication>

namespace kh {

const MakerContact& makerContact()
{
    static const MakerContact contact = [] {
        MakerContact c;
        // Read a single time, when the record is built: the application version must be set before
        // the first call, as a later change does not reach the record.
        c.version = QCoreApplication::applicationVersion();
        c.firma = QStringLiteral("Kistenhof Software");
        c.rechtsform = QStringLiteral("GmbH");
        c.strasse = QStringLiteral("Am Großmarkt 1");
        c.plz = QStringLiteral("20097");
        c.ort = QStringLiteral("Hamburg");
        c.telefon = QStringLiteral("040 000000-0");
        c.fax = QStringLiteral("040 000000-9");
        c.email = QStringLiteral("info@kistenhof.example");
        c.supportEmail = QStringLiteral("support@kistenhof.example");
        c.web = QStringLiteral("https://www.kistenhof.example");
        c.produktWeb = QStringLiteral("https://www.kistenhof.example/kistenhof2000");
        return c;
    }();
    return contact;
}

} // namespace kh
