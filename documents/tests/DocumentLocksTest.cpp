// Locks of a document, the header's before-post rule and the number ranges of
// the document kinds, on headers of the real document table.
#include "documents/rules/DocumentLocks.h"
#include "documents/tests/DocumentsFixture.h"

#include "core/app/ErrorTags.h"
#include "core/app/NumberRanges.h"
#include "core/db/Table.h"

#include <gtest/gtest.h>

using namespace kh;
using kh::db::Table;

namespace {

// Checks the lock rules, the before-post calculation and the number ranges of documents. The
// database tests get an unsaved header from newHeader, set its fields, call the rule directly and
// either cancel the row or post it and read it back. The rule does not run by itself in these
// tests: GB_BELEGBEFOREPOST has to be called before Post so that its results are stored. The
// number-range tests need no database, but they install a prompt recorder to catch the messages
// and have to remove it again at the end.
class DocumentLocks : public kh::test::DocumentsDbTest
{
protected:
    static void setFlags(Table& be, bool gdi, bool zahlung, bool gedruckt, bool erledigt, bool storno)
    {
        // All five flags are written each time, so no default of the new header can decide a case.
        be.FieldByName(QStringLiteral("BE_GDI")).setValue(gdi);
        be.FieldByName(QStringLiteral("BE_ZAHLUNG")).setValue(zahlung);
        be.FieldByName(QStringLiteral("BE_AUSGEDRUCKT")).setValue(gedruckt);
        be.FieldByName(QStringLiteral("BE_ERLEDIGT")).setValue(erledigt);
        be.FieldByName(QStringLiteral("BE_STORNO")).setValue(storno);
    }
    static void setMoney(Table& be, const char* field, double value)
    {
        // Goes through Currency, so the amounts enter the rule as money values and not as
        // floating-point numbers.
        be.FieldByName(QString::fromLatin1(field)).setAsCurrency(Currency::fromDouble(value));
    }
    static double money(Table& be, const char* field)
    {
        return be.FieldByName(QString::fromLatin1(field)).asCurrency().toDouble();
    }
};

// Sales option 45 and general option 36 as the parameter strings hold them.
QString optionen(int n, bool on)
{
    // Options are counted from 1 but characters from 0, so option 45 is the character at index 44.
    // The 60 places cover both options used here, and the others stay off.
    QString s(60, u'0');
    if (on)
        s[n - 1] = u'1';
    return s;
}

TEST_P(DocumentLocks, LockDependsOnDirectionFlagsAndOptions)
{
    struct Case
    {
        const char* richtung;
        const char* art;
        bool gdi, zahlung, gedruckt, erledigt, storno;
        bool vk45, st36;
        bool gesperrt;
        bool nichtAendern;
    };
    // The last two columns belong to two different questions. GB_CheckBelegSperre weighs flags,
    // direction, type and options, while GB_BELEGNotChange is given no options. A paid sales
    // invoice without option 45 is therefore not locked, yet still counts as not to be changed. A
    // printed one with option 36 is the reverse: locked, but not reported by GB_BELEGNotChange.
    const Case cases[] = {
        {"V", "R", false, false, false, false, false, true, true, false, false},
        {"V", "R", true, false, false, false, false, false, false, true, true},
        // a paid sales invoice is locked only with sales option 45 ...
        {"V", "R", false, true, false, false, false, false, false, false, true},
        {"V", "R", false, true, false, false, false, true, false, true, true},
        // ... a paid purchase invoice always
        {"E", "R", false, true, false, false, false, false, false, true, true},
        // printed: invoices, delivery notes and credit notes with general option 36
        {"V", "R", false, false, true, false, false, false, true, true, false},
        {"V", "L", false, false, true, false, false, false, true, true, false},
        {"V", "G", false, false, true, false, false, false, true, true, false},
        {"V", "R", false, false, true, false, false, false, false, false, false},
        {"V", "F", false, false, true, false, false, false, true, false, false},
        {"V", "N", false, false, true, false, false, false, true, false, false},
        {"V", "K", false, false, true, false, false, false, true, false, false},
        // printing never locks a purchase document
        {"E", "L", false, false, true, false, false, false, true, false, false},
        {"V", "L", false, false, false, true, false, false, false, true, true},
        {"V", "N", false, false, false, false, true, false, false, true, true},
        {"E", "B", false, false, false, true, false, false, false, true, true},
        {"E", "G", false, false, false, false, true, false, false, true, true},
        {"E", "K", true, false, false, false, false, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.richtung) + c.art + " gdi " + std::to_string(c.gdi) + " bezahlt "
                     + std::to_string(c.zahlung) + " gedruckt " + std::to_string(c.gedruckt) + " erledigt "
                     + std::to_string(c.erledigt) + " storno " + std::to_string(c.storno));
        Table& be = newHeader(QString::fromLatin1(c.richtung), QString::fromLatin1(c.art));
        setFlags(be, c.gdi, c.zahlung, c.gedruckt, c.erledigt, c.storno);
        DocumentRulesContext ctx = context();
        // Both option strings are set in each case, so the fixture's own options have no part in
        // the result.
        ctx.vkOptionen = optionen(45, c.vk45);
        ctx.stOptionen = optionen(36, c.st36);
        EXPECT_EQ(GB_CheckBelegSperre(be, ctx), c.gesperrt);
        EXPECT_EQ(GB_BELEGNotChange(be), c.nichtAendern);
        // Drops the unsaved header, so the next case starts without a row left over from this one.
        be.Cancel();
    }
}

TEST_P(DocumentLocks, NotChangeTagsItsErrors)
{
    // The line table has none of the BE_ columns, which makes the routine fail on its first field
    // access. The message must then carry the routine's own tag in front.
    Table& lines = open(QStringLiteral("BELEGPOS"));
    try {
        GB_BELEGNotChange(lines);
        FAIL() << "a dataset without header columns must fail";
    } catch (const std::exception& e) {
        EXPECT_TRUE(errorMessage(e).startsWith(QStringLiteral("GB-(28) "))) << errorMessage(e).toStdString();
    }
}

TEST_P(DocumentLocks, BeforePostOpenAmountPaidFlagAndStampsAsStored)
{
    struct Case
    {
        const char* art;
        double brutto, gezahlt, skonto;
        bool bezahltVorher;
        double op;
        bool bezahlt;
    };
    // For G and K the open amount is negative: 100 with 30 paid leaves -70. For an invoice,
    // payment and cash discount are taken off by their size: 100 - 30 - 2 = 68, and -60 with -40
    // leaves 0. With a payment the flag follows the remainder: set at 0 or when over-paid, cleared
    // when something is left. Without one, its previous value stays.
    const Case cases[] = {
        // credit note, nothing paid: negative open amount, flag kept
        {"G", 100, 0, 0, false, -100, false},
        {"G", 100, 0, 0, true, -100, true},
        // a partial payment leaves a credit note or complaint unpaid
        {"G", 100, 30, 0, false, -70, false},
        {"K", 100, 30, 0, true, -70, false},
        {"K", 100, 100, 0, false, 0, true},
        // invoices: paid in full, over-paid, partly paid, with cash discount
        {"R", 100, 100, 0, false, 0, true},
        {"R", 100, 105, 0, false, -5, true},
        {"R", 100, 60, 0, true, 40, false},
        {"R", 100, 30, 2, false, 68, false},
        // a negative payment counts by its size
        {"R", 100, -60, 0, false, 40, false},
        {"R", 100, -60, -40, false, 0, true},
        // nothing paid: the flag is left as it is
        {"R", 100, 0, 0, true, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.art) + " brutto " + std::to_string(c.brutto) + " gezahlt "
                     + std::to_string(c.gezahlt) + " skonto " + std::to_string(c.skonto));
        Table& be = newHeader(QStringLiteral("V"), QString::fromLatin1(c.art));
        setMoney(be, "BE_BRUTTO", c.brutto);
        setMoney(be, "BE_ZAHLBETRAG", c.gezahlt);
        setMoney(be, "BE_SKBETRAG", c.skonto);
        // The earlier flag is set on purpose, since some cases expect it to be kept and others
        // expect it to be overwritten.
        be.FieldByName(QStringLiteral("BE_ZAHLUNG")).setValue(c.bezahltVorher);
        GB_BELEGBEFOREPOST(be, context());
        be.Post();
        // Reads the row again from the database, so the checks see the stored values and not the
        // edit buffer.
        be.Refresh();
        ASSERT_TRUE(be.Locate(QStringLiteral("BE_BELEGART"), QString::fromLatin1(c.art)));
        EXPECT_DOUBLE_EQ(money(be, "BE_OP"), c.op);
        // The case sets no currency, so the open amount in home currency has to equal the one in
        // document currency.
        EXPECT_DOUBLE_EQ(money(be, "BE_OPHAUS"), c.op);
        EXPECT_EQ(be.FieldByName(QStringLiteral("BE_ZAHLUNG")).asBoolean(), c.bezahlt);
        // Deleted by a direct statement, which the open table does not notice until it is
        // refreshed. The Locate by type needs a single row, as the same type occurs in several
        // cases.
        db().exec(QStringLiteral("DELETE FROM BELEG"));
        be.Refresh();
    }
}

TEST_P(DocumentLocks, BeforePostStampsDueDateAndLeavesOtherTypesOpenAmount)
{
    // A purchase delivery note has no open amount to work out. Gross and payment are both 100,
    // which would mean 0 and paid on an invoice, but here BE_OP keeps its 77 and the paid flag
    // stays off.
    Table& be = newHeader(QStringLiteral("E"), QStringLiteral("L"));
    setMoney(be, "BE_BRUTTO", 100);
    setMoney(be, "BE_ZAHLBETRAG", 100);
    setMoney(be, "BE_OP", 77);
    // Null on purpose: the rule must turn a missing cash discount into a stored 0.
    be.FieldByName(QStringLiteral("BE_SKBETRAG")).setNull();
    // 2024 is a leap year, so 20 February plus 14 days is 5 March: nine days to the 29th, then
    // five more.
    be.FieldByName(QStringLiteral("BE_DATUM")).setValue(QDate(2024, 2, 20));
    be.FieldByName(QStringLiteral("BE_ZBTAGE")).setValue(14);
    GB_BELEGBEFOREPOST(be, context());
    be.Post();

    be.Refresh();
    be.First();
    EXPECT_DOUBLE_EQ(money(be, "BE_OP"), 77);
    EXPECT_FALSE(be.FieldByName(QStringLiteral("BE_ZAHLUNG")).asBoolean());
    EXPECT_FALSE(be.FieldByName(QStringLiteral("BE_SKBETRAG")).isNull());
    EXPECT_DOUBLE_EQ(money(be, "BE_SKBETRAG"), 0);
    EXPECT_EQ(be.FieldByName(QStringLiteral("BE_FALLDAT")).asDate(), QDate(2024, 3, 5));
    // A fixed time can be expected only because the stamp does not come from the machine's clock.
    EXPECT_EQ(be.FieldByName(QStringLiteral("BE_AENDAT")).asDateTime(), QDateTime(QDate(2024, 3, 16), QTime(9, 15)));
    EXPECT_EQ(be.FieldByName(QStringLiteral("BE_USER")).asString(), QStringLiteral("MEIER"));

    // The due date follows every post.
    be.Edit();
    // The due date is already filled at this point. With 30 days it must move to 21 March, so an
    // existing value is not kept.
    be.FieldByName(QStringLiteral("BE_ZBTAGE")).setValue(30);
    GB_BELEGBEFOREPOST(be, context());
    EXPECT_EQ(be.FieldByName(QStringLiteral("BE_FALLDAT")).asDate(), QDate(2024, 3, 21));
    be.Cancel();
}

TEST_P(DocumentLocks, OpenAmountInHomeCurrencyAndRefusedFactor)
{
    struct Case
    {
        int key;
        double faktor;
        bool euro;
        double haus;
        double ophaus;
    };
    // The home currency has key 1 and keeps its 50. A euro-flagged amount is divided by its own
    // factor and multiplied by the home factor: 50 / 2 * 1 = 25, and 50 / 1.95583 * 1.95583 = 50.
    // Any other currency is multiplied: 50 * 2 = 100.
    const Case cases[] = {
        {1, 1.95583, true, 1.95583, 50},    // home currency: unchanged whatever its factor
        {3, 2, true, 1, 25},                // euro-flagged currency: divided by its factor
        {3, 2, false, 1, 100},              // other currencies: multiplied
        {3, 1.95583, true, 1.95583, 50},    // euro currency at the home factor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " " + std::to_string(c.faktor) + " euro " + std::to_string(c.euro));
        Table& be = newHeader(QStringLiteral("V"), QStringLiteral("R"));
        be.FieldByName(QStringLiteral("BE_WAEHRKZ")).setValue(c.key);
        be.FieldByName(QStringLiteral("BE_WAEHRFAKT")).setValue(c.faktor);
        be.FieldByName(QStringLiteral("BE_WAEHREURO")).setValue(c.euro);
        setMoney(be, "BE_BRUTTO", 50);
        DocumentRulesContext ctx = context();
        ctx.hauswaehrungFaktor = c.haus;
        GB_BELEGBEFOREPOST(be, ctx);
        EXPECT_DOUBLE_EQ(money(be, "BE_OP"), 50);
        // The tolerance is half a unit in the fourth decimal place, because dividing by 1.95583
        // need not come out exactly.
        EXPECT_NEAR(money(be, "BE_OPHAUS"), c.ophaus, 0.00005);
        be.Cancel();
    }

    // A foreign currency without a factor is refused before anything changes;
    // the home currency needs none.
    for (double faktor : {0.0, -1.0}) {
        Table& be = newHeader(QStringLiteral("V"), QStringLiteral("R"));
        be.FieldByName(QStringLiteral("BE_WAEHRKZ")).setValue(3);
        be.FieldByName(QStringLiteral("BE_WAEHRFAKT")).setValue(faktor);
        setMoney(be, "BE_BRUTTO", 50);
        try {
            GB_BELEGBEFOREPOST(be, context());
            ADD_FAILURE() << "factor " << faktor << " accepted";
        } catch (const std::exception& e) {
            EXPECT_EQ(errorMessage(e), QStringLiteral("BEGL-(114) Währungsfaktor ungültig !"));
        }
        // The open amount and the user stamp are still untouched, which shows that the factor is
        // checked before the first field is written.
        EXPECT_DOUBLE_EQ(money(be, "BE_OP"), 0);
        EXPECT_TRUE(be.FieldByName(QStringLiteral("BE_USER")).isNull());
        be.Cancel();
    }
    // Nor does a factor at or below half a millionth pass.
    for (double faktor : {0.0000005, 0.0000001}) {
        // These factors are positive, so they get past the first check and are refused with a
        // message of their own. The limit 0.0000005 itself is refused too.
        Table& be = newHeader(QStringLiteral("V"), QStringLiteral("R"));
        be.FieldByName(QStringLiteral("BE_WAEHRKZ")).setValue(3);
        be.FieldByName(QStringLiteral("BE_WAEHRFAKT")).setValue(faktor);
        try {
            GB_BELEGBEFOREPOST(be, context());
            ADD_FAILURE() << "factor " << faktor << " accepted";
        } catch (const std::exception& e) {
            EXPECT_EQ(errorMessage(e), QStringLiteral("BEGL-(114) Der Währungsfaktor muss größer als 0,0000005 sein !"));
        }
        be.Cancel();
    }
    // BE_WAEHRKZ is not set here, so the new header's own key applies. The factor 0 that a foreign
    // currency is refused for passes, and the 50 is taken over as it is.
    Table& home = newHeader(QStringLiteral("V"), QStringLiteral("R"));
    home.FieldByName(QStringLiteral("BE_WAEHRFAKT")).setValue(0.0);
    setMoney(home, "BE_BRUTTO", 50);
    GB_BELEGBEFOREPOST(home, context());
    EXPECT_DOUBLE_EQ(money(home, "BE_OPHAUS"), 50);
    home.Cancel();
}

KH_INSTANTIATE_DB_TEST(DocumentLocks);

// ---- number ranges ------------------------------------------------------------------

TEST(DocumentNumberRanges, EachKindGetsItsOwnRangeAndKindsWithoutOneCheckNothing)
{
    NumberRangeBounds bounds;
    bounds.read(standardNumberRanges());
    test::RecordingPrompts prompts;
    // The recorder is a local object behind a global pointer, so setPrompts(nullptr) has to run
    // before the test ends. The checks are EXPECT and not ASSERT, so a failing one does not leave
    // the test before that.
    setPrompts(&prompts);

    struct Case
    {
        char richtung, art;
        bool gehalten;
        qint64 von, bis;
    };
    const Case cases[] = {
        {'V', 'K', true, 450000, 499999}, // the sales complaint form
        {'V', 'N', true, 100000, 149999},
        {'E', 'B', true, 500000, 549999},
        {'E', 'K', true, 750000, 799999}, // purchase complaints have their own
        {'E', 'N', false, -1, -1},        // no purchase offers
        {'L', 'Z', false, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((std::string{c.richtung, c.art}));
        DocumentRulesContext ctx;
        ctx.nummernkreise = &bounds;
        ctx.richtung = QChar::fromLatin1(c.richtung);
        ctx.belegArt = QChar::fromLatin1(c.art);
        // The start value -1 makes it visible that SetNummernkreis leaves both outputs alone when
        // it returns false.
        qint64 von = -1, bis = -1;
        EXPECT_EQ(SetNummernkreis(ctx, von, bis), c.gehalten);
        EXPECT_EQ(von, c.von);
        EXPECT_EQ(bis, c.bis);
        // The lower bound belongs to the range and the number after the upper bound does not: for
        // sales complaints 450000 passes and 500000 is refused. A kind without a range accepts any
        // number, here 1.
        if (c.gehalten) {
            EXPECT_TRUE(PruefeBelegNummer(ctx, c.von));
            EXPECT_FALSE(PruefeBelegNummer(ctx, c.bis + 1));
        } else {
            EXPECT_TRUE(PruefeBelegNummer(ctx, 1));
        }
    }
    // A purchase complaint number from the purchase invoice range is refused.
    DocumentRulesContext ek;
    ek.nummernkreise = &bounds;
    ek.richtung = u'E';
    ek.belegArt = u'K';
    // The loop above has already caused refusals, whose messages would otherwise stand in front of
    // the one expected here.
    prompts.texts.clear();
    EXPECT_FALSE(PruefeBelegNummer(ek, 600001));
    EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("Nummer ungültig !\n\n750000 - 799999")});

    // Without bounds or without a kind nothing is held.
    DocumentRulesContext leer;
    // 5 and 6 stand for values the caller already holds. They must survive the call when the
    // context has no bounds.
    qint64 von = 5, bis = 6;
    EXPECT_FALSE(SetNummernkreis(leer, von, bis));
    EXPECT_EQ(von, 5);
    EXPECT_EQ(bis, 6);
    setPrompts(nullptr);
}

TEST(DocumentNumberRanges, PruefeNummerAcceptsTheBoundsAndNamesTheRangeOtherwise)
{
    test::RecordingPrompts prompts;
    setPrompts(&prompts);
    struct Case
    {
        qint64 nummer;
        bool ok;
    };
    // The range is closed at both ends, so 100 and 199 pass while 99 and 200 each bring exactly
    // one message naming the range.
    for (const Case& c : {Case{100, true}, Case{199, true}, Case{150, true}, Case{200, false}, Case{99, false}}) {
        prompts.texts.clear();
        EXPECT_EQ(PruefeNummer(c.nummer, 100, 199), c.ok) << c.nummer;
        if (c.ok)
            EXPECT_TRUE(prompts.texts.isEmpty());
        else
            EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("Nummer ungültig !") + "\n\n" + "100 - 199"});
    }
    setPrompts(nullptr);
}

} // namespace
