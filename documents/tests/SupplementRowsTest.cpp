// The supplement row of a document: created once per kind with the kind's
// defaults, and the supplement window that creates it, keeps the lines' own
// rules away while it is open and asks about unsaved changes.
#include "documents/SupplementRows.h"
#include "documents/tests/DocumentsFixture.h"
#include "documents/ui/Tfrm_BelegZ.h"

#include "masterdata/CodeLists.h"

#include "core/db/MemTable.h"
#include "core/tests/uiservices/ModalSteps.h"
#include "core/ui/DBGrid.h"
#include "core/ui/UiServices.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace kh;
using kh::db::Table;

namespace {

// Gives each test one posted header, number 4711, and the BELEGZ table linked to it, so that
// zusatz shows the supplement rows of this document only. The tests go from the functions that
// create and find a row, over the texts of the settings file, to the window that uses both.
// Results are read through z() from the row the table stands on, or through rows() from the
// database, which also proves that a row was posted.
class SupplementRows : public kh::test::DocumentsDbTest
{
protected:
    void SetUp() override
    {
        DocumentsDbTest::SetUp();
        // The base class may have skipped or failed, and a return there does not stop this method,
        // so it has to check before it touches the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        kopf = &newHeader("E", "R");
        kopf->FieldByName("BE_NUMMER").setValue(4711);
        // The header is posted before the detail table opens, because its three key fields are
        // what zusatz is linked by.
        kopf->Post();
        zusatz = std::make_unique<Table>(db(), QStringLiteral("BELEGZ"));
        zusatz->setMasterSource(kopf, "BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER", "BEZ_ART;BEZ_BTYP;BEZ_NUMMER");
        zusatz->Open();
        ini = dir.filePath("KISTENHOF.INI");
    }
    void TearDown() override
    {
        // The table refers to the header and the connection, so it has to go before the base class
        // takes those down.
        zusatz.reset();
        DocumentsDbTest::TearDown();
    }
    int rows(const char* typ)
    {
        // Counts with a statement of its own, so neither a filter nor the cursor position of
        // zusatz can influence the number.
        return db().selectValue(QStringLiteral("SELECT COUNT(*) FROM BELEGZ WHERE BEZ_NUMMER = 4711 AND BEZ_TYP = '%1'")
                               .arg(QLatin1String(typ)))
            .toInt();
    }
    void writeIni(const QByteArray& text)
    {
        QFile f(ini);
        // Writes the bytes unchanged, which lets a test use single-byte umlauts. The file is
        // closed when f goes out of scope, so its content is complete on return. A failed ASSERT
        // leaves only this helper, not the test that called it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Trimming makes a padded column compare equal to the plain text, and a blank one equal to the
    // empty string.
    QString z(const char* feld) { return zusatz->FieldByName(QLatin1String(feld)).asString().trimmed(); }

    Table* kopf = nullptr;
    std::unique_ptr<Table> zusatz;
    QTemporaryDir dir;
    QString ini;
};

TEST_P(SupplementRows, EachKindGetsOneRowWithItsDefaults)
{
    // Producer row: block 1 as stored, block 2 with a wrong line count keeps
    // what was loaded before (nothing: zero).
    EzStruktur ez;
    ASSERT_TRUE(parseEzBlock(1, "Warenwert;1;F;0;T;0\nAbzug;-1;T;5;F;0\nc;0;F;0;F;0\nd;0;F;0;F;0\ne;0;F;0;F;0", ez.blocks[0]));
    EXPECT_FALSE(parseEzBlock(2, "nur eine Zeile;1;T;20;T;0", ez.blocks[1]));
    ZusatzVorgaben v;
    // The callback hands out a pointer to the local structure, so ez has to live as long as v is
    // used.
    v.ezStruktur = [&] { return &ez; };
    // A fixed day, because the complaint row takes it as its first text.
    v.heute = QDate(2024, 5, 2);
    EXPECT_EQ(belegZusatzAnlegen(*zusatz, *kopf, u'E', v), ZusatzAnlage::Angelegt);
    EXPECT_EQ(z("BEZ_ART"), "E");
    EXPECT_EQ(z("BEZ_BTYP"), "R");
    EXPECT_EQ(z("BEZ_P11"), "Warenwert");
    EXPECT_EQ(z("BEZ_AZ12"), "-1");
    EXPECT_TRUE(zusatz->FieldByName("BEZ_CF12").asBoolean());
    EXPECT_DOUBLE_EQ(zusatz->FieldByName("BEZ_F12").asFloat(), 5);
    EXPECT_TRUE(zusatz->FieldByName("BEZ_CW11").asBoolean());
    EXPECT_EQ(z("BEZ_P21"), "");
    EXPECT_EQ(z("BEZ_AZ21"), "0");
    EXPECT_FALSE(zusatz->FieldByName("BEZ_CF21").asBoolean());

    // A second call finds the row; the other kinds get theirs.
    EXPECT_EQ(belegZusatzAnlegen(*zusatz, *kopf, u'E', v), ZusatzAnlage::Vorhanden);
    // Vorhanden must not leave a second row behind, which only the count in the database can show.
    EXPECT_EQ(rows("E"), 1);
    EXPECT_EQ(belegZusatzAnlegen(*zusatz, *kopf, u'R', v), ZusatzAnlage::Angelegt);
    EXPECT_EQ(z("BEZ_P11"), "02.05.2024");
    // The empty third text keeps its place. If it were dropped, Lager would slide from BEZ_P15 to
    // BEZ_P14.
    v.zusatzkosten = QStringList{"Fracht", "Zoll", "", "Maut", "Lager"};
    EXPECT_EQ(belegZusatzAnlegen(*zusatz, *kopf, u'C', v), ZusatzAnlage::Angelegt);
    EXPECT_EQ(z("BEZ_P11"), "Fracht");
    EXPECT_EQ(z("BEZ_P15"), "Lager");
    // The table stands on the row created last, kind C. The search has to move it back to the
    // producer row.
    EXPECT_TRUE(belegZusatzSuchen(*zusatz, u'E'));
    EXPECT_EQ(z("BEZ_TYP"), "E");

    zusatz->Close();
    EXPECT_EQ(belegZusatzAnlegen(*zusatz, *kopf, u'K', v), ZusatzAnlage::NichtGeoeffnet);
    // Compares the whole list, so it also shows that none of the calls before had prompted.
    EXPECT_EQ(prompts.texts, QStringList{"Datentabelle nicht geöffnet !"});
}

TEST_P(SupplementRows, CostTextsComeFromTheSettingsFile)
{
    // Has to run before writeIni: without a file the result is still five texts, all empty, so
    // callers can index it.
    EXPECT_EQ(zusatzkostenVorgaben(ini), QStringList(5, QString()));
    writeIni("[ZUSATZKOSTEN]\n1=Fracht\n3=Zoll\n[KOSTENTEXTE]\nKOST2=K\xfchlung\nKOST10=Sonst\n");
    // Key 1 goes to index 0, and the missing keys 2, 4 and 5 leave empty texts in their places.
    EXPECT_EQ(zusatzkostenVorgaben(ini), (QStringList{"Fracht", "", "Zoll", "", ""}));
    const QStringList captions = kostenTexte(ini);
    // The file holds the single byte FC, which must arrive as a proper umlaut. KOST10 at index 9
    // shows that the keys are ordered by number, not as text, where 10 would come before 2.
    EXPECT_EQ(captions.value(1), QString::fromUtf8("Kühlung"));
    EXPECT_EQ(captions.value(9), "Sonst");
    EXPECT_EQ(captions.value(0), "");
}

TEST_P(SupplementRows, TheWindowCreatesItsRowOnceKeepsTheLineRulesAwayAndAsksBeforeDroppingChanges)
{
    writeIni("[ZUSATZKOSTEN]\n2=Verpackung\n[KOSTENTEXTE]\nKOST1=K\xfchlkosten\n");
    Table& pos = open("BELEGPOS");
    QStringList errors;
    kh::uiServices().reportError = [&](const QString& m, const QString&) { errors << m; };
    int lineRules = 0;
    // Stands for the lines' own rule. The window has to take it away while open and give it back
    // on closing; the counter stays 0 if no post of a line ran into it meanwhile.
    pos.BeforePost = [&](kh::db::DataSet&) { ++lineRules; };
    BelegZusatzUmgebung u;
    u.iniDatei = ini;
    Tfrm_BelegZ::Daten d{nullptr, kopf, &pos, nullptr, zusatz.get(), nullptr};

    // Extra costs: the row is created on opening, once.
    for (int run = 0; run < 2; ++run) {
        Tfrm_BelegZ w(d, u'K', u);
        w.show();
        QTest::qWait(10);
        EXPECT_EQ(w.PC_Seiten->currentIndex(), 1);
        EXPECT_FALSE(pos.BeforePost);
        w.close();
    }
    EXPECT_EQ(rows("K"), 1);
    EXPECT_TRUE(pos.BeforePost);

    // Cost calculation: created by its button with the settings' texts; the
    // cost captions too. A typed value is posted when the user says yes.
    {
        Tfrm_BelegZ w(d, u'C', u);
        w.show();
        QTest::qWait(10);
        EXPECT_EQ(w.PC_Seiten->currentIndex(), 4);
        EXPECT_EQ(w.Lb_Kost[0]->text(), QString::fromUtf8("Kühlkosten"));
        EXPECT_FALSE(w.GB_Umlage->isEnabled());
        // The buttons are looked up by their exact caption, here with a blank at the end.
        w.Knoepfe.value("Kalkulation anlegen ")->click();
        EXPECT_EQ(rows("C"), 1);
        EXPECT_TRUE(w.GB_Umlage->isEnabled());
        EXPECT_EQ(z("BEZ_P12"), "Verpackung");
        auto* wert = w.GB_Umlage->findChild<QLineEdit*>("DBE_BEZ_W11");
        ASSERT_TRUE(wert);
        wert->setFocus();
        // Typing alone puts the table into edit. That open change is what makes closing the window
        // ask, and the answer posts the 12.
        kh::test::typeText(wert, "12");
        EXPECT_TRUE(zusatz->isEditing());
        w.close();
    }
    EXPECT_TRUE(prompts.texts.contains("Änderungen speichern ?"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
    // Compared as Currency, so it does not matter in which type the driver delivers the column.
    EXPECT_EQ(Currency::fromVariant(db().selectValue("SELECT BEZ_W11 FROM BELEGZ WHERE BEZ_TYP = 'C'")),
              Currency::fromInt(12));
    EXPECT_EQ(lineRules, 0);

    // Complaint: the create button while there is none, the fields once there is.
    zusatz->Close();
    zusatz->Open();
    {
        Tfrm_BelegZ w(d, u'R', u);
        w.show();
        QTest::qWait(10);
        EXPECT_TRUE(w.BB_Reklamation->isEnabled());
        EXPECT_FALSE(w.PN_Reklamation->isEnabled());
        // One click has to swap the two: the button goes off, so no second complaint can be
        // created, and the fields come on.
        w.BB_Reklamation->click();
        EXPECT_FALSE(w.BB_Reklamation->isEnabled());
        EXPECT_TRUE(w.PN_Reklamation->isEnabled());
        // The explanation takes a new line with Ctrl+Enter; Enter alone moves on.
        auto* text = w.PN_Reklamation->findChild<QPlainTextEdit*>("DBE_BEZ_TEXT");
        ASSERT_TRUE(text);
        text->setFocus();
        QTest::keyClicks(text, "Kiste 1");
        QTest::keyClick(text, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClicks(text, "Kiste 2");
        QTest::keyClick(text, Qt::Key_Return);
        EXPECT_FALSE(text->hasFocus());
        EXPECT_EQ(text->toPlainText(), "Kiste 1\nKiste 2");
        w.close();
    }
    EXPECT_EQ(rows("R"), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
    // The hook holds a reference to the local list errors, so it must not outlive this test.
    kh::uiServices().reportError = nullptr;
}

TEST_P(SupplementRows, TheExtraCostPageCalculatesOnTheWorkingTableOfTheLines)
{
    kopf->Edit();
    kopf->FieldByName("BE_NETTO").setValue(1000.0);
    kopf->Post();
    Table& pos = open("BELEGPOS");
    pos.setMasterSource(kopf, "BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER", "BP_KENNZEICHEN;BP_BELEGART;BP_BELEGNUMMER");
    // Closing and opening again makes the table load under the new link, before lines are appended
    // to it.
    pos.Close();
    pos.Open();
    int n = 0;
    for (double netto : {100.0, 200.0, 300.0, 400.0}) {
        pos.Append();
        pos.FieldByName("BP_POSNR").setValue(++n);
        pos.FieldByName("BP_POSART").setValue("A");
        pos.FieldByName("BP_NETTO").setValue(netto);
        pos.FieldByName("BP_LWERT").setValue(netto);
        pos.FieldByName("BP_MENGE").setValue(100.0);
        pos.Post();
    }
    BelegZusatzUmgebung u;
    u.iniDatei = ini;
    Tfrm_BelegZ w({nullptr, kopf, &pos, nullptr, zusatz.get(), nullptr}, u'K', u);
    w.show();
    QTest::qWait(10);
    ASSERT_TRUE(w.kalkPos);
    // The working table is filled when the window opens, with one row per line, before any button
    // is pressed.
    EXPECT_EQ(w.kalkPos->RecordCount(), 4);
    zusatz->Edit();
    zusatz->FieldByName("BEZ_P11").setValue("Fracht");
    zusatz->FieldByName("BEZ_AZ11").setValue("0");
    zusatz->FieldByName("BEZ_W11").setValue(100.0);
    w.Knoepfe.value("Kalkulieren")->click();
    QList<double> preise;
    for (w.kalkPos->First(); !w.kalkPos->Eof(); w.kalkPos->Next())
        preise << w.kalkPos->FieldByName("K_PREIS").asFloat();
    // Each page's grid shows its own columns of the working table under their titles.
    const auto titel = [](QAbstractItemModel* m) {
        // A grid without a model gives an empty list, so the comparison fails with a readable
        // message instead of a crash.
        QStringList out;
        for (int c = 0; m && c < m->columnCount(); ++c)
            out << m->headerData(c, Qt::Horizontal).toString();
        return out;
    };
    EXPECT_EQ(titel(w.DBG_KalkPos->model()), (QStringList{"PosNr", "Partie", "Artikel", "Bezeichnung", "E.-Preis",
                                                          "L. Preis", "L.Wert", "k.Lagerwert", "k.Lagerpreis"}));
    // Both windows work on the same line and supplement tables, so the first is closed before the
    // second opens.
    w.close();
    Tfrm_BelegZ fracht({nullptr, kopf, &pos, nullptr, zusatz.get(), nullptr}, u'F', u);
    fracht.show();
    QTest::qWait(10);
    EXPECT_EQ(fracht.PC_Seiten->currentIndex(), 3);
    EXPECT_EQ(titel(fracht.DBG_Fracht->model()), (QStringList{"A", "PosNr", "Artikel", "Bezeichnung", "Kolli",
                                                              "Kolli/Pal.", "Paletten", "Fracht%", "Frachtanteil"}));
    fracht.close();
}

// Works on a table in memory and needs no database, so it is a plain TEST and runs once, outside
// the instantiation at the end.
TEST(SupplementKindFilter, ShowsOneKindWhileOpenAndRestoresTheTablesOwnFilter)
{
    kh::db::MemTable z;
    z.addField(QStringLiteral("BEZ_TYP"), kh::db::FieldType::String, 1);
    z.addField(QStringLiteral("BEZ_P11"), kh::db::FieldType::String, 80);
    z.setInitialRows({{QStringLiteral("Z"), QStringLiteral("a")},
                      {QStringLiteral("R"), QStringLiteral("b")},
                      {QStringLiteral("Z"), QStringLiteral("c")}});
    z.Open();
    // The table's own filter (not "b") comes back after the kind filter.
    z.OnFilterRecord = [](kh::db::DataSet& ds) { return ds.FieldByName(QStringLiteral("BEZ_P11")).asString() != u"b"; };
    z.setFiltered(true);
    const auto zeilen = [&] {
        QStringList r;
        for (z.First(); !z.Eof(); z.Next())
            r << z.FieldByName(QStringLiteral("BEZ_P11")).asString();
        return r;
    };
    QStringList offen;
    // The small r has to find the rows stored with a capital R. The callback runs while the kind
    // filter is set, so the rows are collected inside it.
    mitZusatzArt(z, u'r', [&] { offen = zeilen(); });
    EXPECT_EQ(offen, QStringList{"b"});
    EXPECT_EQ(zeilen(), (QStringList{"a", "c"}));
    // Also when the window fails.
    EXPECT_THROW(mitZusatzArt(z, u'R', [] { throw std::runtime_error("kaputt"); }), std::runtime_error);
    EXPECT_TRUE(z.Filtered());
    EXPECT_EQ(zeilen(), (QStringList{"a", "c"}));
}

} // namespace

KH_INSTANTIATE_DB_TEST(SupplementRows);
