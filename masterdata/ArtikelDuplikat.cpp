/*
 * Picks the text to show after a failed post, querying the article table only when the error code
 * is not already a duplicate key.
 */
#include "masterdata/ArtikelDuplikat.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"

namespace kh {

bool ArtikelnummerVergeben(kh::db::Connection& conn, const QString& nummer)
{
    const QString n = nummer.trimmed().toUpper();
    if (n.isEmpty())
        return false;
    // Both sides are trimmed and upper-cased, so " ab1" meets a stored "AB1 ".
    return conn.selectValue(QStringLiteral("SELECT COUNT(*) FROM HAUPTARTIKEL WHERE UPPER(TRIM(HA_ARTIKELNUMMER)) = ?"), {n})
               .toLongLong()
        > 0;
}

QString DuplikatFehlerText(kh::db::Connection& conn, const QString& nummer, const kh::db::DbError& fehler)
{
    bool vergeben = fehler.code() == kh::db::ErrorCode::DuplicateKey;
    if (!vergeben) {
        try {
            vergeben = ArtikelnummerVergeben(conn, nummer);
        } catch (const kh::db::DbError&) {
            // A failure of this check must not replace the first error, whose text is then shown.
            vergeben = false;
        }
    }
    if (vergeben)
        return QStringLiteral("Artikelnummer schon vorhanden !");
    return fehler.engineText().isEmpty() ? fehler.message() : fehler.engineText();
}

} // namespace kh
