// Take-over of cash payments into the cash book on both engines: each
// payment is booked and flagged together or not at all, a payment flagged
// meanwhile is skipped, and the selection reaches SQL only as bound values.
#include "KassenTestSupport.h"

#include "core/app/ErrorTags.h"

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::kasse;
using namespace kh::kasse::test;

namespace kh::kasse::test {
// Declared ahead because the fixture below calls it before its definition.
void insertRowFor(kh::db::Connection& db, const char* art, int adresse, const char* betrag, int zahlnr,
                  const QVariant& kasse, const QDate& datum);
}

namespace {

class Uebernahme : public KassenTest
{
protected:
    void SetUp() override
    {
        KassenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Payments are booked into the current day, so one must be open first. Its 100 is carried
        // over and writes no booking, so the tests can count bookings from zero.
        dm->NeuerTag(eur("100"), Currency());
        // Kinds 1 and 3 are selected; a payment of kind 2 serves as the one that must stay out.
        dm->Zahlarten = {1, 3};
    }
    // Returns the number of the new row. Taking the maximum works because numbers ascend and
    // nothing else inserts payments meanwhile. Without a date the payment falls on heute.
    qint64 zahlung(const char* art, int adresse, const char* betrag, int zahlnr, QVariant kasse = false,
                   QDate datum = {})
    {
        kh::kasse::test::insertRowFor(db(), art, adresse, betrag, zahlnr, kasse, datum.isValid() ? datum : heute);
        return db().selectValue("SELECT MAX(ZA_LFDNR) FROM ZAHLUNGEN").toLongLong();
    }
    bool geflaggt(qint64 nr)
    {
        // A flag stored as NULL also reads as false here.
        return db().selectValue("SELECT ZA_KASSE FROM ZAHLUNGEN WHERE ZA_LFDNR = ?", {nr}).toBool();
    }
    QList<qint64> gelistet()
    {
        QList<qint64> nr;
        if (!dm->MM_Zahlungen.Active())
            return nr;
        // Walks the dataset itself and so leaves its cursor at the end. An inactive dataset gives
        // an empty list.
        for (dm->MM_Zahlungen.First(); !dm->MM_Zahlungen.Eof(); dm->MM_Zahlungen.Next())
            nr << dm->MM_Zahlungen.FieldByName("ZA_LFDNR").asInteger();
        return nr;
    }
};

} // namespace

namespace kh::kasse::test {
void insertRowFor(kh::db::Connection& db, const char* art, int adresse, const char* betrag, int zahlnr,
                  const QVariant& kasse, const QDate& datum)
{
    // The text carries the address number, so a booking can be traced back to its payment.
    kh::test::insertRow(db, "ZAHLUNGEN",
                        {{"ZA_ART", QString::fromLatin1(art)},
                         {"ZA_ADRESSNR", adresse},
                         {"ZA_BELEG", 4711},
                         {"ZA_BELEGDATUM", QDate(2026, 12, 1)},
                         {"ZA_DATUM", datum},
                         {"ZA_ZAHLBETRAG", QVariant::fromValue(eur(betrag))},
                         {"ZA_ZAHLART", "B"},
                         {"ZA_ZAHLNR", zahlnr},
                         {"ZA_TEXT", QStringLiteral("Zahlung %1").arg(adresse)},
                         {"ZA_KASSE", kasse}});
}
} // namespace kh::kasse::test

namespace {

TEST_P(Uebernahme, MarkedPaymentsBecomeBookingsAndAreFlagged)
{
    // Each payment stands for one rule: the two kinds of partner, a zero amount, an unset flag, a
    // kind not selected, one already flagged and one dated tomorrow.
    const qint64 kunde = zahlung("K", 10001, "100.00", 1);
    const qint64 liefer = zahlung("L", 50001, "30.00", 3);
    const qint64 null = zahlung("K", 10002, "0.00", 1);
    const qint64 lang = zahlung("K", 1234567, "5.00", 3, QVariant());   // never flagged yet: NULL
    const qint64 andereArt = zahlung("K", 10003, "7.00", 2);
    const qint64 schon = zahlung("K", 10004, "9.00", 1, true);
    const qint64 spaeter = zahlung("K", 10005, "11.00", 1, false, heute.addDays(1));

    ASSERT_TRUE(dm->ZahlungenEinlesen());
    // The zero payment is listed, and so is the one whose flag is NULL; a plain comparison with
    // false would lose the latter, since NULL equals nothing in SQL.
    EXPECT_EQ(gelistet(), (QList<qint64>{kunde, null, liefer, lang}));   // by kind, then as entered
    // With the date limit off, tomorrow's payment appears as well; the limit is set again before
    // anything is marked.
    dm->NurBisDatum = false;
    ASSERT_TRUE(dm->ZahlungenEinlesen());
    EXPECT_TRUE(gelistet().contains(spaeter));
    dm->NurBisDatum = true;
    ASSERT_TRUE(dm->ZahlungenEinlesen());
    dm->AlleMarkieren(true);
    // Four are marked but three are booked: a zero amount makes no booking, so that payment stays
    // unflagged and in the list.
    EXPECT_EQ(dm->ZahlungenUebernehmen(), 3);

    kh::db::Rows r = db().select("SELECT KA_ART, KA_KONTO, KA_BRUTTO, KA_HINWEIS, KA_TEXT, KA_BELEG, KA_BELEGDATUM, "
                                 "KA_ZAHLART, KA_DATUM FROM KASSENBUCH ORDER BY KA_LFD");
    struct Expected { const char* art; const char* konto; const char* betrag; };
    // "K" becomes an income and "L" an expense, with the address number as the account. The
    // seven-digit number must arrive uncut.
    const Expected expected[] = {{"E", "10001", "100"}, {"A", "50001", "30"}, {"E", "1234567", "5"}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.konto);
        ASSERT_TRUE(r.next());
        EXPECT_EQ(r.value(0).toString(), e.art);
        EXPECT_EQ(r.value(1).toString().trimmed(), e.konto);
        EXPECT_EQ(Currency::fromVariant(r.value(2)), eur(e.betrag));
        EXPECT_EQ(r.value(3).toString().trimmed(), "ZÜ");
        EXPECT_EQ(r.value(4).toString().trimmed(), QStringLiteral("Zahlung ") + e.konto);
        EXPECT_EQ(r.value(5).toString().trimmed(), "4711");
        EXPECT_EQ(r.value(6).toDate(), QDate(2026, 12, 1));
        EXPECT_EQ(r.value(7).toString().trimmed(), "B");
        EXPECT_EQ(r.value(8).toDate(), heute);
    }
    EXPECT_FALSE(r.next());
    EXPECT_TRUE(geflaggt(kunde));
    EXPECT_TRUE(geflaggt(liefer));
    EXPECT_TRUE(geflaggt(lang));
    EXPECT_FALSE(geflaggt(null));
    EXPECT_FALSE(geflaggt(andereArt));
    EXPECT_TRUE(geflaggt(schon));
    EXPECT_EQ(gelistet(), QList<qint64>{null});   // read again: the taken-over ones are gone
    const TagZeile t = tagZeile(db(), heute);
    // 100 + 5 = 105 income, and the balance is 100 + 105 - 30 = 175.
    EXPECT_EQ(t.ein, eur("105"));
    EXPECT_EQ(t.aus, eur("30"));
    EXPECT_EQ(t.bestand, eur("175"));
}

TEST_P(Uebernahme, AFailureStopsAtItsPaymentAndKeepsTheOnesBefore)
{
    const qint64 a = zahlung("K", 10001, "10.00", 1);
    const qint64 b = zahlung("K", 10002, "30.00", 1);
    const qint64 c = zahlung("K", 10003, "20.00", 1);
    // Only the second payment has the amount 30, so the run fails in the middle, with one payment
    // before it and one after.
    fehlerBei("KASSENBUCH", "NEW.KA_BRUTTO = 30", "NEW.KA_BRUTTO = 30");
    ASSERT_TRUE(dm->ZahlungenEinlesen());
    dm->AlleMarkieren(true);
    try {
        dm->ZahlungenUebernehmen();
        ADD_FAILURE() << "no failure";
    } catch (const TaggedError& e) {
        EXPECT_TRUE(e.message().startsWith("KAS-(70) ")) << e.message().toStdString();
    }
    EXPECT_TRUE(geflaggt(a));
    EXPECT_FALSE(geflaggt(b));
    // The third would have gone through on its own; that it is unflagged shows the run stopped
    // instead of passing over the failure.
    EXPECT_FALSE(geflaggt(c));
    EXPECT_EQ(zeilen(db(), "KASSENBUCH"), 1);
    EXPECT_EQ(tagZeile(db(), heute).ein, eur("10"));
    // The list is read again even after a failure, so the payment already booked cannot be marked
    // a second time.
    EXPECT_EQ(gelistet(), (QList<qint64>{b, c}));
}

TEST_P(Uebernahme, APaymentFlaggedByAnotherConnectionIsSkipped)
{
    const qint64 a = zahlung("K", 10001, "10.00", 1);
    const qint64 b = zahlung("K", 10002, "20.00", 1);
    const qint64 c = zahlung("L", 50001, "5.00", 3);
    ASSERT_TRUE(dm->ZahlungenEinlesen());
    dm->AlleMarkieren(true);
    auto other = openSecondConnection();
    // The flag is set after the list was read and marked, so the list is out of date and only a
    // look at the stored flag can prevent a second booking.
    other->exec("UPDATE ZAHLUNGEN SET ZA_KASSE = ? WHERE ZA_LFDNR = ?", {true, b});
    // The skipped payment is neither counted nor treated as an error, and the one after it is
    // still booked.
    EXPECT_EQ(dm->ZahlungenUebernehmen(), 2);
    EXPECT_TRUE(geflaggt(a));
    EXPECT_TRUE(geflaggt(c));
    EXPECT_EQ(zeilen(db(), "KASSENBUCH"), 2);
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM KASSENBUCH WHERE KA_KONTO = '10002'").toInt(), 0);
    EXPECT_TRUE(gelistet().isEmpty());
}

TEST_P(Uebernahme, SelectionByKindAddressAndRange)
{
    const qint64 k1 = zahlung("K", 10001, "10.00", 1);
    const qint64 k2 = zahlung("K", 20001, "10.00", 1);
    // Shares its address number with k1, so the two can be told apart only by their kind.
    const qint64 l1 = zahlung("L", 10001, "10.00", 3);
    struct Case { int auswahl; const char* von; const char* bis; QList<qint64> expected; };
    // 0 selects both kinds, 1 only "K" and 2 only "L". Each bound works alone: up to 15000 leaves
    // 10001, from 15000 leaves 20001.
    const Case cases[] = {
        {0, "", "", {k1, k2, l1}},
        {1, "0", "99999", {k1, k2}},
        {1, "", "15000", {k1}},          // an emptied field sets no bound
        {1, "15000", "", {k2}},
        {2, "0", "99999", {l1}},
        {1, "1 OR 1=1", "", {k1, k2}},   // no number: no bound, and never SQL text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.auswahl);
        // All three settings are assigned in every case, so none carries over from the case
        // before.
        dm->Adressauswahl = c.auswahl;
        dm->Von = QString::fromLatin1(c.von);
        dm->Bis = QString::fromLatin1(c.bis);
        dm->ZahlungenEinlesen();
        EXPECT_EQ(gelistet(), c.expected);
        EXPECT_FALSE(dm->ZahlungenText().contains("1=1"));
    }
    // Nothing marked: nothing booked, list read again.
    dm->Adressauswahl = 0;
    // Von still holds the text that is no number, so again there is no bound and all three
    // payments are listed.
    ASSERT_TRUE(dm->ZahlungenEinlesen());
    EXPECT_EQ(dm->ZahlungenUebernehmen(), 0);
    EXPECT_EQ(zeilen(db(), "KASSENBUCH"), 0);
    EXPECT_EQ(gelistet().size(), 3);

    dm->Zahlarten.clear();
    // Without a selected kind there is nothing to query: the call returns false and tells the user
    // why.
    EXPECT_FALSE(dm->ZahlungenEinlesen());
    EXPECT_EQ(prompts.texts.last(), MeldungKeineZahlarten);
}

TEST_P(Uebernahme, TakeOverIntoAClosedDayIsRefused)
{
    const qint64 a = zahlung("K", 10001, "10.00", 1);
    ASSERT_TRUE(dm->ZahlungenEinlesen());
    dm->AlleMarkieren(true);
    // The list is read and marked while the day is open, and the day is closed only afterwards, so
    // the take-over itself has to notice it. A withdrawal of zero writes no booking, which is why
    // the table is still empty below.
    dm->Kassenabschluss(eur("100"), eur("100"), Currency());
    EXPECT_THROW(dm->ZahlungenUebernehmen(), TaggedError);
    EXPECT_FALSE(geflaggt(a));
    EXPECT_EQ(zeilen(db(), "KASSENBUCH"), 0);
}

// Runs each case above once for every engine the macro supplies.
KH_INSTANTIATE_DB_TEST(Uebernahme);

} // namespace
