/*
 * Builds, binds and opens the stock list, and writes single purchase prices back by separate
 * UPDATE statements. bestandslisteZeilen decides which conditions and markers appear;
 * bestandslisteAufbereiten then looks for those markers in the finished text and binds just the
 * ones present. A new marker therefore needs a change in both functions.
 */
#include "stock/lists/StockList.h"

#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/db/Query.h"

#include <stdexcept>

namespace kh {

QStringList bestandslisteZeilen(const BestandslisteAuswahl& a)
{
    QStringList l;
    l << (a.mitPartien ? QStringLiteral("SELECT * FROM BESTANDMITPARTIE WHERE") : QStringLiteral("SELECT * FROM BESTANDSLISTE WHERE"));
    // Each kind supplies a first condition, because the text before it ends in WHERE and the later
    // filters start with AND. The one for Alle holds for any stored number, though a row whose
    // AR_BESTAND is NULL does not satisfy it.
    switch (a.art) {
    case Bestandsart::Alle: l << QStringLiteral("((AR_BESTAND <> 0) OR (AR_BESTAND = 0))"); break;
    case Bestandsart::Bestellbestand: l << QStringLiteral("(AR_BEMENGE <> 0)"); break;
    // NB1 and NB2 are bound as -0.001 and 0.001, so a rounding remainder such as -0.0005 does not
    // count as negative. KleinerGleichNull compares with plain 0 instead.
    case Bestandsart::KleinerNull: l << QStringLiteral("(AR_BESTAND <:NB1)"); break;
    case Bestandsart::KleinerGleichNull: l << QStringLiteral("(AR_BESTAND <= 0)"); break;
    case Bestandsart::GroesserNull: l << QStringLiteral("(AR_BESTAND >:NB2)"); break;
    case Bestandsart::UngleichNull: l << QStringLiteral("((AR_BESTAND<:NB1) OR (AR_BESTAND>:NB2))"); break;
    }
    if (a.ohneGesperrte)
        l << QStringLiteral("AND") << QStringLiteral("HA_SPERRE=FALSE");
    if (!a.selektion.trimmed().isEmpty())
        l << QStringLiteral("AND") << QStringLiteral("HA_SELEKT=:SELEKT");
    // The group range needs both ends; with one left blank there is no group filter.
    if (!a.vonWgr.trimmed().isEmpty() && !a.bisWgr.trimmed().isEmpty())
        l << QStringLiteral("AND") << QStringLiteral("HA_WGR BETWEEN :VWGR AND :BWGR");
    switch (a.sortierung) {
    // The empty line keeps the sort as the last entry of the list in every case.
    case Bestandsortierung::Ohne: l << QString(); break;
    case Bestandsortierung::Warengruppe: l << QStringLiteral("ORDER BY HA_WGR, HA_ARTIKELNUMMER"); break;
    case Bestandsortierung::Artikelnummer: l << QStringLiteral("ORDER BY HA_ARTIKELNUMMER"); break;
    case Bestandsortierung::Bezeichnung: l << QStringLiteral("ORDER BY HA_BEZEICHNUNG"); break;
    case Bestandsortierung::Bestand: l << QStringLiteral("ORDER BY AR_BESTAND"); break;
    }
    return l;
}

namespace {

// Unlike a blank end, which merely drops the filter, text that is not a whole number raises an
// exception carrying the text as typed.
int warengruppe(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw std::invalid_argument("'" + text.toStdString() + "' ist keine gültige Warengruppe");
    return v;
}

} // namespace

void bestandslisteAufbereiten(db::Query& q, const BestandslisteAuswahl& a)
{
    q.Close();
    // The list is read through views; its two price columns are written by
    // bestandPreisSchreiben, not by the query.
    q.setRequestLive(false);
    const QStringList lines = bestandslisteZeilen(a);
    const QString sql = lines.join(QLatin1Char('\n'));
    q.setSQL(lines);
    if (sql.contains(QLatin1String(":NB1")))
        q.setParam(QStringLiteral("NB1"), -0.001);
    if (sql.contains(QLatin1String(":NB2")))
        q.setParam(QStringLiteral("NB2"), 0.001);
    if (sql.contains(QLatin1String(":SELEKT")))
        q.setParam(QStringLiteral("SELEKT"), a.selektion.trimmed().toUpper());
    // Both group markers stand in one line of the statement, so finding the first implies the
    // second. A bad group throws here, leaving the query closed with its new statement set.
    if (sql.contains(QLatin1String(":VWGR"))) {
        q.setParam(QStringLiteral("VWGR"), warengruppe(a.vonWgr));
        q.setParam(QStringLiteral("BWGR"), warengruppe(a.bisWgr));
    }
    q.Open();
}

// These are the same two columns that bestandPreisSchreiben accepts; any other makes it throw, so
// the two lists must stay alike.
bool bestandPreisAenderbar(const QString& field)
{
    return field.compare(QLatin1String("AR_EKPREIS"), Qt::CaseInsensitive) == 0
        || field.compare(QLatin1String("HA_EKPREIS"), Qt::CaseInsensitive) == 0;
}

// The price is replaced only while the column still holds the value the user saw. If 2.50 was
// shown and 2.60 has been stored since, no row matches and the result is false, as it is for an
// unknown article.
bool bestandPreisSchreiben(db::Connection& conn, const QString& field, const QString& artikel, const QVariant& gezeigt,
                           const QVariant& neu)
{
    QString sql;
    // the table and columns are one of two fixed pairs, never the caller's text
    if (field.compare(QLatin1String("AR_EKPREIS"), Qt::CaseInsensitive) == 0)
        sql = QStringLiteral("UPDATE ARTIKEL SET AR_EKPREIS = ? WHERE AR_ARTIKELNUMMER = ? AND ");
    else if (field.compare(QLatin1String("HA_EKPREIS"), Qt::CaseInsensitive) == 0)
        sql = QStringLiteral("UPDATE HAUPTARTIKEL SET HA_EKPREIS = ? WHERE HA_ARTIKELNUMMER = ? AND ");
    else
        throw std::invalid_argument("Die Spalte " + field.toStdString() + " kann nicht geändert werden");
    // field has matched one of the two names by now, so its upper-case form is the column name
    // used in the condition.
    const QString column = field.toUpper();
    // a price typed into an amount cell comes as house money
    const double preis = neu.metaType() == QMetaType::fromType<Currency>() ? neu.value<Currency>().toDouble() : neu.toDouble();
    // A null new value clears the price to NULL instead of storing 0.
    QVariantList values{neu.isNull() ? QVariant() : QVariant(preis), artikel};
    // In SQL "= NULL" matches nothing, so a price shown as empty needs IS NULL, and then no third
    // value is bound.
    if (gezeigt.isNull()) {
        sql += column + QStringLiteral(" IS NULL");
    } else {
        sql += column + QStringLiteral(" = ?");
        values << gezeigt.toDouble();
    }
    return conn.exec(sql, values) > 0;
}

} // namespace kh
