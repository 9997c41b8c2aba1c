/*
 * Prepares a database on which bookings start from zero, builds sample lines, posts them and reads
 * back what they moved. A test takes a line from articleLine() or depositLine(), hands it to
 * post() and compares balances() before and after. postLine() changes the BELEGPOS row and calls
 * bookLine() in one transaction, so both are kept or both are lost. The sample lines, the rows
 * inserted in SetUp() and the keys in balances() share lot 500, address 10001 and deposit type 3,
 * so these must be changed together.
 */
#include "documents/tests/BookingsFixture.h"

#include "documents/BookingProcedures.h"

#include "core/db/StoredProc.h"
#include "core/testsupport/tables/StructureTables.h"

namespace kh::test {

void BookingsDbTest::SetUp()
{
    DocumentsDbTest::SetUp();
    // A skip or fatal failure in the base SetUp() only returns from that function. Without this
    // check the statements below would run on a database that may not be ready.
    if (IsSkipped() || HasFatalFailure())
        return;
    createTables(db(), {QStringLiteral("ADRARTIKEL"), QStringLiteral("PFANDART")});
    kh::registerBookingProcedures(kh::db::ProcedureRegistry::global());
    // The price of 1.5 matches the value depositLine() calculates.
    db().exec(QStringLiteral("INSERT INTO PFANDART (PF_NUMMER, PF_BEZEICHNUNG, PF_PREIS, PF_EKMENGE, PF_VKMENGE) "
                             "VALUES (3, 'Kiste', 1.5, 0, 0)"));
    // Quantities and values start at 0, not null, because in SQL null plus a quantity stays null.
    db().exec(QStringLiteral("INSERT INTO PARTIE (PA_NUMMER, PA_ARTIKEL, PA_EKMENGE, PA_VKMENGE, PA_EKKOLLI, "
                             "PA_VKKOLLI, PA_EKWERT, PA_VKWERT) VALUES (500, 'A1', 0, 0, 0, 0, 0, 0)"));
}

// At 1 kg per colli the three quantities are all 10 and the price per colli equals the price per
// kg: 10 x 2.50 = 25. Tests that change a quantity have to set mass and value themselves, as
// nothing here recalculates them.
kh::BookingLine BookingsDbTest::articleLine(const QString& richtung, const QString& art, const QString& artikel)
{
    kh::BookingLine l;
    l.kennzeichen = richtung;
    l.belegart = art;
    l.posart = QStringLiteral("A");
    l.hauptartikel = artikel;
    l.adressnr = 10001;
    l.partie = 500;
    l.datum = QDate(2024, 3, 15);
    l.kartAnzahl = 10;
    l.menge = 10;
    l.lmenge = 10;
    l.masse = 2;
    l.stKg = 1;
    l.lwert = kh::Currency::fromDouble(25);
    l.lpreis = kh::Currency::fromDouble(2.5);
    l.kollipreis = kh::Currency::fromDouble(2.5);
    l.lager = true;
    l.adrart = true;
    l.stockArticle.insert(QStringLiteral("AR_BEZEICHNUNG"), QStringLiteral("Äpfel ") + artikel);
    return l;
}

kh::BookingLine BookingsDbTest::depositLine(const QString& richtung, const QString& art, double kolli)
{
    kh::BookingLine l = articleLine(richtung, art, QStringLiteral("3"));
    l.posart = QStringLiteral("P");
    // Lot 0 means no lot, so a deposit line leaves lot 500 alone.
    l.partie = 0;
    l.kartAnzahl = l.menge = l.lmenge = kolli;
    l.masse = 0;
    l.lwert = kh::Currency::fromDouble(1.5 * kolli);
    l.lpreis = kh::Currency::fromDouble(1.5);
    return l;
}

kh::BookingSwitches BookingsDbTest::allSwitches()
{
    kh::BookingSwitches s;
    // Only lots is set here; the other switches keep the defaults of BookingSwitches.
    s.lots = true;
    return s;
}

// Insert and edit read now, so it must not be null for them. Delete needs only lfd here and passes
// before on to the booking. The result is the new row's number for an insert, otherwise lfd as
// given.
qint64 postLine(kh::db::Connection& conn, kh::LineMode mode, const kh::BookingLine* now, const kh::BookingLine* before,
                qint64 lfd, const kh::BookingSwitches& switches)
{
    kh::db::Transaction tx(conn, true);
    if (mode == kh::LineMode::Delete) {
        conn.exec(QStringLiteral("DELETE FROM BELEGPOS WHERE BP_LFDNUMMER = ?"), {lfd});
    } else {
        // Both statements below bind these seven values in this order, so a new column has to go
        // into the list and into both texts. The edit appends lfd as the eighth value for its
        // WHERE.
        const QVariantList values{now->kennzeichen, now->belegart, now->posart, now->hauptartikel,
                                  now->kartAnzahl,  now->lmenge,   QVariant::fromValue(now->lwert)};
        if (mode == kh::LineMode::Insert) {
            conn.exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_POSART, BP_HAUPTARTIKEL, "
                                     "BP_KART_ANZAHL, BP_LMENGE, BP_LWERT, BP_BELEGNUMMER) VALUES (?, ?, ?, ?, ?, ?, ?, 1)"),
                      values);
            // Reads the number back as the highest one. This relies on numbers that rise and on no
            // other connection inserting in between.
            lfd = conn.selectValue(QStringLiteral("SELECT MAX(BP_LFDNUMMER) FROM BELEGPOS")).toLongLong();
        } else {
            conn.exec(QStringLiteral("UPDATE BELEGPOS SET BP_KENNZEICHEN = ?, BP_BELEGART = ?, BP_POSART = ?, "
                                     "BP_HAUPTARTIKEL = ?, BP_KART_ANZAHL = ?, BP_LMENGE = ?, BP_LWERT = ? "
                                     "WHERE BP_LFDNUMMER = ?"),
                      values + QVariantList{lfd});
        }
    }
    // If this throws, commit() is not reached and the change to BELEGPOS is undone together with
    // the bookings.
    kh::bookLine(conn, mode, now, before, switches);
    tx.commit();
    return lfd;
}

qint64 BookingsDbTest::post(kh::LineMode mode, const kh::BookingLine* now, const kh::BookingLine* before, qint64 lfd,
                            const kh::BookingSwitches& switches)
{
    return postLine(db(), mode, now, before, lfd, switches);
}

double toNumber(const QVariant& v)
{
    if (v.typeId() == qMetaTypeId<kh::Currency>())
        return v.value<kh::Currency>().toDouble();
    return v.toDouble();
}

double BookingsDbTest::number(const QString& sql, const QVariantList& params)
{
    return toNumber(db().selectValue(sql, params));
}

// SUM without GROUP BY returns one row even when nothing matches, and COALESCE turns its null into
// 0, so an article or account not yet created reads as 0. Column names cannot be bound as
// parameters and are put in with arg(); the keys are bound.
std::map<std::string, double> BookingsDbTest::balances()
{
    std::map<std::string, double> b;
    for (const char* artikel : {"A1", "A2"}) {
        for (const char* col : {"AR_BESTAND", "AR_KOLLIBESTAND", "AR_MASSE", "AR_VKMENGE", "AR_KOLLIVK", "AR_VKWERT",
                                "AR_EKMENGE", "AR_KOLLIEK", "AR_EKWERT", "AR_BEMENGE"})
            b[std::string(col) + ' ' + artikel] =
                number(QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM ARTIKEL WHERE AR_ARTIKELNUMMER = ?").arg(col),
                       {QString::fromLatin1(artikel)});
    }
    // SetUp() inserts the lot and the deposit type, so no SUM is needed. COALESCE covers columns
    // it leaves unset, such as PA_BESTAND.
    for (const char* col : {"PA_EKMENGE", "PA_EKKOLLI", "PA_EKWERT", "PA_VKMENGE", "PA_VKKOLLI", "PA_VKWERT", "PA_BESTAND"})
        b[col] = number(QStringLiteral("SELECT COALESCE(%1, 0) FROM PARTIE WHERE PA_NUMMER = 500").arg(col));
    for (const char* col : {"PF_EKMENGE", "PF_VKMENGE"})
        b[col] = number(QStringLiteral("SELECT COALESCE(%1, 0) FROM PFANDART WHERE PF_NUMMER = 3").arg(col));
    // The type AA_TYP is not part of the filter, so customer and supplier rows of the same address
    // would be added together.
    for (const auto& [art, artikel] : {std::pair{"A", "A1"}, std::pair{"A", "A2"}, std::pair{"P", "3"}})
        for (const char* col : {"AA_VKMENGE", "AA_VKWERT", "AA_EKMENGE", "AA_EKWERT", "AA_BESTAND"})
            b[std::string(col) + ' ' + art + ' ' + artikel] =
                number(QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM ADRARTIKEL WHERE AA_ADRNR = 10001 AND "
                                      "AA_ART = ? AND AA_HARTNR = ?")
                           .arg(col),
                       {QString::fromLatin1(art), QString::fromLatin1(artikel)});
    return b;
}

} // namespace kh::test
