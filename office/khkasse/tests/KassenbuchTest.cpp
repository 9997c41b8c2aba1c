// Bookings and day figures of the cash book on both engines: the day's sums
// always equal its bookings, written bookings keep their amounts, and
// opening and closing stand or fall whole.
#include "KassenTestSupport.h"

#include "core/app/ErrorTags.h"

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::kasse;
using namespace kh::kasse::test;

namespace {

class Kassenbuch : public KassenTest
{
};

TEST_P(Kassenbuch, BookingsCarryTheirTaxAndMoveTheDayInStep)
{
    // The first argument is the balance carried over, the second a deposit; only a deposit is
    // written as a booking.
    dm->NeuerTag(eur("100"), Currency());
    EXPECT_EQ(zeilen(db(), "KASSENBUCH"), 0);   // no deposit, no booking
    buche("A", "20");
    buche("E", "50");
    // 100 carried over + 50 - 20 = 130.
    TagZeile t = tagZeile(db(), heute);
    EXPECT_EQ(t.ein, eur("50"));
    EXPECT_EQ(t.aus, eur("20"));
    EXPECT_EQ(t.bestand, eur("130"));
    // A correction is a counter-booking with the negated amount.
    buche("E", "-30");
    // The negated amount lowers the income itself, 50 - 30 = 20, and is not counted as an expense;
    // the balance becomes 100 + 20 - 20 = 100.
    t = tagZeile(db(), heute);
    EXPECT_EQ(t.ein, eur("20"));
    EXPECT_EQ(t.bestand, eur("100"));
    // The window shows the stored figures at once.
    EXPECT_EQ(dm->Tb_Tage.FieldByName("KT_BESTAND").asCurrency(), eur("100"));

    // From here the day holds income 20 + 119 = 139 with 19.00 tax, and expenses 20 + 10 = 30 with
    // 1.60 tax.
    buche("E", "119.00", 19);
    buche("A", "10.00", 19);
    // The gross amount 119 occurs once in the day, so it is enough to find this booking.
    kh::db::Rows r = db().select("SELECT KA_STEUER, KA_NETTO, KA_EIN, KA_AUS, KA_DATUM, KA_USER, KA_GELDKONTO, KA_TEXT "
                                 "FROM KASSENBUCH WHERE KA_BRUTTO = ?",
                                 {QVariant::fromValue(eur("119"))});
    ASSERT_TRUE(r.next());
    EXPECT_EQ(Currency::fromVariant(r.value(0)), eur("19.00"));
    EXPECT_EQ(Currency::fromVariant(r.value(1)), eur("100.00"));
    EXPECT_EQ(Currency::fromVariant(r.value(2)), eur("119.00"));
    EXPECT_EQ(Currency::fromVariant(r.value(3)), Currency());
    EXPECT_EQ(r.value(4).toDate(), heute);
    EXPECT_EQ(r.value(5).toString().trimmed(), "ANNA");
    EXPECT_EQ(r.value(6).toString().trimmed(), "1000");
    EXPECT_EQ(r.value(7).toString().trimmed(), "Ware");
    t = tagZeile(db(), heute);
    EXPECT_EQ(t.ust, eur("19.00"));
    EXPECT_EQ(t.vst, eur("1.60"));
    EXPECT_EQ(dm->Tb_Tage.FieldByName("KT_EIN_N").asCurrency(), eur("120.00"));   // 139 − 19
    EXPECT_EQ(dm->Tb_Tage.FieldByName("KT_AUS_N").asCurrency(), eur("28.40"));    // 30 − 1.60
    // Tax on income less tax on expenses: 19.00 - 1.60. The net line below it follows the same
    // way, 120.00 - 28.40 = 91.60.
    EXPECT_EQ(dm->Tb_Tage.FieldByName("KT_SSTEUER").asCurrency(), eur("17.40"));
    EXPECT_EQ(dm->Tb_Tage.FieldByName("KT_SNETTO").asCurrency(), eur("91.60"));
}

// The day's figures are read back inside the booking's transaction: a failed
// day update takes the booking with it and the window keeps the stored day;
// a booking leaves no statement reading the days (a later day behind the
// open one must not keep a read open).
TEST_P(Kassenbuch, ABookingAndItsDayFiguresStandOrFallTogether)
{
    dm->NeuerTag(eur("100"), Currency());
    // The later day is inserted by plain SQL, so the open day stays the current one and has a row
    // behind it.
    db().exec("INSERT INTO KASSENTAGE (KT_DATUM, KT_ANFANG, KT_ENDE, KT_BESTAND, KT_EINNAHMEN, KT_AUSGABEN, "
              "KT_USTEUER, KT_VSTEUER, KT_OK) VALUES (?, 0, 0, 0, 0, 0, 0, 0, ?)",
              {heute.addDays(1), false});
    buche("E", "50");
    EXPECT_TRUE(dm->Tb_Tage.allFetched());
    EXPECT_EQ(dm->Tb_Tage.FieldByName("KT_DATUM").asDate(), heute);
    EXPECT_EQ(dm->Tb_Tage.FieldByName("KT_BESTAND").asCurrency(), eur("150"));

    // The first booking is already in, so the limit of 60 is passed only by the next one: 50 + 20
    // = 70. It is the day's update that fails, not the insert of the booking.
    fehlerBei("KASSENTAGE", "NEW.KT_EINNAHMEN > 60", "NEW.KT_EINNAHMEN > 60");
    dm->NeueBuchung();
    // KA_ART is not set here, so the test relies on NeueBuchung presetting an income; an expense
    // would leave KT_EINNAHMEN at 50 and the trigger silent.
    dm->Tb_Kasse.FieldByName("KA_BRUTTO").setAsCurrency(eur("20"));
    EXPECT_ANY_THROW(dm->BuchungSpeichern("Ware"));
    EXPECT_EQ(zeilen(db(), "KASSENBUCH"), 1);
    EXPECT_EQ(tagZeile(db(), heute).ein, eur("50"));
    // The datasets must fall back together with the tables, or the window would show a booking
    // that was never stored.
    EXPECT_EQ(dm->Tb_Kasse.RecordCount(), 1);
    EXPECT_EQ(dm->Tb_Tage.FieldByName("KT_DATUM").asDate(), heute);
    EXPECT_EQ(dm->Tb_Tage.FieldByName("KT_EINNAHMEN").asCurrency(), eur("50"));
    EXPECT_EQ(dm->Tb_Tage.FieldByName("KT_BESTAND").asCurrency(), eur("150"));
}

TEST_P(Kassenbuch, AmountZeroIsAFaultyBookingAndStaysInTheMask)
{
    dm->NeuerTag(Currency(), Currency());
    dm->NeueBuchung();
    // A zero amount is answered with a message and false, not with an exception, and the record
    // stays in Insert so that the user can correct it.
    EXPECT_FALSE(dm->BuchungSpeichern("leer"));
    EXPECT_EQ(prompts.texts, QStringList{MeldungFehlerhafteBuchung});
    EXPECT_EQ(dm->Tb_Kasse.State(), kh::db::DataSetState::Insert);
    // A direct post of the record is refused the same way.
    EXPECT_THROW(dm->Tb_Kasse.Post(), kh::db::Abort);
    EXPECT_EQ(zeilen(db(), "KASSENBUCH"), 0);
}

TEST_P(Kassenbuch, WrittenBookingsChangeOnlyTheirAccountsAndAreNeverDeleted)
{
    dm->NeuerTag(eur("100"), Currency());
    buche("E", "50");
    // The day's figures before any edit; both the permitted and the refused changes below have to
    // leave them as they are.
    const TagZeile vorher = tagZeile(db(), heute);

    dm->Tb_Kasse.Edit();
    dm->Tb_Kasse.FieldByName("KA_KONTO").setAsString("8400");
    // KA_KONTO and KA_GELDKONTO are the fields that may change after writing, since neither enters
    // the day's sums.
    dm->Tb_Kasse.FieldByName("KA_GELDKONTO").setAsString("1600");
    dm->Tb_Kasse.Post();
    EXPECT_EQ(db().selectValue("SELECT KA_KONTO FROM KASSENBUCH").toString().trimmed(), "8400");
    TagZeile t = tagZeile(db(), heute);
    EXPECT_EQ(t.ein, vorher.ein);   // an account edit adds nothing
    EXPECT_EQ(t.bestand, vorher.bestand);

    struct Change { const char* field; QVariant value; };
    // Amount, kind and date each decide what a day adds up to; changing one of them in a written
    // booking would part the day from its bookings.
    const Change changes[] = {{"KA_BRUTTO", QVariant::fromValue(eur("500"))},
                              {"KA_ART", QStringLiteral("A")},
                              {"KA_DATUM", QDate(2026, 12, 1)}};
    for (const Change& c : changes) {
        SCOPED_TRACE(c.field);
        dm->Tb_Kasse.Edit();
        dm->Tb_Kasse.FieldByName(QLatin1String(c.field)).setValue(c.value);
        EXPECT_THROW(dm->Tb_Kasse.Post(), TaggedError);
        // Drops the refused value, so that the next case starts from the stored booking and tests
        // its own field alone.
        dm->Tb_Kasse.Cancel();
    }
    EXPECT_THROW(dm->Tb_Kasse.Delete(), TaggedError);
    EXPECT_EQ(zeilen(db(), "KASSENBUCH"), 1);
    // Read from the table, because the dataset could show 50 again after Cancel even if a wrong
    // amount had been written.
    EXPECT_EQ(Currency::fromVariant(db().selectValue("SELECT KA_BRUTTO FROM KASSENBUCH")), eur("50"));
    t = tagZeile(db(), heute);
    EXPECT_EQ(t.ein, vorher.ein);
    EXPECT_EQ(t.bestand, vorher.bestand);
}

TEST_P(Kassenbuch, RecomputeSetsAllFourSumsFromTheBookings)
{
    dm->NeuerTag(eur("10"), Currency());
    buche("E", "30", 19);
    buche("E", "20", 7);
    buche("A", "10", 19);
    // The figures as kept booking by booking; a recompute has to arrive at the same ones.
    const TagZeile laufend = tagZeile(db(), heute);
    // Spoils the stored sums behind the TDMKASSE's back. There is only one day, so the statement
    // needs no WHERE.
    db().exec("UPDATE KASSENTAGE SET KT_EINNAHMEN = 999, KT_USTEUER = 0, KT_VSTEUER = 5, KT_BESTAND = 0");
    dm->NeuRechnen();
    const TagZeile t = tagZeile(db(), heute);
    const Summen s = buchungsSummen(db(), heute);
    EXPECT_EQ(t.ein, eur("50"));
    EXPECT_EQ(t.aus, eur("10"));
    EXPECT_EQ(t.ust, s.ust);
    EXPECT_EQ(t.vst, s.vst);
    // The tax is rounded for each booking and then added: 30 at 19 gives 4.79, 20 at 7 gives 1.31.
    EXPECT_EQ(t.ust, eur("6.10"));   // 4.79 + 1.31
    EXPECT_EQ(t.ein, laufend.ein);
    EXPECT_EQ(t.aus, laufend.aus);
    EXPECT_EQ(t.ust, laufend.ust);
    EXPECT_EQ(t.vst, laufend.vst);
    // The balance is rebuilt from the opening amount, 10 + 50 - 10, and not from the spoilt value.
    EXPECT_EQ(t.bestand, eur("50"));
}

TEST_P(Kassenbuch, ClosingBooksTheWithdrawalAndClosesTheDay)
{
    // The 41.50 is a deposit here, so the day starts with one booking, and its balance comes from
    // that booking.
    dm->NeuerTag(Currency(), eur("41.50"));
    ASSERT_EQ(tagZeile(db(), heute).bestand, eur("41.50"));
    // The arguments are the balance as shown, the cash as counted and the withdrawal; what stays
    // in the drawer is 41.50 - 40 = 1.50.
    dm->Kassenabschluss(eur("41.50"), eur("41.50"), eur("40"));
    const TagZeile t = tagZeile(db(), heute);
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.ende, eur("1.50"));
    EXPECT_EQ(t.bestand, eur("1.50"));
    kh::db::Rows r = db().select("SELECT KA_ART, KA_BRUTTO, KA_TEXT, KA_STEUER FROM KASSENBUCH WHERE KA_ART = 'A'");
    ASSERT_TRUE(r.next());
    EXPECT_EQ(Currency::fromVariant(r.value(1)), eur("40"));
    EXPECT_EQ(r.value(2).toString().trimmed(), TextBarentnahme);
    EXPECT_EQ(Currency::fromVariant(r.value(3)), Currency());
    // Exactly one withdrawal may be booked.
    EXPECT_FALSE(r.next());
    EXPECT_TRUE(dm->IsKasseAbgeschlossen());

    // A closed day takes no booking, no account edit, no recompute and no second closing.
    dm->NeueBuchung();
    dm->Tb_Kasse.FieldByName("KA_BRUTTO").setAsCurrency(eur("5"));
    EXPECT_THROW(dm->BuchungSpeichern("spät"), TaggedError);
    dm->Tb_Kasse.First();
    dm->Tb_Kasse.Edit();
    dm->Tb_Kasse.FieldByName("KA_KONTO").setAsString("1");
    EXPECT_THROW(dm->Tb_Kasse.Post(), TaggedError);
    dm->Tb_Kasse.Cancel();
    EXPECT_THROW(dm->NeuRechnen(), TaggedError);
    // Both amounts match the stored balance, so only the closed state can be the reason for the
    // refusal.
    EXPECT_THROW(dm->Kassenabschluss(eur("1.50"), eur("1.50"), Currency()), TaggedError);
    // The two bookings are the deposit and the withdrawal; none of the refused calls added one.
    EXPECT_EQ(zeilen(db(), "KASSENBUCH"), 2);
    EXPECT_EQ(tagZeile(db(), heute).ende, eur("1.50"));

    // Reopening keeps the bookings.
    dm->TagWiederOeffnen("KAS-(18) ");
    EXPECT_FALSE(tagZeile(db(), heute).ok);
    EXPECT_EQ(zeilen(db(), "KASSENBUCH"), 2);
    EXPECT_FALSE(dm->IsKasseAbgeschlossen());
}

TEST_P(Kassenbuch, ClosingRefusesWrongAmountsAndAStaleBalance)
{
    dm->NeuerTag(Currency(), eur("41.50"));
    struct Case { const char* name; const char* soll; const char* gezaehlt; const char* entnahme; QString message; };
    // Each case breaks one rule and keeps the others. In the last, shown and counted amounts agree
    // at 40.00, but the stored balance is 41.50, so the figures on the screen are out of date.
    const Case cases[] = {
        {"withdrawal above the cash", "41.50", "41.50", "50", MeldungBetragNichtKorrekt},
        {"negative withdrawal", "41.50", "41.50", "-1", MeldungBetragNichtKorrekt},
        {"counted a cent short", "41.50", "41.49", "0", MeldungSollAbweichung},
        {"balance changed since shown", "40.00", "40.00", "0", "KAS-(60) " + MeldungTagGeaendert},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            dm->Kassenabschluss(eur(c.soll), eur(c.gezaehlt), eur(c.entnahme));
            // Reached only if nothing was thrown; without it a closing that went through would
            // pass unnoticed until the checks below.
            ADD_FAILURE() << "not refused";
        } catch (const TaggedError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // The one booking is the deposit. The cases share this day, so each refusal must leave it
        // open and unchanged for the next.
        EXPECT_EQ(zeilen(db(), "KASSENBUCH"), 1);
        EXPECT_FALSE(tagZeile(db(), heute).ok);
    }
}

TEST_P(Kassenbuch, AFailureAfterTheWithdrawalLeavesNoBookingAndTheDayOpen)
{
    dm->NeuerTag(Currency(), eur("41.50"));
    // The condition looks at KT_OK, so the day update that goes with the withdrawal still passes
    // and only the step that marks the day closed fails.
    fehlerBei("KASSENTAGE", "NEW.KT_OK", "NEW.KT_OK = 1");
    try {
        dm->Kassenabschluss(eur("41.50"), eur("41.50"), eur("40"));
        ADD_FAILURE() << "closing went through";
    } catch (const TaggedError& e) {
        EXPECT_TRUE(e.message().startsWith("KAS-(60) ")) << e.message().toStdString();
    }
    EXPECT_EQ(zeilen(db(), "KASSENBUCH"), 1);
    const TagZeile t = tagZeile(db(), heute);
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.bestand, eur("41.50"));
    // The withdrawal of 40 had already been added to the expenses, so zero here shows that it was
    // rolled back with the closing.
    EXPECT_EQ(t.aus, Currency());
    EXPECT_EQ(dm->Tb_Kasse.RecordCount(), 1);
}

TEST_P(Kassenbuch, StartUpDaysFromYesterdayToToday)
{
    // No day yet: previous balance 0.
    EXPECT_FALSE(dm->ZumLetztenTag());
    // Keeps the first day's date, because heute is moved on below and the clock moves with it.
    const QDate gestern = heute;
    dm->NeuerTag(Currency(), eur("250"));
    // Next morning the open day is closed with its balance and today opens with it.
    heute = heute.addDays(1);
    std::optional<LetzterTag> letzter = dm->ZumLetztenTag();
    const StartEntscheidung s = startEntscheidung(heute, letzter);
    ASSERT_EQ(s.schritt, StartSchritt::VortagAbschliessen);
    EXPECT_EQ(s.vortag, eur("250"));
    // The caller passes the balance the user was shown. 249 differs from the stored 250, so the
    // day stays open.
    EXPECT_THROW(dm->TagAutomatischAbschliessen(eur("249")), TaggedError);   // not what was shown
    EXPECT_FALSE(tagZeile(db(), gestern).ok);
    dm->TagAutomatischAbschliessen(s.vortag);
    TagZeile g = tagZeile(db(), gestern);
    EXPECT_TRUE(g.ok);
    EXPECT_EQ(g.ende, eur("250"));
    // The old balance comes in as the opening amount, not as a deposit, so the day opens with 250
    // and without a booking.
    dm->NeuerTag(s.vortag, Currency());
    EXPECT_EQ(tagZeile(db(), heute).anfang, eur("250"));
    EXPECT_EQ(dm->aktuellerTag(), heute);
    // A second day for one date is refused by the index.
    EXPECT_ANY_THROW(dm->NeuerTag(s.vortag, eur("1")));
    EXPECT_EQ(zeilen(db(), "KASSENTAGE"), 2);
    EXPECT_EQ(zeilen(db(), "KASSENBUCH"), 1);

    // Closed today and "Kasseneröffnung" the morning after: a new day with the last closing balance.
    dm->Kassenabschluss(eur("250"), eur("250"), eur("200"));
    // Taken after the closing, which left 250 - 200 = 50, to prove later that opening the next day
    // does not touch this one.
    g = tagZeile(db(), heute);
    heute = heute.addDays(1);
    const OeffnenEntscheidung o = oeffnenEntscheidung(heute, dm->ZumLetztenTag());
    ASSERT_EQ(o.schritt, OeffnenSchritt::NeuerTag);
    EXPECT_EQ(o.vortag, eur("50"));
    dm->NeuerTag(o.vortag, Currency());
    const TagZeile neu = tagZeile(db(), heute);
    EXPECT_EQ(neu.anfang, eur("50"));
    EXPECT_FALSE(neu.ok);
    const TagZeile alt = tagZeile(db(), heute.addDays(-1));
    EXPECT_TRUE(alt.ok);
    EXPECT_EQ(alt.ende, g.ende);
    EXPECT_EQ(alt.anfang, g.anfang);
    // A booking now goes to the new day only.
    buche("E", "5");
    EXPECT_EQ(buchungsSummen(db(), heute).anzahl, 1);
    EXPECT_EQ(tagZeile(db(), heute.addDays(-1)).bestand, eur("50"));
}

TEST_P(Kassenbuch, AFailedOpeningLeavesNeitherDayNorDeposit)
{
    // Lets the day row through and fails the deposit's booking, so the day has to be taken back as
    // well.
    fehlerBei("KASSENBUCH", "NEW.KA_BRUTTO > 0", "NEW.KA_BRUTTO > 0");
    EXPECT_ANY_THROW(dm->NeuerTag(Currency(), eur("100")));
    EXPECT_EQ(zeilen(db(), "KASSENTAGE"), 0);
    EXPECT_EQ(zeilen(db(), "KASSENBUCH"), 0);
    EXPECT_FALSE(dm->ZumLetztenTag());
    try {
        // -5 does not meet the trigger's condition, so this refusal has to come from NeuerTag
        // itself, as its message shows.
        dm->NeuerTag(Currency(), eur("-5"));
        ADD_FAILURE() << "negative deposit taken";
    } catch (const TaggedError& e) {
        EXPECT_EQ(e.message(), MeldungBetragNichtKorrekt);
    }
    EXPECT_EQ(zeilen(db(), "KASSENTAGE"), 0);
}

// Cases written with TEST_P run only once the suite is instantiated with its parameters.
KH_INSTANTIATE_DB_TEST(Kassenbuch);

} // namespace
