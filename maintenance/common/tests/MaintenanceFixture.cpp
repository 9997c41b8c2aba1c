/*
 * Gives the maintenance tests a small tenant and the means to fill and inspect it. SetUp installs
 * automatic prompts, creates the tables and the view, registers the procedures and writes the
 * masters; document() and pay() rely on all of that. document() writes a header, its positions and
 * their bookings in one transaction, and pay() later updates the header of an invoice written that
 * way. dump() and number() read the results back over the same connection.
 */
#include "maintenance/common/tests/MaintenanceFixture.h"

#include "maintenance/common/MaintenanceProcedures.h"

#include "documents/rules/DocumentLocks.h"
#include "documents/DocumentProcedures.h"
#include "documents/rules/StockSigns.h"

#include "core/app/ProcedureCatalog.h"
#include "core/db/Connection.h"
#include "core/db/StoredProc.h"
#include "core/testsupport/tables/StructureTables.h"

namespace kh::test {

void MaintenanceTest::SetUp()
{
    DbEngineTest::SetUp();
    // A skip or fatal failure in the base only leaves the base's function, so it has to be asked
    // for here. Returning before the prompts are swapped keeps previousPrompts null, which
    // TearDown relies on.
    if (IsSkipped() || HasFatalFailure())
        return;
    previousPrompts = &kh::prompts();
    kh::setPrompts(&prompts_);
    createTables(db(), {"PARAMETER", "KHBASIS", "PROTOKOLL", "LOCKING", "NOTIZEN", "HAUPTARTIKEL", "ARTIKEL", "KUNDEN",
                        "LIEFER", "ANSPRECHPARTNER", "LIEFERADRESSEN", "ADRARTIKEL", "WAEHRUNG", "STEUER", "PFANDART",
                        "ARUMSATZ", "ADUMSATZ", "PREISE", "BELEG", "BELEGPOS", "BELEGZ", "BELEGPOSZ", "PARTIE",
                        "ZAHLUNGEN", "AUFTRAG"});
    createViews(db(), {QStringLiteral("OPLISTE")});
    auto& reg = kh::db::ProcedureRegistry::global();
    kh::registerDatabaseProcedures(reg);
    kh::registerDocumentProcedures(reg);
    kh::registerMaintenanceProcedures(reg);
    // Sales options 3 and 5, purchase options 2 and 3: accounts and deposit stock are kept.
    db().exec(QStringLiteral("INSERT INTO PARAMETER (PA_VK, PA_EK, PA_GJAHRVON, PA_GJAHRBIS, PA_ABGBIS) VALUES "
                             "('1111111111', '1111111111', ?, ?, ?)"),
              {QDate(2024, 1, 1), QDate(2024, 12, 31), QDate(2023, 12, 31)});
    for (const char* a : {"4711", "4712"}) {
        db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG) VALUES (?, ?)"),
                  {QString::fromLatin1(a), QStringLiteral("Äpfel")});
        db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BESTAND, AR_KOLLIBESTAND, AR_VORJAHR, "
                                 "AR_VJKOLLI, AR_INVENTUR, AR_KOLLIINV, AR_VKMENGE, AR_EKMENGE, AR_KOLLIVK, AR_KOLLIEK) "
                                 "VALUES (?, 100, 10, 100, 10, 0, 0, 0, 0, 0, 0)"),
                  {QString::fromLatin1(a)});
    }
    db().exec(QStringLiteral("INSERT INTO PFANDART (PF_NUMMER, PF_BEZEICHNUNG, PF_EKMENGE, PF_VKMENGE) VALUES (3, 'Kiste', 0, 0)"));
    db().exec(QStringLiteral("INSERT INTO WAEHRUNG (WA_NR, WA_BEZEICHNUNG, WA_FAKTOR) VALUES (1, 'EUR', 1), (2, 'CHF', 2)"));
    db().exec(QStringLiteral("INSERT INTO STEUER (SS_NR, SS_BEZ) VALUES (1, 'voll')"));
    for (qint64 k : {10001, 10002})
        db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_WAEHRUNG, KD_SS) VALUES (?, 'Kunde', 1, 1)"), {k});
    db().exec(QStringLiteral("INSERT INTO LIEFER (LI_NUMMER, LI_NAME1, LI_WAEHRUNG, LI_SS) VALUES (20001, 'Hof', 1, 1)"));
    switches.lots = false;
}

void MaintenanceTest::TearDown()
{
    // prompts_ is a member and dies with the fixture; left installed, the global pointer would
    // dangle.
    if (previousPrompts)
        kh::setPrompts(previousPrompts);
    DbEngineTest::TearDown();
}

kh::Currency MaintenanceTest::document(const QString& kz, const QString& ba, qint64 nr, qint64 adresse,
                                       const QDate& datum, const std::vector<LineSpec>& lines, int waehrung,
                                       double faktor, bool storno)
{
    kh::db::Connection& c = db();
    kh::Currency netto;
    // Each line becomes Currency before it is added, the same conversion the positions get below,
    // so the header's net equals the sum of the stored BP_NETTO values.
    for (const LineSpec& l : lines)
        netto += kh::Currency::fromDouble(l.netto);
    // A flat 7 percent on every document: lines of 60, 40 and 9 give 109.00 net and 116.63 gross.
    const kh::Currency brutto = kh::Currency::fromDouble(netto.toDouble() * 1.07);
    // Only R, G and K carry an open amount, here with nothing paid yet; other types such as L and
    // N are stored with BE_OP 0.
    const bool offen = ba == u"R" || ba == u"G" || ba == u"K";
    const kh::Currency op = offen ? kh::openAmountOf(ba, brutto, {}, {}) : kh::Currency();
    kh::db::Transaction tx(c);
    c.exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_DATUM, BE_NETTO, "
                          "BE_BRUTTO, BE_OP, BE_ZAHLBETRAG, BE_SKBETRAG, BE_WAEHRKZ, BE_WAEHRFAKT, BE_WAEHREURO, "
                          "BE_STORNO, BE_ZAHLUNG, BE_ERLEDIGT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, ?, ?)"),
           {kz, ba, nr, adresse, datum, QVariant::fromValue(netto), QVariant::fromValue(brutto), QVariant::fromValue(op),
            waehrung, faktor, false, storno, false, false});
    int pos = 0;
    for (const LineSpec& l : lines) {
        // bookLine is given this struct, so it must say the same as the row inserted below: a
        // value changed in one has to change in the other.
        kh::BookingLine b;
        b.kennzeichen = kz;
        b.belegart = ba;
        b.posart = l.posart;
        b.hauptartikel = l.artikel;
        b.adressnr = adresse;
        b.datum = l.datum.isValid() ? l.datum : datum;
        b.kartAnzahl = l.kolli;
        b.menge = l.menge;
        b.lmenge = l.menge;
        b.lager = l.lager;
        b.adrart = l.adrart;
        b.lwert = kh::Currency::fromDouble(l.netto);
        c.exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, "
                              "BP_HAUPTARTIKEL, BP_ADRESSNR, BP_DATUM, BP_LIEFDAT, BP_KART_ANZAHL, BP_MENGE, BP_LMENGE, "
                              "BP_NETTO, BP_LWERT, BP_LAGER, BP_ADRART, BP_LAGFAKT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                              "?, ?, ?, ?, ?, ?)"),
               {kz, ba, nr, ++pos, l.posart, l.artikel, adresse, b.datum, b.datum, l.kolli, l.menge, l.menge,
                QVariant::fromValue(kh::Currency::fromDouble(l.netto)), QVariant::fromValue(b.lwert), l.lager, l.adrart,
                kh::stockSign(kz, ba, l.posart)});
        kh::bookLine(c, kh::LineMode::Insert, &b, nullptr, switches);
    }
    tx.commit();
    return brutto;
}

void MaintenanceTest::pay(qint64 nr, double betrag, const QDate& datum)
{
    kh::db::Transaction tx(db());
    // Address and number come from the header, so the payment row agrees with it. The sales
    // invoice must already exist: without it the SELECT yields nothing to insert.
    db().exec(QStringLiteral("INSERT INTO ZAHLUNGEN (ZA_ART, ZA_TYP, ZA_ADRESSNR, ZA_BELEG, ZA_DATUM, ZA_ZAHLBETRAG) "
                             "SELECT 'K', 'R', BE_ADRESSNR, BE_NUMMER, ?, ? FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND "
                             "BE_BELEGART = 'R' AND BE_NUMMER = ?"),
              {datum, betrag, nr});
    kh::db::Rows r = db().select(QStringLiteral("SELECT BE_BRUTTO, BE_ZAHLBETRAG FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND "
                                                "BE_BELEGART = 'R' AND BE_NUMMER = ?"),
                                 {nr});
    r.next();
    // The new amount is added to what the header already has, so part payments add up: 50 and then
    // 57 give 107 paid.
    const kh::Currency gezahlt = kh::Currency::fromVariant(r.value(1)) + kh::Currency::fromDouble(betrag);
    const kh::Currency op = kh::openAmountOf(QStringLiteral("R"), kh::Currency::fromVariant(r.value(0)), gezahlt, {});
    // Releases the result before the UPDATE of the table it was read from; both values are already
    // taken.
    r = kh::db::Rows();
    // BE_ZAHLUNG turns true once the open amount is zero or below, with 0.00001 of slack for the
    // conversion to double.
    db().exec(QStringLiteral("UPDATE BELEG SET BE_ZAHLBETRAG = ?, BE_OP = ?, BE_ZAHLUNG = ? WHERE BE_KENNZEICHEN = 'V' "
                             "AND BE_BELEGART = 'R' AND BE_NUMMER = ?"),
              {QVariant::fromValue(gezahlt), QVariant::fromValue(op), op.toDouble() <= 0.00001, nr});
    tx.commit();
}

QStringList MaintenanceTest::dump(const QString& table)
{
    QStringList out;
    kh::db::Rows r = db().select(QStringLiteral("SELECT * FROM ") + table);
    while (r.next()) {
        QStringList row;
        for (int i = 0; i < r.columnCount(); ++i)
            row << r.value(i).toString();
        out << row.join(u'|');
    }
    // Sorting the finished text makes the order in which an engine returns rows irrelevant, while
    // duplicate rows stay and count.
    out.sort();
    return out;
}

double MaintenanceTest::number(const QString& sql, const QVariantList& params)
{
    const QVariant v = db().selectValue(sql, params);
    // Currency is a custom type inside the variant and is unwrapped by hand. A null value gives 0,
    // so a SUM over an empty table reads as 0.
    return v.typeId() == qMetaTypeId<kh::Currency>() ? v.value<kh::Currency>().toDouble() : v.toDouble();
}

} // namespace kh::test
