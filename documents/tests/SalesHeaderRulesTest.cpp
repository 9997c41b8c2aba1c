// The header rules of the sales entry window on a stored document: the
// controls the options give, the delivery address, currency change and
// exchange factor, the header percentages pushed into the lines, the
// payment terms of a code-list row and the external number.
#include "documents/HeaderEdits.h"
#include "documents/SalesHeaderRules.h"
#include "documents/tests/SalesModuleFixture.h"

#include "core/app/ErrorTags.h"

#include <gtest/gtest.h>

using namespace kh;
using kh::test::AnswerNo;

namespace {

// Each case builds a context from an option string and the cash sale flag and compares all eight
// flags one by one, so a failure names the flag. The expected lists are positional and must follow
// the member order of VKKopfAnzeige.
TEST(SalesHeaderDisplay, OptionsAndCashSaleDecideTheHeaderControls)
{
    const auto opt = [](std::initializer_list<std::pair<int, char>> werte) {
        QString s(80, u'0');
        // Option numbers count from 1 and string positions from 0, so option 63 sits at index 62.
        for (auto [n, c] : werte)
            s[n - 1] = QLatin1Char(c);
        return s;
    };
    struct Fall
    {
        const char* name;
        QString optionen;
        bool bar;
        VKKopfAnzeige soll;
    };
    // Pairs of rows show what an option depends on. Option 64 hides the payment button in cash
    // sale but leaves the plain result unchanged outside it. The five options in the sixth row
    // flip five flags against the plain row. The one-character string gives the same result as
    // eighty zeros, so positions past its end must count as not set.
    const Fall faelle[] = {
        {"plain", opt({}), false, {false, false, true, true, false, false, true, false}},
        {"cash sale", opt({}), true, {true, true, true, false, false, false, true, false}},
        {"cash sale, 63 and 64", opt({{63, '1'}, {64, '1'}}), true, {false, true, true, false, false, false, false, false}},
        // Only "0" lets the payment button show in cash sale.
        {"cash sale, 64 other mark", opt({{64, '2'}}), true, {true, true, true, false, false, false, false, false}},
        {"64 outside cash sale", opt({{64, '1'}}), false, {false, false, true, true, false, false, true, false}},
        {"31 66 27 32 59", opt({{31, '1'}, {66, '1'}, {27, '1'}, {32, '1'}, {59, '1'}}), false,
         {false, true, false, true, true, true, true, true}},
        {"short option string in cash sale", QStringLiteral("1"), true, {true, true, true, false, false, false, true, false}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        DocumentRulesContext c;
        c.vkOptionen = f.optionen;
        c.barverkauf = f.bar;
        const VKKopfAnzeige a = vkKopfAnzeige(c);
        EXPECT_EQ(a.adresseAnspringen, f.soll.adresseAnspringen);
        EXPECT_EQ(a.adresseFrei, f.soll.adresseFrei);
        EXPECT_EQ(a.kritischeDaten, f.soll.kritischeDaten);
        EXPECT_EQ(a.tour, f.soll.tour);
        EXPECT_EQ(a.preise, f.soll.preise);
        EXPECT_EQ(a.mitarbeiterFrei, f.soll.mitarbeiterFrei);
        EXPECT_EQ(a.zahlung, f.soll.zahlung);
        EXPECT_EQ(a.auftragsSeite, f.soll.auftragsSeite);
    }
}

// Runs kopfProzentDialog on memory tables: one callback plays the dialog and returns its result,
// the other records which walks over the lines are asked for. Every percentage starts at 1.0, so a
// later 1.0 means the change was taken back.
TEST(HeaderPercentageDialog, ChangedValuesGoIntoTheLinesInTheirOrder)
{
    // A dialog that changes commission before discount: the walks still run discount, then commission.
    struct Fall
    {
        const char* name;
        int ergebnis;
        bool aendern;
        std::vector<HeaderChange> walks;
    };
    for (const Fall& fall : {Fall{"OK with changes", 1, true, {HeaderChange::Discount, HeaderChange::Commission}},
                             Fall{"OK unchanged", 1, false, {}},
                             Fall{"cancelled", 2, true, {}}}) {
        SCOPED_TRACE(fall.name);
        kh::db::MemTable kopf, zeilen;
        // The header gets a column for each entry of KopfProzente, so a percentage added to that
        // list is covered here without further work.
        for (const KopfProzent& p : KopfProzente)
            kopf.addField(QLatin1String(p.feld), kh::db::FieldType::Float);
        kopf.Open();
        kopf.Append();
        for (const KopfProzent& p : KopfProzente)
            kopf.FieldByName(QLatin1String(p.feld)).setValue(1.0);
        kopf.Post();
        kh::test::RecordingPrompts prompts;
        // The global prompt pointer refers to a local object, so it must be cleared before the
        // round ends and the object goes away.
        kh::setPrompts(&prompts);
        std::vector<HeaderChange> walks;
        const bool geschoben = kopfProzentDialog(kopf, zeilen, [&](HeaderChange c) { walks.push_back(c); },
                                                 [&](kh::db::DataSet& k) {
                                                     if (fall.aendern) {
                                                         // Commission is written first on purpose; the
                                                         // expected walks still begin with the discount.
                                                         k.FieldByName("BE_PROVISION").setValue(2.0);
                                                         k.FieldByName("BE_RABATT").setValue(5.0);
                                                     }
                                                     return fall.ergebnis;
                                                 });
        kh::setPrompts(nullptr);
        EXPECT_EQ(walks, fall.walks);
        // The return value is true exactly when a walk was made. In the cancelled case the dialog
        // did write 2.0 and 5.0, yet no question is asked and the discount reads 1.0 again.
        EXPECT_EQ(geschoben, !fall.walks.empty());
        EXPECT_EQ(prompts.texts.contains("Wollen Sie die Werte ändern ?"), !fall.walks.empty());
        EXPECT_FALSE(kopf.isEditing());
        EXPECT_DOUBLE_EQ(kopf.FieldByName("BE_RABATT").asFloat(), fall.walks.empty() ? 1.0 : 5.0);
    }
}

// Every test starts with one stored document of type R in m and no lines. Currencies 2 and 3 with
// factors 2 and 4 are added so that conversions give exact numbers.
class SalesHeaderRules : public kh::test::SalesModuleDbTest
{
protected:
    void SetUp() override
    {
        SalesModuleDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db().exec("INSERT INTO WAEHRUNG (WA_NR, WA_FAKTOR, WA_KUEZEL, WA_NK, WA_EUROKZ) VALUES (2, 2, 'USD', 2, ?)", {false});
        db().exec("INSERT INTO WAEHRUNG (WA_NR, WA_FAKTOR, WA_KUEZEL, WA_NK, WA_EUROKZ) VALUES (3, 4, 'CHF', 2, ?)", {false});
        m = makeModule(QStringLiteral("R"));
        newDocument(*m);
    }
    void TearDown() override
    {
        // The module works on the fixture's database and is released before the base class takes
        // that down. TearDown also runs after a skipped SetUp, when m is still null and the reset
        // does nothing.
        m.reset();
        SalesModuleDbTest::TearDown();
    }
    kh::db::DataSet& be() { return m->TB_BelegVK; }
    kh::db::Field& kopf(const char* name) { return m->TB_BelegVK.FieldByName(QLatin1String(name)); }
    // Appends an article line with the given quantity and posts it. Deposit lines can stand beside
    // it in BELEGPOS, which is why several queries below filter on BP_POSART.
    void line(double kolli)
    {
        appendArticleLine(*m, kolli);
        m->PostLine();
    }
    std::unique_ptr<kh::TDMBelegVK> m;
};

TEST_P(SalesHeaderRules, TheChosenDeliveryAddressIsStoredWithTheHeader)
{
    db().exec("INSERT INTO LIEFERADRESSEN (LA_KDNR, LA_ID, LA_NAME1, LA_ORT, LA_TOUR, LA_BEM1, LA_BEM2, LA_FRACHT) "
              "VALUES (10001, '7', 'Filiale Nord', 'Kiel', 'T1', 'Rampe 3', 'ab 6 Uhr', 12.5)");
    // The address was inserted by SQL, so the open table needs a Refresh before Locate can find
    // it.
    m->Tb_KdLiefadr.Refresh();
    ASSERT_TRUE(m->Tb_KdLiefadr.Locate(QStringLiteral("LA_ID"), QStringLiteral("7")));
    vkLieferadresseUebernehmen(*m);
    // The function posts the header itself; the test reads the table rather than the record to
    // prove it. The text id '7' arrives as the number 7, and the two remarks land in BE_BEM3 and
    // BE_BEM4.
    EXPECT_EQ(be().State(), kh::db::DataSetState::Browse);
    auto rows = db().select("SELECT BE_LIEFADR, BE_L_NAME1, BE_L_ORT, BE_TOUR, BE_BEM3, BE_BEM4, BE_L_FRACHT FROM BELEG");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toLongLong(), 7);
    EXPECT_EQ(rows.value(1).toString().trimmed(), QStringLiteral("Filiale Nord"));
    EXPECT_EQ(rows.value(2).toString().trimmed(), QStringLiteral("Kiel"));
    EXPECT_EQ(rows.value(3).toString().trimmed(), QStringLiteral("T1"));
    EXPECT_EQ(rows.value(4).toString().trimmed(), QStringLiteral("Rampe 3"));
    EXPECT_EQ(rows.value(5).toString().trimmed(), QStringLiteral("ab 6 Uhr"));
    EXPECT_DOUBLE_EQ(rows.value(6).toDouble(), 12.5);
}

TEST_P(SalesHeaderRules, ACurrencyChangeConvertsTheLinesOnlyAfterYes)
{
    // The document in USD (factor 2) with one line at 2.50.
    be().Edit();
    kopf("BE_WAEHRKZ").setValue(2);
    // Setting a field from code is followed by this call, which lets the module react to the new
    // currency. The header is posted before the line is added, so the line belongs to a document
    // already in USD.
    m->HeaderFieldChanged(QStringLiteral("BE_WAEHRKZ"));
    be().Post();
    line(4);
    ASSERT_DOUBLE_EQ(number("SELECT BP_EINZELPREIS FROM BELEGPOS"), 2.5);

    // No: the remembered currency comes back with its factor; the line stays.
    AnswerNo nein;
    kh::setPrompts(&nein);
    be().Edit();
    kopf("BE_WAEHRKZ").setValue(3);
    // The second argument is the currency before the change, to which the header returns on No.
    // The record stays in edit mode then, so the test has to cancel it.
    EXPECT_FALSE(vkWaehrungWechseln(*m, 2));
    // Puts the yes-answering prompts back before nein goes out of scope, since the prompt pointer
    // is global.
    kh::setPrompts(&prompts);
    EXPECT_TRUE(nein.texts.contains("Währung ändern ?"));
    EXPECT_EQ(kopf("BE_WAEHRKZ").asInteger(), 2);
    EXPECT_DOUBLE_EQ(kopf("BE_WAEHRFAKT").asFloat(), 2);
    be().Cancel();
    EXPECT_DOUBLE_EQ(number("SELECT BP_EINZELPREIS FROM BELEGPOS"), 2.5);

    // Yes: the price goes from factor 2 to factor 4 by the module's conversion
    // (through the home currency); the header is stored with the new currency.
    be().Edit();
    kopf("BE_WAEHRKZ").setValue(3);
    EXPECT_TRUE(vkWaehrungWechseln(*m, 2));
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Neue Währung \r\nCHF\r\n4"))) << prompts.texts.join("|").toStdString();
    // 2.50 times factor 2 is 5.00 in the home currency, and divided by factor 4 that gives 1.25.
    // The header has been posted by the call, so no Post follows here.
    EXPECT_DOUBLE_EQ(number("SELECT BP_EINZELPREIS FROM BELEGPOS"), 1.25);
    EXPECT_DOUBLE_EQ(number("SELECT BE_WAEHRFAKT FROM BELEG"), 4);
    EXPECT_EQ(qint64(number("SELECT BE_WAEHRKZ FROM BELEG")), 3);
    EXPECT_FALSE(be().isEditing());
}

// vkKursAnwenden compares the factor in the header with the text remembered from before. Equal
// values give a message and no conversion, whether the record is being edited or not.
TEST_P(SalesHeaderRules, TheExchangeFactorButtonNeedsAChangedFactor)
{
    be().Edit();
    kopf("BE_WAEHRKZ").setValue(2);
    m->HeaderFieldChanged(QStringLiteral("BE_WAEHRKZ"));
    be().Post();
    line(4);
    const double vorher = number("SELECT BP_LPREIS FROM BELEGPOS");

    EXPECT_FALSE(vkKursAnwenden(*m, QStringLiteral("2")));
    EXPECT_TRUE(prompts.texts.contains("Kurs wurde nicht geändert !"));
    be().Edit();
    // Passing the field's own text as the old value stands for a field left untouched; the count
    // of 2 shows that both refusals gave the message.
    EXPECT_FALSE(vkKursAnwenden(*m, kopf("BE_WAEHRFAKT").asString()));
    EXPECT_EQ(prompts.texts.filter("Kurs wurde nicht").size(), 2);

    prompts.texts.clear();
    // Now the header holds 4 against the remembered 2, so the lines are recalculated. The record
    // is still in edit mode from the Edit above.
    kopf("BE_WAEHRFAKT").setValue(4.0);
    EXPECT_TRUE(vkKursAnwenden(*m, QStringLiteral("2")));
    EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.texts.join("|").toStdString();
    EXPECT_NE(number("SELECT BP_LPREIS FROM BELEGPOS"), vorher);
}

// Each percentage field runs through No and then Yes with the same change from 0 to 3. The two
// article lines take the value only after Yes.
TEST_P(SalesHeaderRules, APercentageLeftChangedGoesIntoTheArticleLinesOnYesOnly)
{
    line(4);
    line(6);
    struct Fall
    {
        const char* feld;
        const char* frage;
        const char* spalte;
    };
    const Fall faelle[] = {{"BE_RABATT", "Wollen Sie den Rabatt wirklich ändern ?", "BP_RABATT"},
                           {"BE_ENTSORGUNG", "Wollen Sie den Ensorgungsbeitrag wirklich ändern ?", "BP_ENTSORGUNG"},
                           {"BE_VERGUETUNG", "Wollen Sie die Rückverguetung wirklich ändern ?", "BP_VERGUETUNG"},
                           {"BE_PROVISION", "Wollen Sie die Provision wirklich ändern ?", "BP_PROVISION"}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.feld);
        // The column name is put in from the fixed table above, since a bound parameter cannot
        // stand for a column.
        const QString artikel = QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_POSART = 'A' AND %1 = 3")
                                    .arg(QLatin1String(f.spalte));
        // No: the field takes its old value, no line changes.
        AnswerNo nein;
        kh::setPrompts(&nein);
        be().Edit();
        kopf(f.feld).setValue(3.0);
        EXPECT_FALSE(vkProzentVerlassen(*m, QLatin1String(f.feld), QStringLiteral("0")));
        kh::setPrompts(&prompts);
        // Comparing the whole list shows that one question is asked, and that it is the one for
        // this field.
        EXPECT_EQ(nein.texts, QStringList{QString::fromUtf8(f.frage)});
        EXPECT_DOUBLE_EQ(kopf(f.feld).asFloat(), 0);
        EXPECT_EQ(number(artikel), 0);
        // Yes: every article line takes it; deposit lines keep theirs.
        kopf(f.feld).setValue(3.0);
        EXPECT_TRUE(vkProzentVerlassen(*m, QLatin1String(f.feld), QStringLiteral("0")));
        EXPECT_EQ(number(artikel), 2);
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_POSART = 'P' AND %1 = 3")
                             .arg(QLatin1String(f.spalte))),
                  0);
        // Stores the header so that the next field starts its own Edit from a settled record.
        be().Post();
    }
    // Unchanged: nothing is asked.
    prompts.texts.clear();
    be().Edit();
    // The header discount is 3 by now; handing in its own text as the old value means no change,
    // so no question comes up.
    EXPECT_FALSE(vkProzentVerlassen(*m, QStringLiteral("BE_RABATT"), kopf("BE_RABATT").asString()));
    EXPECT_TRUE(prompts.texts.isEmpty());
    be().Cancel();
}

TEST_P(SalesHeaderRules, TheDiscountDialogStoresHeaderAndLines)
{
    line(4);
    // The callback plays the dialog: it writes the new discount and returns 1 for OK. The question
    // that follows is answered with yes by the fixture's prompts.
    EXPECT_TRUE(vkRabatteDialog(*m, [](kh::db::DataSet& k) {
        k.FieldByName("BE_RABATT").setValue(10.0);
        return 1;
    }));
    EXPECT_DOUBLE_EQ(number("SELECT BE_RABATT FROM BELEG"), 10);
    EXPECT_EQ(number("SELECT COUNT(*) FROM BELEGPOS WHERE BP_POSART = 'A' AND BP_RABATT = 10"), 1);
    // The line's net went down with it.
    EXPECT_DOUBLE_EQ(number("SELECT BP_NETTO FROM BELEGPOS WHERE BP_POSART = 'A'"), 9.0);

    AnswerNo nein;
    kh::setPrompts(&nein);
    // The dialog ends with OK again, but the question is answered with No, so the 20 is dropped
    // from the header, the stored 10 stays and no line takes it.
    EXPECT_FALSE(vkRabatteDialog(*m, [](kh::db::DataSet& k) {
        k.FieldByName("BE_RABATT").setValue(20.0);
        return 1;
    }));
    kh::setPrompts(&prompts);
    EXPECT_TRUE(nein.texts.contains("Wollen Sie die Werte ändern ?"));
    EXPECT_FALSE(be().isEditing());
    EXPECT_DOUBLE_EQ(kopf("BE_RABATT").asFloat(), 10);
    EXPECT_EQ(number("SELECT COUNT(*) FROM BELEGPOS WHERE BP_RABATT = 20"), 0);
}

TEST_P(SalesHeaderRules, PaymentTermsComeFromTheChosenCodeListRow)
{
    db().exec("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_A1, KH_I1, KH_I2, KH_C2, KH_I3, KH_C3) "
              "VALUES ('ZB', '3', '30 Tage netto', 30, 10, 2.5, 20, 1.5)");
    // This row has code 4 but belongs to list MA. Its 99 days would show up in the header if the
    // lookup went by the code alone.
    db().exec("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_A1, KH_I1) VALUES ('MA', '4', 'kein Zahlungsziel', 99)");
    // Reads the terms from the database and not from the record, so only posted values count.
    const auto stored = [this] {
        auto r = db().select("SELECT BE_ZBTAGE, BE_ZBTAGE1, BE_ZBSK1, BE_ZBTAGE2, BE_ZBSK2 FROM BELEG");
        r.next();
        return QVariantList{r.value(0).toLongLong(), r.value(1).toLongLong(), r.value(2).toDouble(),
                            r.value(3).toLongLong(), r.value(4).toDouble()};
    };
    // The terms before any code is chosen, against which the two refused codes are compared.
    const QVariantList leer = stored();
    // A code of another list, or none, changes nothing.
    for (int code : {4, 0}) {
        be().Edit();
        kopf("BE_ZB").setValue(code);
        EXPECT_FALSE(vkZahlungsbedingung(*m));
        be().Cancel();
        EXPECT_EQ(stored(), leer);
    }
    be().Edit();
    kopf("BE_ZB").setValue(3);
    EXPECT_TRUE(vkZahlungsbedingung(*m));
    EXPECT_FALSE(be().isEditing());
    // The row's values go over in pairs: 30 days in all, 10 days with 2.5 and 20 days with 1.5.
    // The code itself is stored by the same post.
    EXPECT_EQ(stored(), (QVariantList{30LL, 10LL, 2.5, 20LL, 1.5}));
    EXPECT_EQ(qint64(number("SELECT BE_ZB FROM BELEG")), 3);
}

// Entering the field puts the record into edit mode and leaving it writes the text into
// BE_EXNUMMER. The order matters, because a field can only be set while the record is being
// edited; the test then posts it.
TEST_P(SalesHeaderRules, TheExternalNumberIsWrittenWhenItsFieldIsLeft)
{
    vkExNummerBetreten(be());
    EXPECT_EQ(be().State(), kh::db::DataSetState::Edit);
    vkExNummerVerlassen(be(), QStringLiteral("EX-4711"));
    be().Post();
    auto r = db().select("SELECT BE_EXNUMMER FROM BELEG");
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toString().trimmed(), QStringLiteral("EX-4711"));
}

// Runs the TEST_P cases of this fixture; the two plain TEST cases at the top need no database and
// do not depend on it.
KH_INSTANTIATE_DB_TEST(SalesHeaderRules);

} // namespace
