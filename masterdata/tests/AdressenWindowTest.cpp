// The customer and supplier window offscreen on both engines, driven by keys
// and clicks as a clerk would, and the plain rules behind it.
#include "masterdata/AddressRules.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/tests/MasterDataFixture.h"
#include "masterdata/ui/TFrm_Adressen.h"

#include "core/app/NumberProcedures.h"
#include "core/base/GlobalLinks.h"
#include "core/db/Connection.h"
#include "core/db/DataSetModel.h"
#include "core/db/StoredProc.h"
#include "core/report/TDMGLOBAL.h"
#include "core/tests/app/ScriptedPrompts.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/ui/UiServices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QPlainTextEdit>
#include <QUrl>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace kh;
using kh::test::ScriptedPrompts;

// Shows how the typed text is sorted into three actions: blank or spaces mean a new address, a
// number outside the range is refused, one inside it is searched. Both ends belong to the range:
// 10000 and 19999 are searched, 9999 and 20000 are refused.
TEST(AddressRules, NumberEntryAndItsRange)
{
    const Nummernbereich b{10000, 19999};
    struct Fall { const char* text; NummerAktion aktion; };
    for (const Fall& f : {Fall{"", NummerAktion::Neu}, Fall{"  ", NummerAktion::Neu}, Fall{"123", NummerAktion::Ungueltig},
                          Fall{"9999", NummerAktion::Ungueltig}, Fall{"20000", NummerAktion::Ungueltig},
                          Fall{"10000", NummerAktion::Suchen}, Fall{"19999", NummerAktion::Suchen}})
        EXPECT_EQ(nummerAuswerten(QString::fromLatin1(f.text), b), f.aktion) << f.text;
    // No upper end: anything from VON on.
    EXPECT_EQ(nummerAuswerten(QStringLiteral("99999"), Nummernbereich{10000, 0}), NummerAktion::Suchen);
    EXPECT_EQ(nummerUngueltigText(b), QStringLiteral("Nummer ungültig !\n\n10000 - 19999"));

    // Digits only; five, or as many as the upper end has.
    EXPECT_TRUE(nummerEingabeZulaessig(QStringLiteral("12345"), 19999));
    EXPECT_FALSE(nummerEingabeZulaessig(QStringLiteral("123456"), 19999));
    // Seven digits pass because 1999999 has seven; with 19999 as the upper end the limit stays at
    // five.
    EXPECT_TRUE(nummerEingabeZulaessig(QStringLiteral("1234567"), 1999999));
    EXPECT_FALSE(nummerEingabeZulaessig(QStringLiteral("12a"), 19999));
    EXPECT_FALSE(nummerEingabeZulaessig(QStringLiteral("-1"), 19999));
}

TEST(AddressRules, ProgramFlagsFindModeTelephoneAndPrintPages)
{
    // The first character of the stored string stands for r, the second for e. A string that is
    // too short counts as off where it ends, as "1" shows.
    struct Fall { const char* wert; bool r, e; };
    for (const Fall& f : {Fall{"0100000000", false, true}, Fall{"1000000000", true, false}, Fall{"", false, false},
                          Fall{"1", true, false}})
    {
        const KdButton b = kdButtonLesen(QString::fromLatin1(f.wert));
        EXPECT_EQ(b.rueckverguetung, f.r) << f.wert;
        EXPECT_EQ(b.entsorgung, f.e) << f.wert;
    }
    EXPECT_EQ(kdButtonSetzen(QStringLiteral("0100000000"), {true, true}), QStringLiteral("1100000000"));
    // Only the first two characters may change. Here the first is already 0, the second goes from
    // 1 to 0, and the other eight stay as stored.
    EXPECT_EQ(kdButtonSetzen(QStringLiteral("0111100001"), {false, false}), QStringLiteral("0011100001"));
    EXPECT_EQ(kdButtonSetzen(QStringLiteral("1"), {true, true}), QStringLiteral("11")); // padded with "0" first
    EXPECT_EQ(kdButtonSetzen(QString(), {true, false}), std::nullopt);                  // empty: nothing changes
    // Accepted are the ten-character string of zeros and ones and the empty one; eleven characters
    // are too many and "012" is refused as well.
    EXPECT_TRUE(liButtonGueltig(QStringLiteral("0101010101")));
    EXPECT_TRUE(liButtonGueltig(QString()));
    EXPECT_FALSE(liButtonGueltig(QStringLiteral("01010101010")));
    EXPECT_FALSE(liButtonGueltig(QStringLiteral("012")));

    // The first typed character decides: a digit searches by number, a letter by name.
    EXPECT_EQ(suchModus(u'4'), SuchModus::Nummer);
    EXPECT_EQ(suchModus(u'm'), SuchModus::Bezeichnung);
    EXPECT_EQ(suchFeld(lieferantenArt(), SuchModus::Bezeichnung), QStringLiteral("LI_SUCHNAME"));

    EXPECT_EQ(telefonText(kundenArt(), QVariant(QStringLiteral("0911-1"))), QStringLiteral("Wähle Nummer: 0911-1"));
    // A null value, as from an empty column, gives the message and no number.
    EXPECT_EQ(telefonText(kundenArt(), QVariant()), QStringLiteral("Keine Rufnummer angegeben"));
    EXPECT_EQ(telefonText(lieferantenArt(), QVariant(QStringLiteral("7"))),
              QStringLiteral("Falls Telefonmodul installiert ist:\nWähle Nummer: 7"));

    // The page index means different things for the two kinds: page 2 is the deposit list for
    // customers and the article list for suppliers, whose deposit list is page 3. A page without a
    // printout, such as 6 for suppliers, gives an empty result.
    EXPECT_EQ(druckAuswahl(kundenArt(), 2)->quelle, DruckQuelle::Pfand);
    EXPECT_EQ(druckAuswahl(kundenArt(), 1)->titel, QStringLiteral("Kundenblatt"));
    EXPECT_EQ(druckAuswahl(lieferantenArt(), 2)->titel, QStringLiteral("LieferantenArtikel"));
    EXPECT_EQ(druckAuswahl(lieferantenArt(), 3)->quelle, DruckQuelle::Pfand);
    EXPECT_FALSE(druckAuswahl(lieferantenArt(), 6));
}

TEST(AddressRules, DocumentNamesStayInsideTheDirectoryAndCopiesNeverOverwrite)
{
    QTemporaryDir tmp;
    const QString doku = tmp.filePath(QStringLiteral("DOKUMENTE"));
    QDir().mkpath(doku);
    // Names with a path part, a parent reference or a drive letter give no path, and neither does
    // an empty name. Only a plain file name is joined to the directory.
    for (const char* boese : {"../x", "a/b.txt", "a\\b.txt", "..", "", "C:x.txt"})
        EXPECT_FALSE(dokumentPfad(doku, QString::fromLatin1(boese))) << boese;
    EXPECT_EQ(dokumentPfad(doku, QStringLiteral("Vertrag.pdf")), QDir(doku).filePath(QStringLiteral("Vertrag.pdf")));

    const QString quelle = tmp.filePath(QStringLiteral("Vertrag.pdf"));
    for (const char* inhalt : {"neu", "zwei", "drei"}) {
        QFile f(quelle);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(inhalt);
        f.close();
    }
    {
        // The block closes the file before the copies start, so "alt" is on disk when it is
        // compared later.
        QFile f(QDir(doku).filePath(QStringLiteral("Vertrag.pdf")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("alt");
    }
    // Vertrag.pdf is taken, so the first copy gets _2 and the second, finding that taken too, gets
    // _3. The file that was there keeps its content.
    EXPECT_EQ(dokumentKopieren(quelle, doku), QStringLiteral("Vertrag_2.pdf"));
    EXPECT_EQ(dokumentKopieren(quelle, doku), QStringLiteral("Vertrag_3.pdf"));
    QFile alt(QDir(doku).filePath(QStringLiteral("Vertrag.pdf")));
    ASSERT_TRUE(alt.open(QIODevice::ReadOnly));
    EXPECT_EQ(alt.readAll(), QByteArray("alt"));
    // A source that doesn't exist gives an empty result and no file name.
    EXPECT_FALSE(dokumentKopieren(tmp.filePath(QStringLiteral("fehlt.txt")), doku));
    EXPECT_TRUE(imDokumentVerzeichnis(QDir(doku).filePath(QStringLiteral("Vertrag_2.pdf")), doku));
    // The source lies in the parent of the document directory, which doesn't count as inside.
    EXPECT_FALSE(imDokumentVerzeichnis(quelle, doku));
}

namespace {

// Fixture for the address window in both its kinds, customers and suppliers. SetUp stores a small
// set of addresses, number ranges, groups, payment terms and code lists, then builds the
// environment, the module and the scripted prompts. A test calls oeffnen() with the kind it wants,
// works on the form by keys and clicks, and compares the prompts shown, the errors collected and
// the rows in the database.
class AdressenFenster : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // Without this check a skipped engine would run on into the table setup, because the
        // base's return ends only its own function.
        if (IsSkipped() || HasFatalFailure())
            return;
        auto& registry = kh::db::ProcedureRegistry::global();
        // The registry is global to the process, while SetUp runs once per test and engine, so the
        // procedures are registered only the first time.
        if (!registry.contains(QStringLiteral("GET_NUMMER")))
            kh::registerNumberProcedures(registry);
        kh::test::createTables(db(), {QStringLiteral("KUNDEN"), QStringLiteral("LIEFER"), QStringLiteral("ANSPRECHPARTNER"),
                                      QStringLiteral("LIEFERADRESSEN"), QStringLiteral("NUMMERNNEU"), QStringLiteral("NOTIZEN"),
                                      QStringLiteral("ADRARTIKEL"), QStringLiteral("HAUPTARTIKEL"), QStringLiteral("PFANDART"),
                                      QStringLiteral("ADUMSATZ"), QStringLiteral("ADRESSGRUPPEN"), QStringLiteral("KHBASIS"),
                                      QStringLiteral("STEUER"), QStringLiteral("WAEHRUNG"), QStringLiteral("USERTABLE")});
        kh::test::createDocumentTables(db());
        // LFD is the last number drawn. With 10005 the next new customer gets 10006.
        db().exec(QStringLiteral("INSERT INTO NUMMERNNEU (TYP, ART, VON, BIS, LFD) VALUES ('K', ' ', 10000, 19999, 10005)"));
        db().exec(QStringLiteral("INSERT INTO NUMMERNNEU (TYP, ART, VON, BIS, LFD) VALUES ('L', ' ', 70000, 79999, 70001)"));
        // 10005 is stored before 10002, so tests that expect 10002 first rely on the window's
        // order and not on insertion. 10005 also has no e-mail address, unlike 10002.
        db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_SUCHNAME, KD_NAME1, KD_BUTTON, KD_ADRGR) "
                                 "VALUES (10005, 'MUELLER', 'Müller', '0100000000', 0)"));
        db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_SUCHNAME, KD_NAME1, KD_BUTTON, KD_EMAIL) "
                                 "VALUES (10002, 'ABEL', 'Abel', '', 'abel@example.org')"));
        db().exec(QStringLiteral("INSERT INTO LIEFER (LI_NUMMER, LI_SUCHNAME, LI_NAME1, LI_BUTTON) "
                                 "VALUES (70001, 'HOF', 'Obsthof', '0000000000')"));
        db().exec(QStringLiteral("INSERT INTO ADRESSGRUPPEN (AG_NR, AG_BEZ, AG_PLISTE, AG_RAB, AG_ENTS, AG_VERG, "
                                 "AG_PROVISION, AG_ADRART, AG_PFAND) VALUES (0, '<ohne>', 0, 0, 0, 0, 0, false, false)"));
        // Group 3 carries values that differ from the customer's, so copying its defaults can be
        // seen: price list 4 and 2.5 percent discount.
        db().exec(QStringLiteral("INSERT INTO ADRESSGRUPPEN (AG_NR, AG_BEZ, AG_PLISTE, AG_RAB, AG_ENTS, AG_VERG, "
                                 "AG_PROVISION, AG_ADRART, AG_PFAND) VALUES (3, 'Markt', 4, 2.5, 1, 0.5, 3, true, true)"));
        db().exec(QStringLiteral("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_A1, KH_I1, KH_I2, KH_C2, KH_I3, KH_C3) "
                                 "VALUES ('ZB', '1', 'sofort', 0, 0, 0, 0, 0)"));
        // Terms 2 fill all five fields of an address: 30 days net, 3 percent within 8 days and 2
        // percent within 14.
        db().exec(QStringLiteral("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_A1, KH_I1, KH_I2, KH_C2, KH_I3, KH_C3) "
                                 "VALUES ('ZB', '2', '30 Tage, 2 Stufen', 30, 8, 3, 14, 2)"));
        // Code lists and look-up tables of the further fields.
        for (const char* zeile : {"'TO', 'T1', ' ', 'Nord'", "'TO', 'T2', ' ', 'Süd'", "'EG', '1', 'AT', 'Österreich'",
                                  "'EG', '2', 'DE', 'Deutschland'", "'MA', '7', ' ', 'Meier'", "'MA', '8', ' ', 'Schulz'",
                                  "'VA', '1', ' ', 'Spedition'", "'ZA', '3', ' ', 'Lastschrift'"})
            db().exec(QStringLiteral("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_IND2, KH_A1) VALUES (%1)").arg(QString::fromUtf8(zeile)));
        db().exec(QStringLiteral("INSERT INTO STEUER (SS_NR, SS_BEZ) VALUES (1, 'voll')"));
        db().exec(QStringLiteral("INSERT INTO STEUER (SS_NR, SS_BEZ) VALUES (2, 'ermäßigt')"));
        db().exec(QStringLiteral("INSERT INTO WAEHRUNG (WA_NR, WA_BEZEICHNUNG) VALUES (1, 'Euro')"));
        db().exec(QStringLiteral("INSERT INTO WAEHRUNG (WA_NR, WA_BEZEICHNUNG) VALUES (2, 'Franken')"));
        db().exec(QStringLiteral("INSERT INTO USERTABLE (US_BEDNAME, US_NAME) VALUES ('ANNA', 'Anna Alt')"));
        db().exec(QStringLiteral("INSERT INTO USERTABLE (US_BEDNAME, US_NAME) VALUES ('BERT', 'Bert Berg')"));
        env = std::make_unique<kh::test::TestUmgebung>(db());
        stamm = std::make_unique<TDMSTAMM>(*env);
        prompts = std::make_unique<ScriptedPrompts>();
        // The error hook is shared by the whole process and the new one captures this fixture. The
        // old one is kept so that TearDown can put it back before the fixture is gone.
        previousError = kh::uiServices().reportError;
        kh::uiServices().reportError = [this](const QString& message, const QString&) { errors << message; };
    }
    void TearDown() override
    {
        // The window goes first: it works on the module and may still ask or report while closing,
        // so prompts, error hook and module have to be there until then.
        form.reset();
        kh::uiServices().reportError = previousError;
        prompts.reset();
        stamm.reset();
        DbEngineTest::TearDown();
    }
    void oeffnen(const AdressArt& art)
    {
        // The new window is built before the assignment destroys an old one. Tests that open a
        // second window therefore reset form first, so that two windows never work on the module
        // at once.
        form = std::make_unique<TFrm_Adressen>(art, *stamm);
        // Points the window at a directory below the test's temporary one, which is created here
        // and removed with it.
        form->DokumenteVerzeichnis = tmp.filePath(QStringLiteral("DOKUMENTE"));
        QDir().mkpath(form->DokumenteVerzeichnis);
        form->show();
        form->FormActivate();
        // Errors left over from an earlier window would fail here too, so a test that provokes
        // some has to clear the list before it opens the next window. The ASSERT ends only this
        // function, not the calling test.
        ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    }
    // Another user stores a customer under number meanwhile.
    void kundennummerAnderswoVergeben(int number)
    {
        // Its own connection, environment and module make the row come from outside, so the open
        // window's datasets don't learn of it.
        auto second = openSecondConnection();
        kh::test::TestUmgebung env2(*second);
        TDMSTAMM stamm2(env2);
        stamm2.TB_Kunden.Open();
        // The preset has to be set before Append, which then takes this number and draws none.
        stamm2.KundenNummerVorgabe = number;
        stamm2.TB_Kunden.Append();
        stamm2.TB_Kunden.FieldByName(QStringLiteral("KD_NAME1")).setValue(QStringLiteral("Andere"));
        stamm2.TB_Kunden.Post();
        stamm2.TB_Kunden.Close();
    }

    // Types a number as a clerk would and presses Enter. The old content is deleted on its own,
    // because an empty text types nothing and would leave it standing; nummer(QString()) thus
    // means Enter in an empty field. Answers to the question that may follow must be scripted
    // before the call.
    void nummer(const QString& text)
    {
        form->PC_Seiten->setCurrentIndex(1);
        QLineEdit* e = form->ED_Nummer;
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // A null result becomes 0, so a missing value can't be told from a stored zero.
    qint64 wert(const QString& sql) { return db().selectValue(sql).toLongLong(); }
    // feld() adds the prefix of the kind, so this gives KD_NUMMER or LI_NUMMER depending on the
    // window.
    qint64 aktuell() { return form->adressen().FieldByName(form->art().feld("NUMMER")).asInteger(); }

    QTemporaryDir tmp;
    // Its gezogen counter tells a test whether a number was drawn from the range.
    std::unique_ptr<kh::test::TestUmgebung> env;
    std::unique_ptr<TDMSTAMM> stamm;
    // Answers the questions from answers, or with defaultAnswer where a test sets that, and keeps
    // what was shown until the test clears it.
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<TFrm_Adressen> form;
    // Filled by the error hook. Most tests end by checking that it is empty.
    QStringList errors;
    std::function<void(const QString&, const QString&)> previousError;
};

TEST_P(AdressenFenster, NumberEditDrawsRefusesFindsAndTakesFreeNumbers)
{
    oeffnen(kundenArt());
    // Empty + Enter: the module's question and the drawn number.
    prompts->answers = {PromptYes};
    nummer(QString());
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("Neuen Kunden anlegen?")});
    // The range's last number was 10005, so the draw gives 10006.
    EXPECT_EQ(form->ED_Nummer->text(), QStringLiteral("10006"));
    form->adressen().Cancel();
    prompts->shown.clear();

    // Out of range: the message with the range, the edit back, nothing drawn.
    const int gezogen = env->gezogen;
    // Makes 10005 current, so that its number is what the edit must go back to after the refusal.
    form->adressen().Locate(QStringLiteral("KD_NUMMER"), 10005);
    nummer(QStringLiteral("123"));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("Nummer ungültig !\n\n10000 - 19999")});
    EXPECT_EQ(form->ED_Nummer->text(), QStringLiteral("10005"));
    // A refused entry must not use up a number or put the dataset into edit mode.
    EXPECT_EQ(env->gezogen, gezogen);
    EXPECT_FALSE(form->adressen().isEditing());

    // The edit takes digits only, five of them.
    form->ED_Nummer->clear();
    // The "a" is refused, then 1, 0, 0, 0 and 2 fill the five places, and the last 0 no longer
    // fits: 10002 remains.
    QTest::keyClicks(form->ED_Nummer, QStringLiteral("1a00020"));
    EXPECT_EQ(form->ED_Nummer->text(), QStringLiteral("10002"));

    // Existing: becomes current without a question.
    prompts->shown.clear();
    nummer(QStringLiteral("10002"));
    EXPECT_EQ(aktuell(), 10002);
    EXPECT_TRUE(prompts->shown.isEmpty());

    // Free: question kept, exactly that number, nothing drawn, LFD unchanged.
    const qint64 lfd = wert(QStringLiteral("SELECT LFD FROM NUMMERNNEU WHERE TYP = 'K'"));
    prompts->answers = {PromptYes};
    nummer(QStringLiteral("10500"));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("Neuen Kunden anlegen?")});
    ASSERT_EQ(form->adressen().State(), kh::db::DataSetState::Insert);
    // 10500 lies in the range and is unused, so after the question it is taken as typed, without a
    // draw.
    EXPECT_EQ(aktuell(), 10500);
    EXPECT_EQ(env->gezogen, gezogen);
    form->adressen().FieldByName(QStringLiteral("KD_NAME1")).setValue(QStringLiteral("Neu"));
    form->adressen().Post();
    EXPECT_EQ(wert(QStringLiteral("SELECT COUNT(*) FROM KUNDEN WHERE KD_NUMMER = 10500")), 1);
    EXPECT_EQ(wert(QStringLiteral("SELECT LFD FROM NUMMERNNEU WHERE TYP = 'K'")), lfd);

    // The preset is used up: the next new customer draws again.
    prompts->answers = {PromptYes};
    nummer(QString());
    // Were the preset still in force, this insert would get 10500 again.
    EXPECT_NE(aktuell(), 10500);
    form->adressen().Cancel();
}

TEST_P(AdressenFenster, FreeNumberTakenByAnotherUserMeanwhileStaysInEdit)
{
    oeffnen(kundenArt());
    // One standing answer covers each question of this test; the interest lies in the message that
    // Post brings.
    prompts->defaultAnswer = PromptYes;
    nummer(QStringLiteral("10600"));
    ASSERT_EQ(form->adressen().State(), kh::db::DataSetState::Insert);
    form->adressen().FieldByName(QStringLiteral("KD_NAME1")).setValue(QStringLiteral("Meins"));

    // 10600 was free when it was typed and is taken before this window posts, so only Post itself
    // can meet the duplicate.
    kundennummerAnderswoVergeben(10600);

    prompts->shown.clear();
    // Post must throw and keep the record open. The typed name stays in it, so the clerk can go
    // on, while the table keeps the other user's row.
    EXPECT_ANY_THROW(form->adressen().Post());
    EXPECT_TRUE(prompts->texts().contains(QStringLiteral("doppelte Kundennummer !"))) << prompts->texts().join(u'|').toStdString();
    EXPECT_EQ(form->adressen().State(), kh::db::DataSetState::Insert);
    EXPECT_EQ(form->adressen().FieldByName(QStringLiteral("KD_NAME1")).asString(), QStringLiteral("Meins"));
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT KD_NAME1 FROM KUNDEN WHERE KD_NUMMER = 10600")).toString().trimmed(),
              QStringLiteral("Andere"));
    // Drops the record that can't be stored, so the window isn't torn down with an open insert.
    form->adressen().Cancel();
}

TEST_P(AdressenFenster, CustomerFlagsTermsGroupsDeleteMailAndDocuments)
{
    oeffnen(kundenArt());
    auto& kd = form->adressen();
    ASSERT_TRUE(kd.Locate(QStringLiteral("KD_NUMMER"), 10005));
    // "0100000000": entry 2 only; clicking entry 1 stores "1100000000".
    EXPECT_EQ(form->CL_Button->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(form->CL_Button->item(1)->checkState(), Qt::Checked);
    // Ticking the entry is stored at once, without a Post by the test, as the following read from
    // the database shows.
    form->CL_Button->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT KD_BUTTON FROM KUNDEN WHERE KD_NUMMER = 10005")).toString(),
              QStringLiteral("1100000000"));

    // Payment terms with two discount steps: all five fields, saved at once.
    form->PC_Seiten->setCurrentIndex(1);
    // findData() looks for the key 2 of the terms and not for the position in the box.
    form->CB_Zahlungsbedingung->setCurrentIndex(form->CB_Zahlungsbedingung->findData(2));
    form->ZahlungsbedingungVerlassen();
    // The dataset was only browsing, so the customer window posts the terms itself. The supplier
    // window behaves differently and is tested further down.
    EXPECT_FALSE(kd.isEditing());
    // Read in the order of the terms: 30 days, then 8 days with 3 percent, then 14 days with 2
    // percent.
    kh::db::Rows r = db().select(QStringLiteral("SELECT KD_ZBTAGE, KD_ZBTAGE1, KD_ZBSK1, KD_ZBTAGE2, KD_ZBSK2 FROM KUNDEN WHERE KD_NUMMER = 10005"));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toInt(), 30);
    EXPECT_EQ(r.value(1).toInt(), 8);
    EXPECT_DOUBLE_EQ(r.value(2).toDouble(), 3.0);
    EXPECT_EQ(r.value(3).toInt(), 14);
    EXPECT_DOUBLE_EQ(r.value(4).toDouble(), 2.0);
    // Lets go of the rows read above before the window writes the same customer again.
    r = kh::db::Rows();

    // Group while browsing: no question; while editing: question, Yes copies and posts.
    prompts->shown.clear();
    form->CB_Adressgruppe->setCurrentIndex(form->CB_Adressgruppe->findData(3));
    form->AdressgruppeVerlassen();
    EXPECT_TRUE(prompts->shown.isEmpty());
    kd.Edit();
    // The field is set by hand while editing, which is the state in which leaving the group asks
    // about its defaults.
    kd.FieldByName(QStringLiteral("KD_ADRGR")).setValue(3);
    prompts->answers = {PromptYes};
    form->AdressgruppeVerlassen();
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("Sollen Standardwerte für die Adressgruppe übernommen werden ?")});
    EXPECT_FALSE(kd.isEditing());
    // Price list 4 and discount 2.5 come from group 3. The edit shows the same discount formatted
    // as "2,50 %".
    EXPECT_EQ(wert(QStringLiteral("SELECT KD_PREISLISTE FROM KUNDEN WHERE KD_NUMMER = 10005")), 4);
    EXPECT_DOUBLE_EQ(db().selectValue(QStringLiteral("SELECT KD_RABATT FROM KUNDEN WHERE KD_NUMMER = 10005")).toDouble(), 2.5);
    EXPECT_EQ(qobject_cast<QLineEdit*>(form->Felder.value(QStringLiteral("KD_RABATT")))->text(), QStringLiteral("2,50 %"));

    // A purchase document of that number refuses the delete.
    db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR) VALUES ('E', 'L', 1, 10005)"));
    prompts->shown.clear();
    prompts->defaultAnswer = PromptYes;
    form->PC_Seiten->setCurrentIndex(0);
    QTest::mouseClick(form->SB_Loeschen, Qt::LeftButton);
    // The refusal is the only text shown: the documents are looked for before the delete question,
    // so the standing "yes" never comes into play.
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("Löschen nicht möglich - Belegpositionen vorhanden !")});
    EXPECT_EQ(wert(QStringLiteral("SELECT COUNT(*) FROM KUNDEN WHERE KD_NUMMER = 10005")), 1);

    // No e-mail address: the message, no composer, no note.
    int composed = 0;
    // The composer hook lives outside the window and this one captures a local counter, so it is
    // set back to nullptr before the test goes on.
    mailComposer() = [&](const ReportMail& m) {
        ++composed;
        EXPECT_EQ(m.recipients, QStringList{QStringLiteral("abel@example.org")});
        EXPECT_EQ(m.subject, QStringLiteral("Mail an :"));
    };
    prompts->shown.clear();
    form->NeueEMailClick();
    // 10005 has no address, so the message appears and the composer isn't called. After moving to
    // 10002 it is called once with that customer's address.
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("keine E-Mailadresse vorhanden")});
    EXPECT_EQ(composed, 0);
    kd.Locate(QStringLiteral("KD_NUMMER"), 10002);
    form->NeueEMailClick();
    EXPECT_EQ(composed, 1);
    mailComposer() = nullptr;

    // A document note naming "../x" is not opened; a plain name is.
    QStringList gestartet;
    // Records the path where the window would otherwise start a program.
    form->DokumentStarten = [&](const QString& p) { gestartet << p; };
    {
        QFile f(QDir(form->DokumenteVerzeichnis).filePath(QStringLiteral("brief.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    for (const char* betreff : {"../x", "brief.txt"}) {
        form->NeueNotiz(QStringLiteral("D"));
        form->notizen().FieldByName(QStringLiteral("NO_BETREFF")).setValue(QString::fromLatin1(betreff));
        form->notizen().Post();
        form->DokumentOeffnenClick();
    }
    EXPECT_EQ(gestartet, QStringList{QDir(form->DokumenteVerzeichnis).filePath(QStringLiteral("brief.txt"))});
    // Both notes are in the table: the name "../x" stops only the opening, not the storing.
    EXPECT_EQ(wert(QStringLiteral("SELECT COUNT(*) FROM NOTIZEN WHERE NO_REFERENZ = 10002 AND NO_ART = 'D'")), 2);

    // A file from elsewhere, declined: the subject stays.
    form->NeueNotiz(QStringLiteral("D"));
    form->notizen().FieldByName(QStringLiteral("NO_BETREFF")).setValue(QStringLiteral("vorher"));
    const QString fremd = tmp.filePath(QStringLiteral("fremd.txt"));
    {
        QFile f(fremd);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Answers the file dialog with a file outside the document directory, which makes the window
    // ask before it copies.
    form->DateiWaehlen = [&](const QString&, const QString&) { return fremd; };
    prompts->answers = {PromptNo};
    form->DokumentWaehlenClick();
    // On "no" nothing is taken over. On "yes" the file is copied into the document directory and
    // the subject becomes its bare name.
    EXPECT_EQ(form->notizen().FieldByName(QStringLiteral("NO_BETREFF")).asString(), QStringLiteral("vorher"));
    prompts->answers = {PromptYes};
    form->DokumentWaehlenClick();
    EXPECT_EQ(form->notizen().FieldByName(QStringLiteral("NO_BETREFF")).asString(), QStringLiteral("fremd.txt"));
    EXPECT_TRUE(QFile::exists(QDir(form->DokumenteVerzeichnis).filePath(QStringLiteral("fremd.txt"))));
    // The note was never posted, so it is dropped and the window can close without asking.
    form->notizen().Cancel();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(AdressenFenster, FindFieldPicksItsColumnByTheFirstCharacterAndMovesByKeys)
{
    oeffnen(kundenArt());
    // Lower-case "ab" finds ABEL and "Mue" finds MUELLER, so the search ignores upper and lower
    // case.
    QTest::keyClicks(form->ED_Suche, QStringLiteral("ab"));
    EXPECT_EQ(form->LB_Suche->text(), QStringLiteral("Suchen nach Bezeichnung"));
    EXPECT_EQ(aktuell(), 10002);
    form->ED_Suche->clear();
    QTest::keyClicks(form->ED_Suche, QStringLiteral("Mue"));
    EXPECT_EQ(aktuell(), 10005);
    // The field now reads "Muex", which no search name begins with.
    QTest::keyClicks(form->ED_Suche, QStringLiteral("x")); // no match leaves the row
    EXPECT_EQ(aktuell(), 10005);
    form->ED_Suche->clear();
    QTest::keyClicks(form->ED_Suche, QStringLiteral("1000"));
    EXPECT_EQ(form->LB_Suche->text(), QStringLiteral("Suchen nach Nummer"));
    // Both numbers begin with 1000; the lower one becomes current.
    EXPECT_EQ(aktuell(), 10002);
    // In the search field End and Home move through the addresses, to the last and first row, and
    // not the caret.
    QTest::keyClick(form->ED_Suche, Qt::Key_End);
    EXPECT_EQ(aktuell(), 10005);
    QTest::keyClick(form->ED_Suche, Qt::Key_Home);
    EXPECT_EQ(aktuell(), 10002);
    // The grid below marks the row the keys and the typing went to.
    QTest::keyClick(form->ED_Suche, Qt::Key_Down);
    EXPECT_EQ(aktuell(), 10005);
    ASSERT_TRUE(form->GR_Suche->currentIndex().isValid());
    // The grid's marked row must be the dataset's row, both after a key and after typing.
    EXPECT_EQ(form->GR_Suche->currentIndex().row(), form->adressen().currentRow());
    EXPECT_TRUE(form->GR_Suche->selectionModel()->isSelected(form->GR_Suche->currentIndex()));
    form->ED_Suche->clear();
    QTest::keyClicks(form->ED_Suche, QStringLiteral("ab"));
    EXPECT_EQ(aktuell(), 10002);
    EXPECT_EQ(form->GR_Suche->currentIndex().row(), form->adressen().currentRow());
    QTest::keyClick(form->ED_Suche, Qt::Key_Return);
    EXPECT_EQ(form->PC_Seiten->currentIndex(), 1);

    // The number edit takes the focus with its number selected: the next
    // number is typed straight over it, also after Enter.
    form->activateWindow();
    // An inactive window has no focus widget, so the focus checks below would fail for the wrong
    // reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->PC_Seiten->setCurrentIndex(0);
    QTest::keyClick(form->ED_Suche, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), form->ED_Nummer);
    // No clearing before it: the digits replace the old number only because the whole text is
    // selected when the edit gets the focus.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("10005"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(aktuell(), 10005);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("10002"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(aktuell(), 10002);
    EXPECT_TRUE(prompts->shown.isEmpty());

    // Keys that type nothing keep their work there: Home and End move the
    // caret, Shift+Tab leaves the edit backwards.
    QLineEdit* nr = form->ED_Nummer;
    QTest::keyClick(nr, Qt::Key_Home);
    EXPECT_EQ(nr->cursorPosition(), 0);
    QTest::keyClick(nr, Qt::Key_End);
    // Position 5 is the end of the five-digit number.
    EXPECT_EQ(nr->cursorPosition(), 5);
    QTest::keyClick(nr, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), nr);
}

TEST_P(AdressenFenster, DepositColumnsOpenByTitleClick)
{
    oeffnen(kundenArt());
    auto* m = form->PfandModell;
    int spalte = -1;
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == u"VK-Menge")
            spalte = c;
    // Proves only that the column is on show; the clicks below go by field name.
    ASSERT_GE(spalte, 0);
    EXPECT_FALSE(form->pfandSpalteEditierbar(QStringLiteral("AA_VKMENGE")));
    form->PfandTitelClick(QStringLiteral("AA_VKMENGE"));
    // Each title click turns the editing of the column over: on with the first, off with the
    // second.
    EXPECT_TRUE(form->pfandSpalteEditierbar(QStringLiteral("AA_VKMENGE")));
    form->PfandTitelClick(QStringLiteral("AA_VKMENGE"));
    EXPECT_FALSE(form->pfandSpalteEditierbar(QStringLiteral("AA_VKMENGE")));
    form->PfandTitelClick(QStringLiteral("AA_LMENGE")); // not one of the two
    EXPECT_FALSE(form->pfandSpalteEditierbar(QStringLiteral("AA_LMENGE")));
}

// The article pages list their columns in the clerk's order; every value comes
// from the fixture row of its own column (a swapped column shows the wrong value).
TEST_P(AdressenFenster, ArticleGridsShowTheirColumnsInOrderWithTheRowsValues)
{
    db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG) VALUES ('A1', 'Elstar Äpfel')"));
    // One row for each kind. Within a row the values shown on its page all differ, so two swapped
    // columns can't pass unnoticed.
    db().exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_ARTIKEL, AA_ADPREIS, AA_PREIS, "
                             "AA_LDATUM, AA_LMENGE, AA_LPREIS, AA_VKMENGE, AA_VKWERT, AA_RABATT, AA_ENTSORGUNG, "
                             "AA_VERGUETUNG, AA_PROVISION, AA_EKMENGE, AA_EKWERT) VALUES "
                             "('K', 'A', 10002, 'A1', 'KD-77', 1.75, 1.5, '2024-05-03', 12, 1.45, 300, 450.5, 0, 0, 0, 0, 0, 0), "
                             "('L', 'A', 70001, 'A1', 'X', 0, 0.95, '2024-06-07', 40, 0.9, 0, 0, 2.5, 1.25, 0.5, 3, 800, 760)"));
    struct Zelle { const char* titel; QVariant wert; };
    const QDate mai(2024, 5, 3), juni(2024, 6, 7);
    // Keeps the kind by reference. That holds because kundenArt() and lieferantenArt() return
    // lasting objects, whose addresses another test takes as well.
    struct Fall { const AdressArt& art; int seite; QList<Zelle> zellen; };
    const QList<Fall> faelle{
        {kundenArt(), 3,
         {{"Artikel", "A1"}, {"Bezeichnung", "Elstar Äpfel"}, {"Kd-Artikelnr.", "KD-77"}, {"Kd.-VK-Preis", 1.75},
          {"Preis", 1.5}, {"l.-Datum", mai}, {"l.-Menge", 12.0}, {"l.-Preis", 1.45}, {"VK-Menge", 300.0}, {"VK-Wert", 450.5}}},
        {lieferantenArt(), 2,
         {{"Artikelnummer", "A1"}, {"Bezeichnung", "Elstar Äpfel"}, {"Preis", 0.95}, {"Rab%", 2.5}, {"Ents%", 1.25},
          {"RV%", 0.5}, {"Prov%", 3.0}, {"L. Menge", 40.0}, {"L. Preis", 0.9}, {"L. Datum", juni}, {"EK-Menge", 800.0},
          {"EK-Wert", 760.0}}}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.art.caption.toStdString());
        // Ends the first window before oeffnen() builds the next one.
        form.reset();
        oeffnen(f.art);
        // There are two customers but only one supplier, which is current right after opening.
        if (!f.art.lieferant) {
            ASSERT_TRUE(form->adressen().Locate(QStringLiteral("KD_NUMMER"), 10002));
        }
        form->PC_Seiten->setCurrentIndex(f.seite);
        EXPECT_EQ(form->PC_Seiten->tabText(f.seite), f.art.seiten.at(f.seite));
        QAbstractItemModel* m = form->GR_Artikel->model();
        ASSERT_EQ(m->rowCount(), 1);
        QStringList titel, erwartet;
        for (int c = 0; c < m->columnCount(); ++c)
            titel << m->headerData(c, Qt::Horizontal).toString();
        for (const Zelle& z : f.zellen)
            erwartet << QString::fromUtf8(z.titel);
        // Has to be fatal: the loop below pairs values with columns by position, which means
        // nothing if the titles don't agree.
        ASSERT_EQ(titel, erwartet);
        for (int c = 0; c < f.zellen.size(); ++c) {
            const QVariant ist = m->data(m->index(0, c), Qt::EditRole);
            const QVariant& soll = f.zellen[c].wert;
            // The engines may deliver a value in different types, so it is converted to the
            // expected value's type first; text is trimmed as well, since fixed-length columns pad
            // it.
            if (soll.typeId() == QMetaType::Double)
                EXPECT_DOUBLE_EQ(ist.toDouble(), soll.toDouble()) << f.zellen[c].titel;
            else if (soll.typeId() == QMetaType::QDate)
                EXPECT_EQ(ist.toDate(), soll.toDate()) << f.zellen[c].titel;
            else
                EXPECT_EQ(ist.toString().trimmed(), soll.toString()) << f.zellen[c].titel;
        }
        EXPECT_FALSE(m->flags(m->index(0, 2)) & Qt::ItemIsEditable);
    }
}

TEST_P(AdressenFenster, TopPanelShowsTheCurrentAddressAndFollowsMoves)
{
    // The "&" has to come through to the label as it stands.
    db().exec(QStringLiteral("UPDATE KUNDEN SET KD_NAME2 = 'Obst & Gemüse', KD_STRASSE = 'Am Markt 1', KD_ORT = 'Celle' "
                             "WHERE KD_NUMMER = 10002"));
    db().exec(QStringLiteral("UPDATE KUNDEN SET KD_NAME2 = 'Großhandel', KD_STRASSE = 'Hafenweg 9', KD_ORT = 'Uelzen' "
                             "WHERE KD_NUMMER = 10005"));
    oeffnen(kundenArt());
    // A field without a label gives "<fehlt>", so the comparison names the gap where a null
    // pointer would end the run.
    auto panel = [&] {
        QStringList t;
        for (const char* f : {"KD_NUMMER", "KD_NAME1", "KD_NAME2", "KD_STRASSE", "KD_ORT"}) {
            QLabel* l = form->KopfFelder.value(QLatin1String(f));
            t << (l ? l->text().trimmed() : QStringLiteral("<fehlt>"));
        }
        return t;
    };
    // 10002 is the first row after opening, though it was inserted second.
    EXPECT_EQ(panel(), (QStringList{"10002", "Abel", "Obst & Gemüse", "Am Markt 1", "Celle"}));
    form->adressen().Next();
    EXPECT_EQ(panel(), (QStringList{"10005", "Müller", "Großhandel", "Hafenweg 9", "Uelzen"}));
    // Moving through the find grid as the clerk does.
    QTest::keyClick(form->ED_Suche, Qt::Key_Home);
    EXPECT_EQ(panel().first(), QStringLiteral("10002"));
    // The panel is a display: it takes no focus and no input.
    for (QLabel* l : form->KopfFelder)
        EXPECT_EQ(l->focusPolicy(), Qt::NoFocus);
}

TEST_P(AdressenFenster, ClosingWithATypedNameAsksAndPipelineAnswersToTheKind)
{
    // Has to be there before the window opens, which names the pipeline after its kind and gives
    // the old name back on closing.
    TDMGLOBAL global;
    oeffnen(kundenArt());
    EXPECT_EQ(global.BDEPGlobal.userName(), QStringLiteral("Kunden"));
    form->PC_Seiten->setCurrentIndex(1);
    ASSERT_TRUE(form->adressen().Locate(QStringLiteral("KD_NUMMER"), 10002));
    prompts->shown.clear();
    auto* name = qobject_cast<QLineEdit*>(form->Felder.value(QStringLiteral("KD_NAME1")));
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Abel & Sohn"));
    // Typing alone must put the dataset into edit mode; otherwise closing would have nothing to
    // ask about.
    EXPECT_TRUE(form->adressen().isEditing());
    prompts->answers = {PromptYes};
    form->close();
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("Änderungen speichern ?")});
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT KD_NAME1 FROM KUNDEN WHERE KD_NUMMER = 10002")).toString().trimmed(),
              QStringLiteral("Abel & Sohn"));
    EXPECT_EQ(global.BDEPGlobal.userName(), QStringLiteral("BDEPDaten"));
    // Closing the window also closes the module's customer table.
    EXPECT_FALSE(stamm->TB_Kunden.Active());
}

TEST_P(AdressenFenster, SupplierTermsStayUnsavedNoGroupDefaultsAndButtonTakesZerosAndOnes)
{
    TDMGLOBAL global;
    oeffnen(lieferantenArt());
    EXPECT_EQ(global.BDEPGlobal.userName(), QStringLiteral("Lieferanten"));
    EXPECT_EQ(form->PC_Seiten->tabText(2), QStringLiteral("Lieferantenartikel"));
    auto& li = form->adressen();
    form->PC_Seiten->setCurrentIndex(1);
    form->CB_Zahlungsbedingung->setCurrentIndex(form->CB_Zahlungsbedingung->findData(2));
    form->ZahlungsbedingungVerlassen();
    // Unlike for customers, the terms only go into the record, which stays open. The table still
    // has no value, read as 0, until someone posts.
    EXPECT_TRUE(li.isEditing());
    EXPECT_EQ(li.FieldByName(QStringLiteral("LI_ZBTAGE2")).asInteger(), 14);
    EXPECT_EQ(wert(QStringLiteral("SELECT COALESCE(LI_ZBTAGE, 0) FROM LIEFER WHERE LI_NUMMER = 70001")), 0);

    prompts->shown.clear();
    form->AdressgruppeVerlassen();
    // The record is being edited here, the state in which the customer window asks about the
    // group's defaults. For suppliers there is no such question.
    EXPECT_TRUE(prompts->shown.isEmpty());
    li.Cancel();

    form->ED_LiButton->setFocus();
    form->ED_LiButton->selectAll();
    QTest::keyClicks(form->ED_LiButton, QStringLiteral("10201x1111111"));
    // The 2 and the x are refused, which leaves 1001 and seven ones. After ten characters the edit
    // is full, so the last one is dropped.
    EXPECT_EQ(form->ED_LiButton->text(), QStringLiteral("1001111111"));
    li.Cancel();

    // The telephone of a contact.
    stamm->TB_AnspLiefer.Append();
    stamm->TB_AnspLiefer.FieldByName(QStringLiteral("AP_ADRNR")).setValue(70001);
    stamm->TB_AnspLiefer.FieldByName(QStringLiteral("AP_NAME")).setValue(QStringLiteral("Zentrale"));
    // Only this number is filled in, so the second call, for AP_TELEFON, gets the message about a
    // missing number.
    stamm->TB_AnspLiefer.FieldByName(QStringLiteral("AP_FUNK")).setValue(QStringLiteral("0170"));
    stamm->TB_AnspLiefer.Post();
    prompts->shown.clear();
    form->TelefonClick(QStringLiteral("AP_FUNK"));
    form->TelefonClick(QStringLiteral("AP_TELEFON"));
    EXPECT_EQ(prompts->texts(), (QStringList{QStringLiteral("Falls Telefonmodul installiert ist:\nWähle Nummer: 0170"),
                                             QStringLiteral("Keine Rufnummer angegeben")}));
}


TEST_P(AdressenFenster, PrintingTakesThePagesDataAndCaption)
{
    oeffnen(kundenArt());
    QStringList gedruckt;
    // Takes the place of the print dialog and notes mask and caption. For the turnover page it
    // throws after noting them, so the list is complete and the window has to turn the exception
    // into its own message.
    form->DruckDialog = [&](report::DataSource* data, const QString& mask, const QString& caption) {
        ASSERT_NE(data, nullptr);
        gedruckt << mask + u' ' + caption;
        if (caption == u"Kundenumsatz")
            throw std::runtime_error("kaputt");
    };
    // Four pages with four different captions, while the template mask is the same for all of
    // them.
    for (int seite : {0, 1, 2, 5}) {
        form->PC_Seiten->setCurrentIndex(seite);
        QTest::mouseClick(form->SB_Drucken, Qt::LeftButton);
    }
    EXPECT_EQ(gedruckt, (QStringList{"KDPB*.rtm Kundenliste", "KDPB*.rtm Kundenblatt", "KDPB*.rtm KundenPfand",
                                     "KDPB*.rtm Kundenumsatz"}));
    EXPECT_TRUE(prompts->texts().contains(QStringLiteral("konnte Report nicht laden !")));
}

} // namespace

TEST(AddressRules, WebPagesOpenHttpOnly)
{
    struct Fall { const char* eingabe; const char* url; };
    for (const Fall& f : {Fall{"www.example.org", "http://www.example.org"}, Fall{" https://bank.de/suche?x=1 ", "https://bank.de/suche?x=1"},
                          Fall{"HTTP://A.DE", "http://a.de"}, Fall{"file:///etc/passwd", ""}, Fall{"javascript:alert(1)", ""},
                          Fall{"ftp://example.org", ""}, Fall{"/usr/bin/xterm", ""}, Fall{"", ""}})
        EXPECT_EQ(webSeite(QString::fromLatin1(f.eingabe)), QString::fromLatin1(f.url)) << f.eingabe;
}

TEST_P(AdressenFenster, FurtherCustomerFieldsShowTheRecordAndChoicesStoreTheirKeys)
{
    // Stored before the window opens, so the fields must show what the record holds and not what
    // was typed in.
    db().exec(QStringLiteral("UPDATE KUNDEN SET KD_TOUR = 'T2', KD_LAENDERSCHLUESSEL = 'AT', KD_SS = 2, KD_SSPFAND = 1, "
                             "KD_WAEHRUNG = 1, KD_MITARBEITER = 7, KD_PREISLISTE = 99, KD_BESTEUERUNG = 3, "
                             "KD_SAMMELRECHNUNG = 2, KD_IBAN = 'DE02', KD_INFO = 'nur vormittags', KD_INFOOK = ?, "
                             "KD_MAHNLAST = ? WHERE KD_NUMMER = 10005"),
              QVariantList{true, QDate(2024, 3, 1)});
    oeffnen(kundenArt());
    // Reaches the record through the number edit, which also brings the data page to the front.
    nummer(QStringLiteral("10005"));
    ASSERT_EQ(aktuell(), 10005);
    // Gives null if the field is missing or isn't a combo box; the loop below asserts on that
    // before using it.
    const auto box = [this](const char* feld) { return qobject_cast<QComboBox*>(form->Felder.value(QLatin1String(feld))); };
    struct Anzeige { const char* feld; const char* text; };
    for (const Anzeige& a : {Anzeige{"KD_TOUR", "Süd"}, Anzeige{"KD_LAENDERSCHLUESSEL", "Österreich"}, Anzeige{"KD_SS", "2  ermäßigt"},
                             Anzeige{"KD_SSPFAND", "1  voll"}, Anzeige{"KD_WAEHRUNG", "Euro"}, Anzeige{"KD_MITARBEITER", "Meier"},
                             Anzeige{"KD_PREISLISTE", "ohne Preisliste"}, Anzeige{"KD_BESTEUERUNG", "3-EG-Auslandsteuer"},
                             Anzeige{"KD_SAMMELRECHNUNG", "Wöchentlich"}})
    {
        ASSERT_TRUE(box(a.feld)) << a.feld;
        // The texts come from the code lists and tables of SetUp: key T2 shows "Süd", tax key 2
        // shows number and name.
        EXPECT_EQ(box(a.feld)->currentText(), QString::fromUtf8(a.text)) << a.feld;
    }
    EXPECT_EQ(qobject_cast<QLineEdit*>(form->Felder.value(QStringLiteral("KD_IBAN")))->text(), QStringLiteral("DE02"));
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(form->Felder.value(QStringLiteral("KD_INFO")))->toPlainText(), QStringLiteral("nur vormittags"));
    EXPECT_TRUE(qobject_cast<QCheckBox*>(form->Felder.value(QStringLiteral("KD_INFOOK")))->isChecked());
    EXPECT_EQ(qobject_cast<QDateEdit*>(form->Felder.value(QStringLiteral("KD_MAHNLAST")))->date(), QDate(2024, 3, 1));

    // Space opens a choice's list; the choice by keys stores the key, not the text.
    QComboBox* tour = box("KD_TOUR");
    QTest::keyClick(tour, Qt::Key_Space);
    EXPECT_TRUE(tour->view()->isVisible());
    // Closes the list again, so that the next key goes to the box itself.
    tour->hidePopup();
    // From "Süd" one up to "Nord", which must store T1.
    QTest::keyClick(tour, Qt::Key_Up);
    // From "Meier" (7) one down to "Schulz" (8).
    QTest::keyClick(box("KD_MITARBEITER"), Qt::Key_Down);
    QTest::keyClick(box("KD_LAENDERSCHLUESSEL"), Qt::Key_Up); // ordered by name: Deutschland first
    QTest::keyClick(box("KD_SS"), Qt::Key_Up);
    // Home goes to the first entry, which stores 0 as the read below shows.
    QTest::keyClick(box("KD_PREISLISTE"), Qt::Key_Home);
    auto* iban = qobject_cast<QLineEdit*>(form->Felder.value(QStringLiteral("KD_IBAN")));
    iban->selectAll();
    QTest::keyClicks(iban, QStringLiteral("AT61"));
    auto* info = qobject_cast<QPlainTextEdit*>(form->Felder.value(QStringLiteral("KD_INFO")));
    info->selectAll();
    QTest::keyClicks(info, QStringLiteral("Tor 3"));
    // No Edit() was called: the key choices and the typing have to open the record on their own.
    ASSERT_TRUE(form->adressen().isEditing());
    form->adressen().Post();
    kh::db::Rows r = db().select(QStringLiteral("SELECT KD_TOUR, KD_MITARBEITER, KD_LAENDERSCHLUESSEL, KD_SS, KD_PREISLISTE, "
                                                "KD_IBAN, KD_INFO FROM KUNDEN WHERE KD_NUMMER = 10005"));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toString().trimmed(), QStringLiteral("T1"));
    EXPECT_EQ(r.value(1).toInt(), 8);
    EXPECT_EQ(r.value(2).toString().trimmed(), QStringLiteral("DE"));
    EXPECT_EQ(r.value(3).toInt(), 1);
    EXPECT_EQ(r.value(4).toInt(), 0);
    EXPECT_EQ(r.value(5).toString().trimmed(), QStringLiteral("AT61"));
    EXPECT_EQ(r.value(6).toString(), QStringLiteral("Tor 3"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(AdressenFenster, NoteDatesTextAndResponsibleUserAreStored)
{
    oeffnen(kundenArt());
    ASSERT_TRUE(form->adressen().Locate(QStringLiteral("KD_NUMMER"), 10005));
    form->NeueNotiz(QStringLiteral("T"));
    QTest::keyClicks(form->ED_Betreff, QStringLiteral("Besuch"));
    auto* termin = qobject_cast<QDateEdit*>(form->NotizFelder.value(QStringLiteral("NO_TERMINDAT")));
    ASSERT_TRUE(termin);
    termin->setDate(QDate(2025, 6, 2));
    QTest::keyClicks(form->NotizFelder.value(QStringLiteral("NO_TEXT")), QStringLiteral("Kisten 40"));
    // Clicks near the left edge, where the check mark is, because the middle of the widget may lie
    // beyond box and label.
    QTest::mouseClick(form->NotizFelder.value(QStringLiteral("NO_ERLEDIGT")), Qt::LeftButton, {}, QPoint(4, 4));
    // The list shows full names and stores the user name.
    auto* user = qobject_cast<QComboBox*>(form->NotizFelder.value(QStringLiteral("NO_USERID")));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->itemText(1), QStringLiteral("Bert Berg"));
    QTest::keyClick(user, Qt::Key_Space);
    EXPECT_TRUE(user->view()->isVisible());
    user->hidePopup();
    // End picks the last user, so BERT is stored although the list shows "Bert Berg".
    QTest::keyClick(user, Qt::Key_End);
    // The user shown here is the one signed in, apart from the responsible user chosen in the box.
    EXPECT_EQ(qobject_cast<QLabel*>(form->NotizFelder.value(QStringLiteral("NO_USER")))->text(), env->benutzerName());
    form->notizen().Post();
    kh::db::Rows r = db().select(QStringLiteral("SELECT NO_BETREFF, NO_TERMINDAT, NO_TEXT, NO_ERLEDIGT, NO_USERID FROM NOTIZEN "
                                                "WHERE NO_REFERENZ = 10005"));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toString().trimmed(), QStringLiteral("Besuch"));
    EXPECT_EQ(r.value(1).toDate(), QDate(2025, 6, 2));
    EXPECT_EQ(r.value(2).toString(), QStringLiteral("Kisten 40"));
    EXPECT_TRUE(r.value(3).toBool());
    EXPECT_EQ(r.value(4).toString().trimmed(), QStringLiteral("BERT"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(AdressenFenster, SupplierChoicesFocusColoursAndReferenceLinks)
{
    // The keys B and 2 are the second entries of their lists, so one step up must store N and 1.
    db().exec(QStringLiteral("UPDATE LIEFER SET LI_STEUERART = 'B', LI_WAEHRUNG = 2 WHERE LI_NUMMER = 70001"));
    oeffnen(lieferantenArt());
    ASSERT_TRUE(form->adressen().Locate(QStringLiteral("LI_NUMMER"), 70001));
    auto* art = qobject_cast<QComboBox*>(form->Felder.value(QStringLiteral("LI_STEUERART")));
    auto* waehrung = qobject_cast<QComboBox*>(form->Felder.value(QStringLiteral("LI_WAEHRUNG")));
    ASSERT_TRUE(art && waehrung);
    EXPECT_EQ(art->currentText(), QStringLiteral("Brutto"));
    EXPECT_EQ(waehrung->currentText(), QStringLiteral("Franken"));
    EXPECT_FALSE(form->Felder.contains(QStringLiteral("LI_TOUR"))); // suppliers have no tour
    QTest::keyClick(art, Qt::Key_Up);
    QTest::keyClick(waehrung, Qt::Key_Up);
    form->adressen().Post();
    kh::db::Rows r = db().select(QStringLiteral("SELECT LI_STEUERART, LI_WAEHRUNG FROM LIEFER WHERE LI_NUMMER = 70001"));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toString().trimmed(), QStringLiteral("N"));
    EXPECT_EQ(r.value(1).toInt(), 1);

    // Entering a field colours it yellow, leaving gives the window colour back.
    form->PC_Seiten->setCurrentIndex(1);
    form->activateWindow();
    // Focus events reach a widget only in the active window, and the colours depend on them.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QWidget* name = form->Felder.value(QStringLiteral("LI_NAME1"));
    name->setFocus();
    EXPECT_EQ(name->palette().color(QPalette::Base), QColor(255, 255, 0));
    form->Felder.value(QStringLiteral("LI_NAME2"))->setFocus();
    // The yellow must move with the focus: the field left behind loses it and the next one gets
    // it.
    EXPECT_NE(name->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_EQ(form->Felder.value(QStringLiteral("LI_NAME2"))->palette().color(QPalette::Base), QColor(255, 255, 0));

    // The reference pages come from [LINKS]; only a web page opens.
    QFile ini(tmp.filePath(QStringLiteral("KISTENHOF.INI")));
    // One entry with an address that isn't a web page, one left empty and one usable.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[LINKS]\nPLZ=file:///etc/passwd\nBANK=\nSWIFT=https://swift.example/suche\n");
    ini.close();
    form->LinkAdresse = [this](int kind) { return linkAddress(tmp.filePath(QStringLiteral("KISTENHOF.INI")), kind); };
    QStringList geoeffnet;
    form->UrlOeffnen = [&](const QString& url) { geoeffnet << url; };
    for (QPushButton* b : form->SB_Link)
        ASSERT_TRUE(b);
    prompts->shown.clear();
    QTest::mouseClick(form->SB_Link[3], Qt::LeftButton);
    // Button 3 reads the PLZ entry, a file address, so the message comes and nothing is opened.
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("Fehler beim Aufrufen der Seite !")});
    EXPECT_TRUE(geoeffnet.isEmpty());
    QTest::mouseClick(form->SB_Link[1], Qt::LeftButton);
    // This button finds no address of its own in the file and falls back on the built-in one. That
    // is the default of kind 3, so the index of a button and the number of its kind are not the
    // same.
    QTest::mouseClick(form->SB_Link[2], Qt::LeftButton);
    ASSERT_EQ(geoeffnet.size(), 2);
    EXPECT_EQ(geoeffnet.at(0), QStringLiteral("https://swift.example/suche"));
    EXPECT_EQ(geoeffnet.at(1), QUrl::fromUserInput(defaultLinkAddress(3)).toString());
}

TEST_P(AdressenFenster, BothProgramSwitchesStandInFullWithoutScrolling)
{
    oeffnen(kundenArt());
    form->PC_Seiten->setCurrentIndex(1);
    QListWidget* l = form->CL_Button;
    // Gives the layout time to settle before sizes are measured.
    QTest::qWait(20);
    // The list is measured in the window's font: no scroll bar hides the second switch.
    EXPECT_EQ(l->verticalScrollBar()->maximum(), 0);
    // Without a scroll range the second entry could still be cut off, so its lower edge is
    // compared with the visible height too.
    EXPECT_LE(l->visualItemRect(l->item(1)).bottom(), l->viewport()->height());
}

TEST_P(AdressenFenster, FieldsWithAReferenceButtonShowTheirWholeValue)
{
    // Postal code, bank code, SWIFT code and VAT id beside their "?" button.
    struct Fall { const char* feld; const char* wert; };
    // Goes through both kinds by address; feld() turns a name such as PLZ into the column of the
    // kind at hand.
    for (const AdressArt* art : {&kundenArt(), &lieferantenArt()}) {
        oeffnen(*art);
        form->PC_Seiten->setCurrentIndex(1);
        for (const Fall& f : {Fall{"PLZ", "20457"}, Fall{"BLZ", "20050550"}, Fall{"SWIFT", "HASPDEHHXXX"},
                              Fall{"EG_UST_ID", "DE123456789"}})
        {
            auto* e = qobject_cast<QLineEdit*>(form->Felder.value(art->feld(f.feld)));
            ASSERT_TRUE(e) << f.feld;
            // Brings the page that holds the field to the front, because a hidden page may not
            // have been laid out yet and its widths would mean nothing. A field outside these
            // pages leaves the first one showing.
            form->PC_Zusatz->setCurrentWidget(form->PC_Zusatz->widget(0));
            for (int i = 0; i < form->PC_Zusatz->count(); ++i)
                if (form->PC_Zusatz->widget(i)->isAncestorOf(e))
                    form->PC_Zusatz->setCurrentIndex(i);
            QTest::qWait(10);
            const QString wert = QString::fromLatin1(f.wert);
            // Measured in the field's own font, with 8 pixels to spare beside the text.
            EXPECT_GE(e->contentsRect().width(), e->fontMetrics().horizontalAdvance(wert) + 8)
                << art->tabelle.toStdString() << " " << f.feld << " " << e->width();
        }
        // The next pass opens the other kind and must not meet a window still working on the
        // module.
        form.reset();
    }
}

TEST_P(AdressenFenster, SupplierNavigatorSavesInsertsAndDeletesOnlyThroughTheCheck)
{
    db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR) VALUES ('E', 'L', 1, 70001)"));
    oeffnen(lieferantenArt());
    DBNavigator* nav = form->NAV_Adressen;
    ASSERT_TRUE(nav);
    const DBNavigator::Buttons alle = DBNavigator::Moving | DBNavigator::Insert | DBNavigator::Delete
                                      | DBNavigator::Post | DBNavigator::Cancel;
    EXPECT_EQ(nav->visibleButtons(), alle);
    form->PC_Seiten->setCurrentIndex(2);
    // On the article page the navigator offers no delete, so the button can't be taken for
    // deleting an article row. Back on the data page it returns.
    EXPECT_EQ(nav->visibleButtons(), alle & ~DBNavigator::Buttons(DBNavigator::Delete));
    form->PC_Seiten->setCurrentIndex(1);
    EXPECT_EQ(nav->visibleButtons(), alle);

    // Post saves what was typed.
    ASSERT_TRUE(form->adressen().Locate(QStringLiteral("LI_NUMMER"), 70001));
    auto* ort = qobject_cast<QLineEdit*>(form->Felder.value(QStringLiteral("LI_ORT")));
    QTest::keyClicks(ort, QStringLiteral("Jork"));
    // Typing opened the record; the navigator's Post stores it without a question.
    nav->click(DBNavigator::Post);
    EXPECT_FALSE(form->adressen().isEditing());
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT LI_ORT FROM LIEFER WHERE LI_NUMMER = 70001")).toString().trimmed(),
              QStringLiteral("Jork"));

    // Delete: a supplier with documents stays, with the message and no question.
    prompts->shown.clear();
    nav->click(DBNavigator::Delete);
    // The delete goes through the same check as the delete button: documents exist, so there is a
    // refusal and no question.
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("Löschen nicht möglich - Belegpositionen vorhanden !")});
    EXPECT_EQ(wert(QStringLiteral("SELECT COUNT(*) FROM LIEFER WHERE LI_NUMMER = 70001")), 1);

    // Insert asks the module's question; the new supplier goes after its question too.
    prompts->shown.clear();
    prompts->answers = {PromptYes};
    nav->click(DBNavigator::Insert);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("Neuen Lieferanten anlegen?")});
    ASSERT_EQ(form->adressen().State(), kh::db::DataSetState::Insert);
    // A supplier needs a search name; without it the record would be refused as incomplete.
    form->adressen().FieldByName(QStringLiteral("LI_SUCHNAME")).setValue(QStringLiteral("NEU"));
    form->adressen().FieldByName(QStringLiteral("LI_NAME1")).setValue(QStringLiteral("Neuhof"));
    nav->click(DBNavigator::Post);
    // Read after Post and before the delete, since the number was drawn and the row is about to
    // go.
    const qint64 neu = aktuell();
    prompts->shown.clear();
    prompts->answers = {PromptYes};
    nav->click(DBNavigator::Delete);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("Lieferanten wirklich löschen ?")});
    EXPECT_EQ(wert(QStringLiteral("SELECT COUNT(*) FROM LIEFER WHERE LI_NUMMER = %1").arg(neu)), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(AdressenFenster, CtrlTabTurnsThePagesAlsoFromAGrid)
{
    db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG) VALUES ('A1', 'Elstar'), ('A2', 'Boskoop')"));
    db().exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR) VALUES "
                             "('K', 'A', 10005, 'A1'), ('K', 'A', 10005, 'A2')"));
    oeffnen(kundenArt());
    ASSERT_TRUE(form->adressen().Locate(QStringLiteral("KD_NUMMER"), 10005));
    form->PC_Seiten->setCurrentIndex(3); // customer articles, with rows and a current cell
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->GR_Artikel->setFocus();
    // More than one row and a current cell, so the grid has somewhere to move to with Tab. Only
    // then does the page change show that the key got past it.
    ASSERT_GT(form->GR_Artikel->model()->rowCount(), 1);
    form->GR_Artikel->setCurrentIndex(form->GR_Artikel->model()->index(0, 1));
    QTest::keyClick(form->GR_Artikel, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(form->PC_Seiten->currentIndex(), 4);
    form->PC_Seiten->setCurrentIndex(3);
    // Starts again from page 3, so forwards leads to 4 and backwards to 2.
    QTest::keyClick(form->GR_Artikel, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->PC_Seiten->currentIndex(), 2);
}

TEST_P(AdressenFenster, NewDeliveryAddressIsTypedIntoItsPanelAndKeptOnClosing)
{
    oeffnen(kundenArt());
    ASSERT_TRUE(form->adressen().Locate(QStringLiteral("KD_NUMMER"), 10005));
    form->PC_Seiten->setCurrentIndex(4);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Opens a new delivery address and puts the focus into its first field, so typing can start
    // without a click.
    form->NeueLieferadresseClick();
    ASSERT_EQ(QApplication::focusWidget(), form->LieferFelder.value(QStringLiteral("LA_SUCHNAME")));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("LAGER"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Typed wherever Tab has led. That this is the name field is proved at the end, when the text
    // is found in LA_NAME1.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Lager Nord"));
    QTest::keyClicks(form->LieferFelder.value(QStringLiteral("LA_ORT")), QStringLiteral("Kiel"));
    auto* tour = qobject_cast<QComboBox*>(form->LieferFelder.value(QStringLiteral("LA_TOUR")));
    ASSERT_TRUE(tour);
    // End picks the last tour, shown as "Süd" and stored as T2.
    QTest::keyClick(tour, Qt::Key_End);
    EXPECT_EQ(tour->currentText(), QStringLiteral("Süd"));

    prompts->answers = {PromptYes};
    // The address hasn't been posted, so closing must ask, and "yes" must save this detail record
    // and not just the customer.
    form->close();
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("Änderungen speichern ?")});
    kh::db::Rows r = db().select(QStringLiteral("SELECT LA_SUCHNAME, LA_NAME1, LA_ORT, LA_TOUR FROM LIEFERADRESSEN WHERE LA_KDNR = 10005"));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toString().trimmed(), QStringLiteral("LAGER"));
    EXPECT_EQ(r.value(1).toString().trimmed(), QStringLiteral("Lager Nord"));
    EXPECT_EQ(r.value(2).toString().trimmed(), QStringLiteral("Kiel"));
    EXPECT_EQ(r.value(3).toString().trimmed(), QStringLiteral("T2"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(AdressenFenster, NewCustomerShowsNoneOfThePreviousCustomersDetails)
{
    // One row of each detail for 10005, so that an emptied grid can be told from one that was
    // empty before.
    db().exec(QStringLiteral("INSERT INTO ANSPRECHPARTNER (AP_ADRNR, AP_NAME) VALUES (10005, 'Frau Müller')"));
    db().exec(QStringLiteral("INSERT INTO LIEFERADRESSEN (LA_KDNR, LA_SUCHNAME, LA_NAME1) VALUES (10005, 'LAGER', 'Lager')"));
    db().exec(QStringLiteral("INSERT INTO NOTIZEN (NO_ART, NO_REFERENZ, NO_BETREFF) VALUES ('N', 10005, 'Rückruf')"));
    oeffnen(kundenArt());
    ASSERT_TRUE(form->adressen().Locate(QStringLiteral("KD_NUMMER"), 10005));
    const QList<std::pair<const char*, DBGrid*>> grids{
        {"contacts", form->GR_Ansprech}, {"delivery addresses", form->GR_Lieferadr}, {"notes", form->GR_Notizen}};
    for (const auto& [name, grid] : grids)
        ASSERT_EQ(grid->model()->rowCount(), 1) << name;

    // Both ways to a new customer: the button and an empty number edit.
    for (const bool perNummer : {false, true}) {
        prompts->answers = {PromptYes};
        if (perNummer)
            nummer(QString());
        else
            form->SB_Neu->click();
        ASSERT_EQ(form->adressen().State(), kh::db::DataSetState::Insert);
        // A customer that isn't stored yet has no details, so the rows of the one shown before
        // must be gone at once.
        for (const auto& [name, grid] : grids)
            EXPECT_EQ(grid->model()->rowCount(), 0) << name << (perNummer ? " (number edit)" : " (button)");
        EXPECT_TRUE(stamm->TB_AnspKunde.IsEmpty());

        // Cancelled: the customer it was started from shows its own again.
        form->adressen().Cancel();
        ASSERT_EQ(aktuell(), 10005);
        for (const auto& [name, grid] : grids)
            EXPECT_EQ(grid->model()->rowCount(), 1) << name;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(AdressenFenster, AFailingNewAddressIsReportedUnderTheTagOfItsKind)
{
    // The expected tag names the kind, so the same failure reads differently in the customer and
    // the supplier window.
    const std::pair<AdressArt, QString> faelle[] = {{kundenArt(), QStringLiteral("KD-(8) ")},
                                                    {lieferantenArt(), QStringLiteral("LF-(22) ")}};
    for (const auto& [art, tag] : faelle) {
        oeffnen(art);
        // Without the number table no new number can be drawn.
        db().exec(QStringLiteral("ALTER TABLE NUMMERNNEU RENAME TO NUMMERN_WEG"));
        prompts->defaultAnswer = PromptYes;
        form->SB_Neu->click();
        // Renamed back before the first ASSERT, which ends the test on failure and would leave the
        // database without its number table.
        db().exec(QStringLiteral("ALTER TABLE NUMMERN_WEG RENAME TO NUMMERNNEU"));
        ASSERT_FALSE(errors.isEmpty()) << tag.toStdString();
        EXPECT_TRUE(errors.first().startsWith(tag)) << errors.first().toStdString();
        // These errors were wanted. They have to go before the next pass, because oeffnen()
        // asserts an empty list.
        errors.clear();
        // An insert may be left open by the failed draw; it is dropped so that close() has nothing
        // to ask.
        if (form->adressen().isEditing())
            form->adressen().Cancel();
        form->close();
        form.reset();
    }
}

TEST_P(AdressenFenster, RefusedSaveOnAPageChangeReturnsToTheFieldThatNeedsInputOrWhereTheClerkWas)
{
    // A supplier without search name: back on the data page, in that field.
    oeffnen(lieferantenArt());
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_TRUE(form->adressen().Locate(QStringLiteral("LI_NUMMER"), 70001));
    form->PC_Seiten->setCurrentIndex(1);
    auto* suchname = form->Felder.value(QStringLiteral("LI_SUCHNAME"));
    auto* ort = form->Felder.value(QStringLiteral("LI_ORT"));
    ASSERT_TRUE(suchname && ort);
    suchname->setFocus();
    // Empties the required search name through keys, so the record is changed the way a clerk
    // would do it.
    QTest::keyClick(suchname, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(suchname, Qt::Key_Backspace);
    // Moves on to another field, so that the return to the search name can't be mistaken for the
    // focus simply having stayed there.
    ort->setFocus();
    QTest::keyClicks(ort, QStringLiteral("Jork"));
    prompts->answers = {PromptYes};
    // Leaving for the last page asks to save. The answer is yes, the save is refused, and the page
    // change has to be taken back.
    form->PC_Seiten->setCurrentIndex(form->PC_Seiten->count() - 1);
    EXPECT_TRUE(prompts->texts().contains(QStringLiteral("Eingaben unvollständig !"))) << prompts->texts().join(u'|').toStdString();
    EXPECT_TRUE(form->adressen().isEditing());
    EXPECT_EQ(form->PC_Seiten->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), suchname);
    form->adressen().Cancel();
    // Ends the supplier window before the customer window is built.
    form.reset();
    prompts->shown.clear();

    // A customer whose free number another user took meanwhile: nothing is
    // missing, so back where the clerk was typing.
    oeffnen(kundenArt());
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    prompts->defaultAnswer = PromptYes;
    nummer(QStringLiteral("10600"));
    ASSERT_EQ(form->adressen().State(), kh::db::DataSetState::Insert);
    auto* name1 = form->Felder.value(QStringLiteral("KD_NAME1"));
    ASSERT_TRUE(name1);
    name1->setFocus();
    QTest::keyClicks(name1, QStringLiteral("Meins"));
    // Taken after the name was typed and before the page change, so the save fails on the number
    // although no field is empty.
    kundennummerAnderswoVergeben(10600);

    prompts->shown.clear();
    form->PC_Seiten->setCurrentIndex(0);
    EXPECT_TRUE(prompts->texts().contains(QStringLiteral("doppelte Kundennummer !"))) << prompts->texts().join(u'|').toStdString();
    EXPECT_EQ(form->adressen().State(), kh::db::DataSetState::Insert);
    EXPECT_EQ(form->PC_Seiten->currentIndex(), 1);
    // No field needs input here, so the focus goes back to where the typing was and not to some
    // first field.
    EXPECT_EQ(QApplication::focusWidget(), name1);
    form->adressen().Cancel();
}

TEST_P(AdressenFenster, NavigatorInsertOnTheFindPageGoesToTheFirstDataField)
{
    oeffnen(lieferantenArt());
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_EQ(form->PC_Seiten->currentIndex(), 0);
    // The starting point matters: the focus is in the search field, where the typed name would
    // land if the insert didn't move it.
    ASSERT_EQ(QApplication::focusWidget(), form->ED_Suche);
    prompts->answers = {PromptYes};
    form->NAV_Adressen->click(DBNavigator::Insert);
    ASSERT_EQ(form->adressen().State(), kh::db::DataSetState::Insert);
    EXPECT_EQ(form->PC_Seiten->currentIndex(), 1);
    auto* name1 = form->Felder.value(QStringLiteral("LI_NAME1"));
    ASSERT_EQ(QApplication::focusWidget(), name1);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Neuhof"));
    EXPECT_EQ(form->adressen().FieldByName(QStringLiteral("LI_NAME1")).asString(), QStringLiteral("Neuhof"));
    // Nothing of the typed name went into the search field.
    EXPECT_TRUE(form->ED_Suche->text().isEmpty());
    form->adressen().Cancel();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// Runs the window tests once per engine. The AddressRules tests are plain tests without a database
// and run once without it.
KH_INSTANTIATE_DB_TEST(AdressenFenster);
