/*
 * Fills the work table GDITAB with one row per document line or payment and later marks the
 * sources of those rows as handed over. The filling procedures read their ranges from the
 * procedure context, collect rows in memory and write them in batches; sales and purchases share
 * one routine. Rows are plain positional lists, so the column list and both places that build rows
 * must agree in order and count. Nothing here empties GDITAB: rows are appended, and the marking
 * step relies on the K and K1 they carry.
 */
#include "accounting/common/handover/FibuProcedures.h"

#include "core/base/Currency.h"
#include "core/base/GlobalRounding.h"
#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/db/StoredProc.h"

#include <QDate>
#include <QStringList>

#include <optional>
#include <vector>

namespace kh::fibu {

namespace {

// The order is binding: belegDaten and FIBU_ZADATEN build their rows in exactly this order, and
// insertStatement takes the number of placeholders from it. A new column needs a value at the same
// position in both places, or later values slide into wrong columns.
const QStringList GdiColumns{
    QStringLiteral("K"),     QStringLiteral("A"),    QStringLiteral("NR"),     QStringLiteral("KONTO"),
    QStringLiteral("HA"),    QStringLiteral("PA"),   QStringLiteral("PF"),     QStringLiteral("SS"),
    QStringLiteral("HKONTO"), QStringLiteral("SATZ"), QStringLiteral("DATUM"), QStringLiteral("FIBU"),
    QStringLiteral("BWERT"), QStringLiteral("NETTO"), QStringLiteral("BRUTTO"), QStringLiteral("STEUER"),
    QStringLiteral("WA"),    QStringLiteral("GDI"),  QStringLiteral("ADRESS"), QStringLiteral("NAME"),
    QStringLiteral("STBETRAG"), QStringLiteral("ST1"), QStringLiteral("ST2"),  QStringLiteral("NTG"),
    QStringLiteral("SP1"),   QStringLiteral("SP2"),  QStringLiteral("TEXT"),   QStringLiteral("ZDATUM"),
    QStringLiteral("K1"),    QStringLiteral("KST"),  QStringLiteral("KTR"),    QStringLiteral("KART")};

// Rows per INSERT: one round trip for many rows, well below every engine's
// limit of bound values (32 columns x 25 = 800).
constexpr int RowsPerInsert = 25;

// Builds one INSERT with a bracketed group of placeholders per row; rows = 2 gives two groups with
// 64 marks in all. rows must be at least 1, since 0 would leave nothing after VALUES.
QString insertStatement(int rows)
{
    QStringList marks;
    for (int i = 0; i < GdiColumns.size(); ++i)
        marks << QStringLiteral("?");
    const QString one = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    QStringList values;
    for (int r = 0; r < rows; ++r)
        values << one;
    return QStringLiteral("INSERT INTO GDITAB (") + GdiColumns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES ")
           + values.join(QStringLiteral(", "));
}

// Writes the rows batch by batch. 60 rows give i = 0, 25 and 50 with n = 25, 25 and 10, so the
// last statement binds 320 values and needs a text of its own. An empty list skips the loop and
// sends nothing.
void insertRows(kh::db::Connection& c, const std::vector<QVariantList>& rows)
{
    const QString full = insertStatement(RowsPerInsert);
    for (size_t i = 0; i < rows.size(); i += RowsPerInsert) {
        const size_t n = std::min<size_t>(RowsPerInsert, rows.size() - i);
        QVariantList params;
        params.reserve(qsizetype(n) * GdiColumns.size());
        for (size_t k = i; k < i + n; ++k)
            params += rows[k];
        c.exec(n == size_t(RowsPerInsert) ? full : insertStatement(int(n)), params);
    }
}

QVariant money(const kh::Currency& c)
{
    return QVariant::fromValue(c);
}

// An account stored as text ("8400", " 1200 "); null when it is no number.
QVariant accountNumber(const QVariant& v)
{
    if (v.isNull())
        return {};
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    // Zero counts as no account, like unreadable text: "0" and "12a" both give null, " 1200 "
    // gives 1200.
    return ok && n != 0 ? QVariant(n) : QVariant();
}

// The same rule for account columns that are already numeric: 0 becomes null, which lets
// belegDaten go on to the next source of an account.
QVariant nonZero(const QVariant& v)
{
    return (v.isNull() || v.toLongLong() == 0) ? QVariant() : QVariant(v.toLongLong());
}

// The tax key's account column for a taxation kind: 1 domestic, 2 and 3
// within the EU, 4 export, 5 flat-rate farmers; any other kind books as domestic.
int steuerKontoSpalte(const QVariant& besteuerung)
{
    // Null is mapped to 0 and so lands in the default branch. The result becomes the digit in
    // SS_KONTO1 to SS_KONTO4: kind 3 gives 2 and hence SS_KONTO2.
    switch (besteuerung.isNull() ? 0 : besteuerung.toInt()) {
    case 2: case 3: return 2;
    case 4: return 3;
    case 5: return 4;
    default: return 1;
    }
}

// The bounds of a selection, both ends included because the queries use them with BETWEEN; v marks
// the lower bound, b the upper.
struct Range
{
    qint64 vBeleg, bBeleg, vAdresse, bAdresse;
    QDate vDatum, bDatum;
};

Range rangeOf(kh::db::ProcedureContext& ctx)
{
    auto date = [&](const char* n, const QDate& fallback) {
        const QDate d = ctx.inDate(QString::fromLatin1(n));
        // A missing date must not reach the query as null, since BETWEEN with null matches no row.
        // The fallbacks leave that side practically open.
        return d.isValid() ? d : fallback;
    };
    return {ctx.inInteger(QStringLiteral("VBELEG")), ctx.inInteger(QStringLiteral("BBELEG")),
            ctx.inInteger(QStringLiteral("VADRESSE")), ctx.inInteger(QStringLiteral("BADRESSE")),
            date("VDATUM", QDate(1900, 1, 1)), date("BDATUM", QDate(9999, 12, 31))};
}

// Prepares sales (verkauf true) or purchase documents with a single joined query; each result line
// becomes one GDITAB row. The master data comes in through left joins, so a line whose article,
// tax key or address record is missing is still handed over, just without the values from there.
void belegDaten(kh::db::ProcedureContext& ctx, bool verkauf)
{
    kh::db::Connection& c = ctx.connection();
    const Range r = rangeOf(ctx);
    const bool gdiKz = ctx.inBoolean(QStringLiteral("GDIKZ"));
    // Asked only for purchases: FIBU_VKDATEN is registered without ERZEUGERKZ, and the short
    // circuit keeps sales from reading it.
    const bool erzeugerKz = !verkauf && ctx.inBoolean(QStringLiteral("ERZEUGERKZ"));
    const QString adr = verkauf ? QStringLiteral("KUNDEN AD ON (AD.KD_NUMMER = B.BE_ADRESSNR)")
                                : QStringLiteral("LIEFER AD ON (AD.LI_NUMMER = B.BE_ADRESSNR)");
    const QString spezAdr = verkauf ? QStringLiteral("AD.KD_SPEZ_ERTRKTO") : QStringLiteral("AD.LI_SPEZVERBKONTO");
    const QString spezHa = verkauf ? QStringLiteral("H.HA_SPEZ_ERTRKTO") : QStringLiteral("H.HA_SPEZ_VERBKONTO");
    const QString pfKonto = verkauf ? QStringLiteral("PF.PF_WAKONTO") : QStringLiteral("PF.PF_WEKONTO");
    const QString best = verkauf ? QStringLiteral("AD.KD_BESTEUERUNG") : QStringLiteral("AD.LI_BESTEUERUNG");
    // The five inserted names are constants from above; the values themselves are bound. COALESCE
    // makes a null cancellation mark count as not cancelled and a null line kind as no text line.
    QString sql = QStringLiteral(
                      "SELECT B.BE_LFDNR, B.BE_BELEGART, B.BE_NUMMER, B.BE_DATUM, B.BE_ADRESSNR, B.BE_NAME1, B.BE_BRUTTO, "
                      "B.BE_NETTO, B.BE_WAEHRKZ, W.WA_FIBU, B.BE_ZBTAGE, B.BE_ZBTAGE1, B.BE_ZBTAGE2, B.BE_ZBSK1, "
                      "B.BE_ZBSK2, B.BE_NUMMER_LIEFERANT, P.BP_HAUPTARTIKEL, P.BP_POSART, P.BP_PFANDNR, P.BP_SS, "
                      "P.BP_STSATZ, P.BP_NETTO, P.BP_KST, P.BP_KTR, P.BP_KART, %1 AS SPEZHA, %2 AS SPEZADR, "
                      "%3 AS PFKONTO, %4 AS BEST, S.SS_KONTO1, S.SS_KONTO2, S.SS_KONTO3, S.SS_KONTO4, S.SS_SATZ "
                      "FROM BELEG B "
                      "INNER JOIN BELEGPOS P ON (P.BP_KENNZEICHEN = B.BE_KENNZEICHEN AND P.BP_BELEGART = B.BE_BELEGART "
                      "AND P.BP_BELEGNUMMER = B.BE_NUMMER) "
                      "LEFT JOIN WAEHRUNG W ON (W.WA_NR = B.BE_WAEHRKZ) "
                      "LEFT JOIN HAUPTARTIKEL H ON (H.HA_ARTIKELNUMMER = P.BP_HAUPTARTIKEL) "
                      "LEFT JOIN PFANDART PF ON (PF.PF_NUMMER = P.BP_PFANDNR) "
                      "LEFT JOIN STEUER S ON (S.SS_NR = P.BP_SS) "
                      "LEFT JOIN %5 "
                      "WHERE B.BE_KENNZEICHEN = ? AND B.BE_BELEGART IN ('R', 'G') AND COALESCE(B.BE_STORNO, ?) = ? "
                      "AND B.BE_NUMMER + 0 BETWEEN CAST(? AS BIGINT) AND CAST(? AS BIGINT) AND B.BE_ADRESSNR BETWEEN CAST(? AS BIGINT) AND CAST(? AS BIGINT) AND B.BE_DATUM BETWEEN ? AND ? "
                      "AND P.BP_NETTO <> 0 AND COALESCE(P.BP_POSART, '') <> 'T'")
                      .arg(spezHa, spezAdr, pfKonto, best, adr);
    // "+ 0": SQLite would carry the number range over to the lines and search
    // them by range for every document instead of by the document's number.
    QVariantList params{verkauf ? QStringLiteral("V") : QStringLiteral("E"), false, false, r.vBeleg, r.bBeleg,
                        r.vAdresse, r.bAdresse, r.vDatum, r.bDatum};
    // The condition goes to the end of the WHERE clause, so its two values have to come last in
    // params as well. A null BE_GDI counts as not handed over.
    if (gdiKz) {
        sql += QStringLiteral(" AND COALESCE(B.BE_GDI, ?) = ?");
        params << false << false;
    }
    if (erzeugerKz)
        sql += QStringLiteral(" AND COALESCE(AD.LI_ERZEUGER, 0) = 0");
    sql += QStringLiteral(" ORDER BY B.BE_NUMMER, B.BE_BELEGART, P.BP_POSNR");

    std::vector<QVariantList> rows;
    {
        // The inner block ends the query before insertRows writes over the same connection.
        kh::db::Rows q = c.select(sql, params);
        while (q.next()) {
            const bool pfand = q.value(QStringLiteral("BP_POSART")).toString().trimmed() == QLatin1String("P");
            QVariant konto;
            // Each source is tried only while konto is still null, so the order of these tests is
            // the order of precedence. A deposit line without a deposit account falls through like
            // an ordinary line, and konto stays null when the tax key has no usable account
            // either.
            if (pfand)
                konto = nonZero(q.value(QStringLiteral("PFKONTO")));
            if (konto.isNull())
                konto = nonZero(q.value(QStringLiteral("SPEZHA")));
            if (konto.isNull())
                konto = nonZero(q.value(QStringLiteral("SPEZADR")));
            if (konto.isNull())
                konto = accountNumber(
                    q.value(QStringLiteral("SS_KONTO%1").arg(steuerKontoSpalte(q.value(QStringLiteral("BEST"))))));
            // The rate stored on the line wins over the tax key's; with neither, the rate and so
            // the tax are 0.
            QVariant satz = q.value(QStringLiteral("BP_STSATZ"));
            if (satz.isNull())
                satz = q.value(QStringLiteral("SS_SATZ"));
            const double satzWert = satz.isNull() ? 0.0 : satz.toDouble();
            const kh::Currency bwert = kh::Currency::fromVariant(q.value(QStringLiteral("BP_NETTO")));
            const kh::Currency brutto = kh::Currency::fromVariant(q.value(QStringLiteral("BE_BRUTTO")));
            const kh::Currency netto = kh::Currency::fromVariant(q.value(QStringLiteral("BE_NETTO")));
            const QVariant wa = q.value(QStringLiteral("BE_WAEHRKZ"));
            // Values in the order of GdiColumns. BWERT, NETTO and STEUER belong to the line, while
            // BRUTTO and STBETRAG belong to the whole document and repeat on each of its rows, so
            // they must not be summed over rows. A line of 100.00 at 19 percent in a document of
            // 238.00 gross and 200.00 net gives STEUER 19.00 and STBETRAG 38.00. K1 keeps
            // BE_LFDNR, by which FIBU_SETFIBUKZ finds the document again.
            rows.push_back({verkauf ? QStringLiteral("V") : QStringLiteral("E"),
                            q.value(QStringLiteral("BE_BELEGART")).toString().trimmed(),
                            q.value(QStringLiteral("BE_NUMMER")),
                            konto,
                            q.value(QStringLiteral("BP_HAUPTARTIKEL")),
                            q.value(QStringLiteral("BP_POSART")),
                            q.value(QStringLiteral("BP_PFANDNR")),
                            q.value(QStringLiteral("BP_SS")),
                            QVariant(),
                            satzWert,
                            q.value(QStringLiteral("BE_DATUM")),
                            q.value(QStringLiteral("WA_FIBU")),
                            money(bwert),
                            money(bwert),
                            money(brutto),
                            money(kh::Bereinigt2NK(bwert.percent(satzWert, kh::Rounding::HalfAway, 4))),
                            wa.isNull() ? QVariant(1) : wa,
                            false,
                            q.value(QStringLiteral("BE_ADRESSNR")),
                            q.value(QStringLiteral("BE_NAME1")),
                            money(brutto - netto),
                            q.value(QStringLiteral("BE_ZBTAGE1")),
                            q.value(QStringLiteral("BE_ZBTAGE2")),
                            q.value(QStringLiteral("BE_ZBTAGE")),
                            q.value(QStringLiteral("BE_ZBSK1")),
                            q.value(QStringLiteral("BE_ZBSK2")),
                            q.value(QStringLiteral("BE_NUMMER_LIEFERANT")),
                            QVariant(),
                            q.value(QStringLiteral("BE_LFDNR")),
                            q.value(QStringLiteral("BP_KST")),
                            q.value(QStringLiteral("BP_KTR")),
                            q.value(QStringLiteral("BP_KART"))});
        }
    }
    insertRows(c, rows);
    ctx.setOut(QStringLiteral("ANZAHL"), qint64(rows.size()));
}

} // namespace

void FIBU_VKDATEN(kh::db::ProcedureContext& ctx)
{
    belegDaten(ctx, true);
}

void FIBU_EKDATEN(kh::db::ProcedureContext& ctx)
{
    belegDaten(ctx, false);
}

// Prepares the payments. There is no switch as for the documents: a payment with ZA_GEBUCHT set is
// left out in every case. ZA_ART L looks for its document among the purchases, any other kind
// among the sales, and a null ZA_TYP is taken as an invoice. A payment without a matching document
// stays in, with no name.
void FIBU_ZADATEN(kh::db::ProcedureContext& ctx)
{
    kh::db::Connection& c = ctx.connection();
    const Range r = rangeOf(ctx);
    // "+ 0" as for the documents: the documents are found by number, not by range.
    const QString sql = QStringLiteral(
        "SELECT Z.ZA_LFDNR, Z.ZA_ART, Z.ZA_BELEG, Z.ZA_ADRESSNR, Z.ZA_DATUM, Z.ZA_ZAHLBETRAG, Z.ZA_SKBETRAG, "
        "Z.ZA_GELDKONTO, Z.ZA_WAEHRUNG, W.WA_FIBU, K.KH_A4, K.KH_A5, B.BE_BRUTTO, B.BE_NETTO, B.BE_NAME1 "
        "FROM ZAHLUNGEN Z "
        "LEFT JOIN KHBASIS K ON (K.KH_ART = 'ZA' AND K.KH_IND1 = Z.ZA_ZAHLART) "
        "LEFT JOIN WAEHRUNG W ON (W.WA_NR = Z.ZA_WAEHRUNG) "
        "LEFT JOIN BELEG B ON (B.BE_KENNZEICHEN = CASE WHEN Z.ZA_ART = 'L' THEN 'E' ELSE 'V' END "
        "AND B.BE_BELEGART = COALESCE(Z.ZA_TYP, 'R') AND B.BE_NUMMER = Z.ZA_BELEG) "
        "WHERE COALESCE(Z.ZA_GEBUCHT, ?) = ? AND Z.ZA_BELEG + 0 BETWEEN CAST(? AS BIGINT) AND CAST(? AS BIGINT) AND Z.ZA_ADRESSNR BETWEEN CAST(? AS BIGINT) AND CAST(? AS BIGINT) "
        "AND Z.ZA_DATUM BETWEEN ? AND ? ORDER BY Z.ZA_BELEG, Z.ZA_LFDNR");
    std::vector<QVariantList> rows;
    {
        kh::db::Rows q = c.select(sql, {false, false, r.vBeleg, r.bBeleg, r.vAdresse, r.bAdresse, r.vDatum, r.bDatum});
        while (q.next()) {
            const QString art = q.value(QStringLiteral("ZA_ART")).toString().trimmed();
            const kh::Currency netto = kh::Currency::fromVariant(q.value(QStringLiteral("ZA_ZAHLBETRAG")));
            const kh::Currency abzug = kh::Currency::fromVariant(q.value(QStringLiteral("ZA_SKBETRAG")));
            const kh::Currency belegBrutto = kh::Currency::fromVariant(q.value(QStringLiteral("BE_BRUTTO")));
            // With 1190.00 gross, 1000.00 net and a deduction of 23.80 the share below is 23.80 x
            // 190.00 / 1190.00 = 3.80. Multiplying first avoids rounding the ratio by itself, and
            // the test for zero prevents a division by zero.
            const kh::Currency belegSteuer = belegBrutto - kh::Currency::fromVariant(q.value(QStringLiteral("BE_NETTO")));
            // The deduction carries the paid document's share of tax.
            const kh::Currency steuer = belegBrutto.isZero()
                                            ? kh::Currency()
                                            : abzug.times(belegSteuer, kh::Rounding::HalfAway, 4)
                                                  .dividedBy(belegBrutto, kh::Rounding::HalfAway, 2);
            // The account comes from the payment kind's KHBASIS record, KH_A5 for suppliers (L)
            // and KH_A4 otherwise. It also stands in for HKONTO when the payment has no usable
            // ZA_GELDKONTO.
            const QVariant konto = accountNumber(q.value(art == QLatin1String("L") ? QStringLiteral("KH_A5")
                                                                                    : QStringLiteral("KH_A4")));
            QVariant hkonto = accountNumber(q.value(QStringLiteral("ZA_GELDKONTO")));
            if (hkonto.isNull())
                hkonto = konto;
            const QVariant beleg = q.value(QStringLiteral("ZA_BELEG"));
            const QVariant adresse = q.value(QStringLiteral("ZA_ADRESSNR"));
            const QVariant wa = q.value(QStringLiteral("ZA_WAEHRUNG"));
            // Again in the order of GdiColumns. With the figures above and 1166.20 paid, BWERT is
            // 20.00 (deduction without tax), STEUER 3.80, STBETRAG 23.80 (whole deduction), NETTO
            // 1166.20 and BRUTTO 1190.00. K1 is the payment's ZA_LFDNR here.
            rows.push_back({QStringLiteral("Z"),
                            art,
                            beleg,
                            konto,
                            QVariant(), QVariant(), QVariant(), QVariant(),
                            hkonto,
                            0.0,
                            q.value(QStringLiteral("ZA_DATUM")),
                            q.value(QStringLiteral("WA_FIBU")),
                            money(abzug - steuer),
                            money(netto),
                            money(netto + abzug),
                            money(steuer),
                            wa.isNull() ? QVariant(1) : wa,
                            false,
                            adresse,
                            q.value(QStringLiteral("BE_NAME1")),
                            money(abzug),
                            QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                            QStringLiteral("BN:%1/AN:%2").arg(beleg.toLongLong()).arg(adresse.toLongLong()),
                            q.value(QStringLiteral("ZA_DATUM")),
                            q.value(QStringLiteral("ZA_LFDNR")),
                            QVariant(), QVariant(), QVariant()});
        }
    }
    insertRows(c, rows);
    ctx.setOut(QStringLiteral("ANZAHL"), qint64(rows.size()));
}

// K1 holds a BE_LFDNR or a ZA_LFDNR depending on K, so both updates filter on K; without that a
// payment's number could mark an unrelated document. Sources marked earlier are not counted, so a
// second call on the same table answers 0 and 0.
void FIBU_SETFIBUKZ(kh::db::ProcedureContext& ctx)
{
    kh::db::Connection& c = ctx.connection();
    // Only rows not marked before, each document or payment once.
    const qint64 be = c.exec(QStringLiteral("UPDATE BELEG SET BE_GDI = ? WHERE COALESCE(BE_GDI, ?) = ? AND BE_LFDNR IN "
                                            "(SELECT K1 FROM GDITAB WHERE K <> 'Z')"),
                             {true, false, false});
    const qint64 za = c.exec(QStringLiteral("UPDATE ZAHLUNGEN SET ZA_GEBUCHT = ? WHERE COALESCE(ZA_GEBUCHT, ?) = ? AND "
                                            "ZA_LFDNR IN (SELECT K1 FROM GDITAB WHERE K = 'Z')"),
                             {true, false, false});
    c.exec(QStringLiteral("UPDATE GDITAB SET GDI = ?"), {true});
    ctx.setOut(QStringLiteral("OANZAHLBE"), be);
    ctx.setOut(QStringLiteral("OANZAHLZA"), za);
}

void registerFibuProcedures(kh::db::ProcedureRegistry& registry)
{
    // The names must match those read in rangeOf and belegDaten. Payments take the ranges alone,
    // and the marking procedure needs no input because it works on what GDITAB holds.
    const QStringList range{QStringLiteral("VBELEG"), QStringLiteral("BBELEG"), QStringLiteral("VADRESSE"),
                            QStringLiteral("BADRESSE"), QStringLiteral("VDATUM"), QStringLiteral("BDATUM")};
    registry.add(QStringLiteral("FIBU_VKDATEN"), FIBU_VKDATEN, range + QStringList{QStringLiteral("GDIKZ")});
    registry.add(QStringLiteral("FIBU_EKDATEN"), FIBU_EKDATEN,
                 range + QStringList{QStringLiteral("GDIKZ"), QStringLiteral("ERZEUGERKZ")});
    registry.add(QStringLiteral("FIBU_ZADATEN"), FIBU_ZADATEN, range);
    registry.add(QStringLiteral("FIBU_SETFIBUKZ"), FIBU_SETFIBUKZ);
}

} // namespace kh::fibu
