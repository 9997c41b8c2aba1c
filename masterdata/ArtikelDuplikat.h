#pragma once
// The message after a failed post of a duplicated main article (F8 in the
// main-article search): "Artikelnummer schon vorhanden !" only when the
// number really is taken, in any letter case; any other failure shows the
// database's own text.

#include <QString>

namespace kh::db { class Connection; class DbError; }

namespace kh {

// Whether a main article with this number exists, letter case ignored.
bool ArtikelnummerVergeben(kh::db::Connection& conn, const QString& nummer);

QString DuplikatFehlerText(kh::db::Connection& conn, const QString& nummer, const kh::db::DbError& fehler);

} // namespace kh
