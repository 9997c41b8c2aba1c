/*
 * Builds a deposit account statement in an in-memory table by joining balances from
 * depositBalances with the single movements read from BELEGPOS. The balances are fetched twice for
 * one address, once for the day before the range and once for its last day. Each account of the
 * first result then contributes its movements with a running balance, or one row without a
 * movement. The rows are collected first and handed to the table in one go before it is opened.
 */
#include "stock/DepositStatement.h"

#include "stock/StockFigures.h"

#include "core/db/Connection.h"
#include "core/db/MemTable.h"

namespace kh {

void depositStatement(kh::db::Connection& conn, const QString& typ, qint64 adresse, const QDate& von, const QDate& bis,
                      kh::db::MemTable& out)
{
    // Closing and clearing first lets a table that already holds another layout be filled again.
    // The order of the fields is the order of the values in the rows pushed below, so both must
    // change together.
    out.Close();
    out.clearFields();
    out.addField(QStringLiteral("BP_HAUPTARTIKEL"), kh::db::FieldType::String, 15);
    out.addField(QStringLiteral("BP_KENNZEICHEN"), kh::db::FieldType::String, 1);
    out.addField(QStringLiteral("BP_BELEGART"), kh::db::FieldType::String, 1);
    out.addField(QStringLiteral("BP_BELEGNUMMER"), kh::db::FieldType::Integer);
    out.addField(QStringLiteral("BP_DATUM"), kh::db::FieldType::Date);
    out.addField(QStringLiteral("MENGE"), kh::db::FieldType::Float);
    out.addField(QStringLiteral("SALDO"), kh::db::FieldType::Float);
    out.addField(QStringLiteral("VONSALDO"), kh::db::FieldType::Float);
    out.addField(QStringLiteral("BISSALDO"), kh::db::FieldType::Float);
    std::vector<QVariantList> rows;
    DepositSelection sel;
    sel.condition = QStringLiteral("AA.AA_TYP = ? AND AA.AA_ADRNR = ?");
    sel.params = {typ, adresse};
    // The opening balance ends one day before von, so a movement dated von counts as a movement
    // and not twice: von 01.03.2026 gives a balance as of 28.02.2026.
    sel.bis = von.addDays(-1);
    const auto atStart = depositBalances(conn, sel);
    sel.bis = bis;
    const auto atEnd = depositBalances(conn, sel);
    for (const auto& [key, start] : atStart) {
        const QString pfand = std::get<2>(key);
        const double vonSaldo = start.bestand();
        // An account that is missing from the end balances keeps its opening balance as the
        // closing one.
        const double bisSaldo = atEnd.count(key) ? atEnd.at(key).bestand() : vonSaldo;
        // The movements of the range that count for the account (after its carry-forward date).
        kh::db::Rows r = conn.select(
            QStringLiteral("SELECT P.BP_KENNZEICHEN, P.BP_BELEGART, P.BP_BELEGNUMMER, P.BP_DATUM, %1 FROM BELEGPOS P "
                           "JOIN ADRARTIKEL AA ON AA.AA_TYP = ? AND AA.AA_ART = 'P' AND AA.AA_ADRNR = ? AND AA.AA_HARTNR = ? "
                           "WHERE P.BP_ADRESSNR = AA.AA_ADRNR AND P.BP_HAUPTARTIKEL = AA.AA_HARTNR AND P.BP_POSART = 'P' "
                           "AND P.BP_ADRART = TRUE AND P.BP_DATUM >= ? AND P.BP_DATUM <= ? "
                           "AND (AA.AA_VJDATUM IS NULL OR P.BP_DATUM > AA.AA_VJDATUM) "
                           "AND NOT (P.BP_KENNZEICHEN = 'V' AND P.BP_BELEGART IN ('N', 'F')) "
                           "AND NOT (P.BP_KENNZEICHEN = 'E' AND P.BP_BELEGART = 'B') "
                           "AND ((? = 'K' AND (P.BP_KENNZEICHEN = 'V' OR (P.BP_KENNZEICHEN = 'L' AND P.BP_POSNR = 0))) "
                           "OR (? = 'L' AND ((P.BP_KENNZEICHEN = 'E' AND P.BP_LAGER = TRUE) "
                           "OR (P.BP_KENNZEICHEN = 'L' AND P.BP_POSNR = 1)))) ORDER BY P.BP_DATUM, P.BP_LFDNUMMER")
                .arg(depositContributionSql(QStringLiteral("AA.AA_TYP"))),
            {typ, adresse, pfand, von, bis, typ, typ});
        // The running balance starts from the opening one: 100 with movements of +20 and -5 gives
        // SALDO 120 and 115, while VONSALDO stays 100 on both rows.
        double saldo = vonSaldo;
        bool any = false;
        while (r.next()) {
            saldo += r.value(4).toDouble();
            rows.push_back({pfand, r.value(0), r.value(1), r.value(2), r.value(3), r.value(4).toDouble(), saldo, vonSaldo,
                            bisSaldo});
            any = true;
        }
        // The movement fields stay null here and SALDO repeats the opening balance, so the account
        // still appears on the statement.
        if (!any)
            rows.push_back({pfand, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), vonSaldo, vonSaldo, bisSaldo});
    }
    out.setInitialRows(std::move(rows));
    out.Open();
}

} // namespace kh
