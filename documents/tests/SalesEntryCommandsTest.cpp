// The commands of "Warenausgangsbeleg": what each document type enables, the
// supplements by kind, the trade order, the line commands (lot, address
// article information, source document), the program index, the extra
// columns, the running numbers, the stored grid layout, the memo and the
// freight check. The dialogs are recorders handed in through the window's
// surroundings.
#include "documents/SalesCommandRules.h"
#include "documents/SalesLineEntry.h"
#include "documents/tests/OptionString.h"
#include "documents/tests/SalesModuleFixture.h"
#include "documents/tests/SalesWindowFixture.h"
#include "documents/ui/LfdNrGrid.h"
#include "documents/ui/TFrm_VKBeleg.h"
#include "documents/ui/VKBelegposGrid.h"

#include "core/base/GridLayoutFile.h"
#include "core/db/Query.h"
#include "core/db/Table.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/UiServices.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace kh;
using kh::db::DataSet;
using kh::test::optionString;

namespace {

// Fills just the four fields the type rules are tested with and leaves the rest of the context at
// its defaults, so these tests need neither database nor window. The last two parameters have the
// same type and are easy to swap: sales options come first, purchase options second.
DocumentRulesContext typKontext(QChar typ, bool bar, const QString& vk, const QString& ek)
{
    DocumentRulesContext c;
    c.belegArt = typ;
    c.barverkauf = bar;
    c.vkOptionen = vk;
    c.ekOptionen = ek;
    return c;
}

// ---- rules without widgets ----------------------------------------------------------------------

TEST(SalesCommandRules, WhatEachTypeEnables)
{
    // An option string with nothing switched on. It serves as sales and as purchase options alike,
    // so a row of the table differs from its neighbour by exactly what it names.
    const QString lose = optionString({});
    const QString partien = optionString({kh::number(EkOpt::Partien)});
    struct Fall
    {
        char typ;
        bool bar;
        QString vk, ek;
        // kopie zahlung pfand op auftrag archiv partie belegZusatz | zusatztexte frachtkosten auftrag reklamation
        const char* erwartet;
    } const faelle[] = {
        {'R', false, lose, partien, "11111111 1110"},
        {'R', true, lose, partien, "01111111 1110"},
        {'L', false, lose, partien, "10011110 0000"},
        {'G', false, lose, partien, "11010011 1000"},
        {'K', false, lose, partien, "00010011 0001"},
        {'N', false, lose, partien, "00000000 0000"},
        {'N', false, optionString({kh::number(VkOpt::AngebotPartie)}), partien, "00000010 0000"},
        {'R', false, lose, lose, "11111101 1110"},
    };
    // Read the rows in pairs. The two leading 'R' rows differ by the cash flag, which costs the
    // first digit (kopie). The two 'N' rows differ by AngebotPartie, which turns on the seventh
    // (partie). The last 'R' row lacks the purchase option Partien and loses that same digit.
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.typ << f.bar);
        const VKTypSchalter s = vkTypSchalter(typKontext(QChar(f.typ), f.bar, f.vk, f.ek));
        // The switches are joined into one string so that a failure shows all twelve at once. The
        // order in the two lists below must match the digits of the table: "10011110 0000" for 'L'
        // means kopie, op, auftrag, archiv and partie on, the rest off.
        QString ist;
        for (bool b : {s.kopie, s.zahlung, s.pfand, s.op, s.auftrag, s.archiv, s.partie, s.belegZusatz})
            ist += b ? u'1' : u'0';
        ist += u' ';
        for (bool b : {s.zusatztexte, s.frachtkosten, s.auftragMenue, s.reklamation})
            ist += b ? u'1' : u'0';
        EXPECT_EQ(ist, QString::fromLatin1(f.erwartet));
        // The group flag is wider than the reklamation switch: 'G' belongs to the group although
        // its last digit in the table is 0.
        EXPECT_EQ(s.reklamationGruppe, f.typ == 'K' || f.typ == 'G');
    }
    // FrachtkennungAus works in reverse: the check is on while the option is absent, and setting
    // it switches the check off.
    EXPECT_TRUE(vkTypSchalter(typKontext(u'R', false, lose, lose)).frachtcheck);
    EXPECT_FALSE(vkTypSchalter(typKontext(u'R', false, optionString({kh::number(VkOpt::FrachtkennungAus)}), lose)).frachtcheck);
}

TEST(SalesCommandRules, SupplementKindsByTypeAndOrder)
{
    struct Fall
    {
        char art, typ;
        qint64 auftrag;
        bool erlaubt;
        const char* meldung;
    } const faelle[] = {
        {'Z', 'R', 0, true, ""},          {'Z', 'G', 0, true, ""},
        {'F', 'R', 0, false, "keine Auftrag vorhanden !"},
        {'F', 'R', 7, true, ""},          {'R', 'K', 0, true, ""},
        {'R', 'G', 0, true, ""},          {'R', 'R', 0, false, ""},
        {'E', 'R', 0, false, ""},
    };
    // The first letter is the kind of supplement, the second the document type, so 'R' means
    // something different in each place. Kind 'F' on an 'R' document depends on the order number:
    // 0 is refused, 7 is accepted. Kind 'R' goes with 'K' and 'G' but not with an 'R' document.
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.art << f.typ << f.auftrag);
        const VKZusatzPruefung p = vkZusatzPruefen(QChar(f.art), QChar(f.typ), f.auftrag);
        EXPECT_EQ(p.erlaubt, f.erlaubt);
        // A refusal may come without a text. The message is therefore checked apart from the
        // permission: the missing order is reported to the user, the wrong combination of kind and
        // type just does nothing.
        EXPECT_EQ(p.meldung, QString::fromUtf8(f.meldung));
    }
}

// Builds each grid's column list without and with the extra columns and compares them position by
// position. Both lists must keep the same length and order, because only the shown flag may
// change; a new column placed in the wrong part of the list fails here.
TEST(SalesCommandRules, ExtraColumnsAreExactlyEachGridsTail)
{
    const DocumentRulesContext c = typKontext(u'R', false, optionString({}), optionString({}));
    struct Fall
    {
        VKGrid grid;
        int erste;
        const char* ersteTitel;
    } const faelle[] = {{VKGrid::Klassisch, 14, "PA"}, {VKGrid::Erweitert, 16, "Gew./Kolli"}};
    for (const Fall& f : faelle) {
        EXPECT_EQ(vkErsteZusatzspalte(f.grid), f.erste);
        const QVector<VKGridSpalte> ohne = vkGridSpalten(f.grid, c, false);
        const QVector<VKGridSpalte> mit = vkGridSpalten(f.grid, c, true);
        EXPECT_EQ(mit[f.erste].title, QString::fromUtf8(f.ersteTitel));
        for (int s = 0; s < ohne.size(); ++s) {
            SCOPED_TRACE(s);
            // In the classic grid columns 0 to 13 must not react to the switch, while 14 and those
            // after it must all flip from hidden to shown.
            if (s >= f.erste) {
                EXPECT_FALSE(ohne[s].shown);
                EXPECT_TRUE(mit[s].shown);
            } else {
                // The two lists are compared with each other and not with true, so a column that
                // is hidden for another reason is accepted as long as the switch leaves it alone.
                EXPECT_EQ(ohne[s].shown, mit[s].shown);
            }
        }
    }
}

TEST(SalesCommandRules, SourceDocumentFileAndFreightCheck)
{
    EXPECT_EQ(vkUrbelegDatei(4711), QStringLiteral("VL_4711.pdf"));
    EXPECT_EQ(vkUrbelegFehlt(4711), QStringLiteral("VL_4711.pdf ArchiveFile nicht gefunden"));
    EXPECT_TRUE(vkFrachtRot(QStringLiteral("A"), 0));
    // The line kind is matched without regard to case or trailing blanks, so "a " counts as an
    // article line. Red needs both an article line and a factor of 0; 0.5 is already enough to
    // clear it.
    EXPECT_TRUE(vkFrachtRot(QStringLiteral("a "), 0));
    EXPECT_FALSE(vkFrachtRot(QStringLiteral("A"), 0.5));
    EXPECT_FALSE(vkFrachtRot(QStringLiteral("P"), 0));
    EXPECT_FALSE(vkFrachtRot(QStringLiteral("T"), 0));
}

// ---- the window ---------------------------------------------------------------------------------

struct ZusatzAufruf
{
    QChar art;
    // True when the window passed the module's own Tb_Auftrag, false when it passed anything else
    // in its place.
    bool mitAuftrag = false;
    QStringList typen;   // BEZ_TYP of the supplement rows visible while open
};

// Opens the real sales window on a test database, with its dialogs replaced by recorders that
// append to the lists at the end of the class. A test sets the type and the options, calls
// openWindow(), triggers commands and then reads the lists. openWindow() does not empty them, so
// counts add up over several windows within one test.
class SalesEntryCommandWindow : public kh::test::SalesWindowDbTest
{
protected:
    void SetUp() override
    {
        SalesModuleDbTest::SetUp();
        // A skip or a fatal failure in the base SetUp ends only that function, not this one.
        // Without this check the code below would go on and use a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        openCustomers();
    }

    // Reads the members anew at each call, so art and the option strings have to be set before
    // openWindow() for the window to start out with them.
    DocumentRulesContext ctx() const override
    {
        DocumentRulesContext c = salesContext(art);
        c.ekOptionen = ekOptionen;
        c.stOptionen = stOptionen;
        return c;
    }

    void openWindow()
    {
        VKBelegUmgebung u;
        // The recorders capture the fixture and look up m when they are called. A test may
        // therefore reset window and module and open new ones, and the comparisons still refer to
        // the current module.
        u.belegZusatz = [this](DataSet* auftrag, DataSet* beleg, DataSet* pos, QChar typ, DataSet* posZ, DataSet* z,
                               DataSet*) {
            // Compares addresses, not contents: the dialog has to work on the module's own
            // datasets, so that what it changes is seen by the open document.
            EXPECT_EQ(beleg, &m->TB_BelegVK);
            EXPECT_EQ(pos, &m->Tb_BelegPosVK);
            EXPECT_EQ(posZ, nullptr);
            ZusatzAufruf a{typ, auftrag == &m->Tb_Auftrag, {}};
            // Walks the rows while the window is still inside its call, so a filter set for the
            // duration of the dialog shows up in typen. Trimming lets a blank-padded value compare
            // equal to the plain letter.
            for (z->First(); !z->Eof(); z->Next())
                a.typen << z->FieldByName(QStringLiteral("BEZ_TYP")).asString().trimmed();
            zusaetze.push_back(a);
            return 1;
        };
        u.auftragsInfo = [this](DataSet& au) {
            EXPECT_EQ(&au, &m->Tb_Auftrag);
            auftragsInfos << au.FieldByName(QStringLiteral("AU_NR")).asInteger();
        };
        u.partieDialog = [this](DataSet& partie, DataSet& zeilen) {
            EXPECT_EQ(&partie, &m->Tb_PartieVK);
            // Notes the position number of the line that is current at the moment of the call,
            // which proves which line the command worked on.
            partien << zeilen.FieldByName(QStringLiteral("BP_POSNR")).asInteger();
        };
        u.adrArtInfo = [this](DataSet& relation, DataSet& zeilen) {
            EXPECT_EQ(&zeilen, &m->Tb_BelegPosVK);
            // The cast is unchecked and holds only as long as the window passes a Query here. It
            // is needed to ask whether the rows were requested as editable.
            auto& q = static_cast<kh::db::Query&>(relation);
            EXPECT_TRUE(q.requestLive());
            for (relation.First(); !relation.Eof(); relation.Next())
                adrArt << QStringLiteral("%1/%2/%3")
                              .arg(relation.FieldByName(QStringLiteral("AA_ADRNR")).asInteger())
                              .arg(relation.FieldByName(QStringLiteral("AA_HARTNR")).asString().trimmed(),
                                   relation.FieldByName(QStringLiteral("AA_ART")).asString().trimmed());
        };
        // Only the path is noted, so no viewer is started during the test.
        u.dokumentOeffnen = [this](const QString& datei) { geoeffnet << datei; };
        // Archive and user files go to temporary directories owned by the fixture object. They
        // outlive a window reset within a test, which lets a second window find what the first one
        // stored, and they are removed with the fixture.
        u.archivVerzeichnis = archiv.path();
        u.benutzerVerzeichnis = benutzer.path();
        u.allgemeineOptionAus = [this](int n) { optionAus << n; };
        showWindow(windowServices(), u, 10);
    }

    // A stored document of the window's type with one article line (and its deposit line).
    void belegMitZeile()
    {
        // Posting the article line also creates its deposit line. The closing First() makes the
        // article line current; tests reach the deposit line with Last().
        newDocument(*m);
        appendArticleLine(*m, 4);
        m->PostLine();
        m->Tb_BelegPosVK.First();
    }
    qint64 belegNummer() { return m->TB_BelegVK.FieldByName(QStringLiteral("BE_NUMMER")).asInteger(); }
    VKBelegposGrid* grid() { return static_cast<VKBelegposGrid*>(w->DBG_Belegpos); }

    QChar art = u'R';
    QString stOptionen = QString(80, u'0');
    QTemporaryDir archiv, benutzer;
    std::vector<ZusatzAufruf> zusaetze;
    QList<qint64> auftragsInfos, partien;
    QStringList adrArt, geoeffnet;
    QList<int> optionAus;
};

TEST_P(SalesEntryCommandWindow, TypeDecidesButtonsAndMenus)
{
    ekOptionen = options({kh::number(EkOpt::Partien)});
    struct Fall
    {
        char typ;
        bool belegZ, zusatztexte, fracht, auftragMenue, reklamation, auftrag, partie;
    } const faelle[] = {
        {'R', true, true, true, true, false, true, true},
        {'L', false, false, false, false, false, true, true},
        {'G', true, true, false, false, false, false, true},
        {'K', true, false, false, false, true, false, true},
        {'N', false, false, false, false, false, false, false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.typ);
        art = QChar(f.typ);
        openWindow();
        // isVisibleTo() asks whether the button would show together with the window, so the result
        // doesn't depend on the window really being on the screen.
        EXPECT_EQ(w->BB_BelegZ->isVisibleTo(w.get()), f.belegZ);
        EXPECT_EQ(w->ZusatzMenue.value("Zusatztexte")->isEnabled(), f.zusatztexte);
        EXPECT_EQ(w->ZusatzMenue.value("Frachtkosten")->isEnabled(), f.fracht);
        EXPECT_EQ(w->ZusatzMenue.value("&Auftrag")->isEnabled(), f.auftragMenue);
        EXPECT_EQ(w->ZusatzMenue.value("Reklamation")->isEnabled(), f.reklamation);
        // The supplements button stays as long as one of its four entries can be used. 'L' and 'N'
        // have none, so for them the whole button disappears.
        EXPECT_EQ(w->TB_Zusatz->isVisibleTo(w.get()), f.zusatztexte || f.fracht || f.auftragMenue || f.reklamation);
        EXPECT_EQ(w->SB_Auftrag->isEnabled(), f.auftrag);
        // The order table is opened just for the types that can use it, so the table's state has
        // to agree with the button's.
        EXPECT_EQ(m->Tb_Auftrag.Active(), f.auftrag);
        EXPECT_EQ(m->Tb_BelegZ.Active(), f.belegZ);
        EXPECT_EQ(w->Menue.value("Partie bearbeiten")->isEnabled(), f.partie);
        // The window goes before the module because it works on the module's datasets.
        w.reset();
        m.reset();
    }
    // Without lot management no type edits lots.
    ekOptionen = options({});
    art = u'R';
    openWindow();
    EXPECT_FALSE(w->Menue.value("Partie bearbeiten")->isEnabled());
}

TEST_P(SalesEntryCommandWindow, SupplementsOpenFilteredToTheirKind)
{
    openWindow();
    belegMitZeile();
    const qint64 nr = belegNummer();
    // All three kinds belong to the same invoice, so nothing but the filter on BEZ_TYP can keep
    // them apart. The rows are written past the module, which sees them only after the Refresh()
    // below.
    for (const char* typ : {"Z", "R", "F"})
        db().exec("INSERT INTO BELEGZ (BEZ_ART, BEZ_BTYP, BEZ_NUMMER, BEZ_TYP) VALUES ('V', 'R', ?, ?)",
                  {nr, QString::fromLatin1(typ)});
    m->Tb_BelegZ.Refresh();

    w->BB_BelegZ->click();
    ASSERT_EQ(zusaetze.size(), 1u);
    EXPECT_EQ(zusaetze[0].art, u'Z');
    EXPECT_TRUE(zusaetze[0].mitAuftrag);
    EXPECT_EQ(zusaetze[0].typen, QStringList{"Z"});
    // The filter is gone afterwards.
    EXPECT_FALSE(m->Tb_BelegZ.Filtered());

    // Freight costs need an order.
    w->ZusatzMenue.value("Frachtkosten")->trigger();
    EXPECT_EQ(zusaetze.size(), 1u);
    EXPECT_TRUE(prompts.texts.contains("keine Auftrag vorhanden !"));
    // No order 900 exists in AUFTRAG: a number in the header is enough for the freight supplement
    // to open.
    db().exec("UPDATE BELEG SET BE_URAUFTRAG = 900");
    m->TB_BelegVK.Refresh();
    w->ZusatzMenue.value("Frachtkosten")->trigger();
    ASSERT_EQ(zusaetze.size(), 2u);
    EXPECT_EQ(zusaetze[1].art, u'F');
    EXPECT_EQ(zusaetze[1].typen, QStringList{"F"});

    // Complaint data are not an invoice's.
    w->Zusatz(u'R');
    EXPECT_EQ(zusaetze.size(), 2u);
}

TEST_P(SalesEntryCommandWindow, ComplaintOpensItsComplaintPage)
{
    art = u'K';
    openWindow();
    newDocument(*m);
    db().exec("INSERT INTO BELEGZ (BEZ_ART, BEZ_BTYP, BEZ_NUMMER, BEZ_TYP) VALUES ('V', 'K', ?, 'R')", {belegNummer()});
    m->Tb_BelegZ.Refresh();
    w->ZusatzMenue.value("Reklamation")->trigger();
    ASSERT_EQ(zusaetze.size(), 1u);
    EXPECT_EQ(zusaetze[0].art, u'R');
    // Tb_Auftrag is not opened for a complaint, so the dialog has to be called without it.
    EXPECT_FALSE(zusaetze[0].mitAuftrag);
    EXPECT_EQ(zusaetze[0].typen, QStringList{"R"});
}

TEST_P(SalesEntryCommandWindow, TradeOrderIsCreatedOnceAndThenShown)
{
    for (QChar typ : {u'R', u'L'}) {
        SCOPED_TRACE(typ.toLatin1());
        art = typ;
        openWindow();
        belegMitZeile();
        const qint64 nr = belegNummer();

        // No: nothing is created.
        prompts.nein = QStringList{"Auftragsinfo anlegen ?"};
        w->SB_Auftrag->click();
        EXPECT_TRUE(auftragsInfos.isEmpty());
        EXPECT_EQ(number("SELECT COUNT(*) FROM AUFTRAG"), 0);

        // The declined question is still in the recorded texts. It must be cleared, or the
        // comparison below would find two entries instead of one.
        prompts.nein.clear();
        prompts.texts.clear();
        w->SB_Auftrag->click();
        EXPECT_EQ(prompts.texts, QStringList{"Auftragsinfo anlegen ?"});
        // Looked up by number because the document of the first round is still stored in the
        // second; only AUFTRAG is emptied between the rounds.
        const qint64 auftrag = qint64(number("SELECT BE_URAUFTRAG FROM BELEG WHERE BE_NUMMER = ?", {nr}));
        EXPECT_NE(auftrag, 0);
        // The link runs both ways: the header holds the order's number, and the order holds the
        // document's number.
        EXPECT_EQ(number("SELECT AU_KDBELEG FROM AUFTRAG WHERE AU_NR = ?", {auftrag}), nr);
        EXPECT_EQ(auftragsInfos, QList<qint64>{auftrag});

        // The second time the order is there: shown without a question.
        prompts.texts.clear();
        w->SB_Auftrag->click();
        EXPECT_TRUE(prompts.texts.isEmpty());
        EXPECT_EQ(auftragsInfos, (QList<qint64>{auftrag, auftrag}));
        EXPECT_EQ(number("SELECT COUNT(*) FROM AUFTRAG"), 1);
        w.reset();
        m.reset();
        db().exec("DELETE FROM AUFTRAG");
        auftragsInfos.clear();
    }
    // Offers have no order table: nothing happens.
    art = u'N';
    openWindow();
    belegMitZeile();
    // The button is disabled for offers and a click on it would be ignored, so the handler is
    // called directly to show that it does nothing by itself.
    w->AuftragClick();
    EXPECT_TRUE(auftragsInfos.isEmpty());
    EXPECT_EQ(number("SELECT COUNT(*) FROM AUFTRAG"), 0);
}

TEST_P(SalesEntryCommandWindow, LineCommandsWorkOnTheCurrentLine)
{
    ekOptionen = options({kh::number(EkOpt::Partien)});
    openWindow();
    belegMitZeile();
    // Posting the line keeps the customer's article account; another customer's row stays out.
    db().exec("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR) VALUES ('K', 'A', 10002, 'A1')");
    db().exec("UPDATE BELEGPOS SET BP_URBELEG = 4711");
    m->Tb_BelegPosVK.Refresh();
    m->Tb_BelegPosVK.First();
    ASSERT_EQ(m->Tb_BelegPosVK.FieldByName("BP_POSART").asString().trimmed(), QStringLiteral("A"));

    w->Menue.value("Partie bearbeiten")->trigger();
    EXPECT_EQ(partien, QList<qint64>{m->Tb_BelegPosVK.FieldByName("BP_POSNR").asInteger()});

    w->Menue.value("Adress-Artikel-Info")->trigger();
    EXPECT_EQ(adrArt, QStringList{"10001/A1/A"});
    // The query is opened for the dialog and must be closed again once the dialog returns.
    EXPECT_FALSE(m->Qy_AdrArt.Active());

    // The archived delivery note: missing, then there.
    w->Menue.value("Urbeleg anzeigen")->trigger();
    EXPECT_TRUE(prompts.texts.contains("VL_4711.pdf ArchiveFile nicht gefunden")) << prompts.texts.join("|").toStdString();
    EXPECT_TRUE(geoeffnet.isEmpty());
    // An empty file will do, since the command goes by the file's existence and hands the path on.
    QFile pdf(archiv.filePath("VL_4711.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.close();
    w->Menue.value("Urbeleg anzeigen")->trigger();
    EXPECT_EQ(geoeffnet, QStringList{archiv.filePath("VL_4711.pdf")});

    // A deposit line has no lot of its own.
    m->Tb_BelegPosVK.Last();
    ASSERT_EQ(m->Tb_BelegPosVK.FieldByName("BP_POSART").asString().trimmed(), QStringLiteral("P"));
    // The list keeps the one entry from the article line above, so a size of 1 means this call
    // added nothing.
    w->PartieClick();
    EXPECT_EQ(partien.size(), 1);
}

TEST_P(SalesEntryCommandWindow, ProgramIndexRecomputesOnYesOnly)
{
    openWindow();
    belegMitZeile();
    const double netto = number("SELECT BE_NETTO FROM BELEG");
    ASSERT_GT(netto, 0);
    // Spoils the stored total behind the module's back. A recalculation then becomes visible: 0
    // after the answer No, the old net again after Yes, worked out from the unchanged lines.
    db().exec("UPDATE BELEG SET BE_NETTO = 0");
    m->TB_BelegVK.Refresh();

    prompts.nein = QStringList{"Der Beleg wird neu gerechnet ?"};
    w->SB_ProgIndex->click();
    EXPECT_TRUE(prompts.texts.contains("Der Beleg wird neu gerechnet ?"));
    EXPECT_EQ(number("SELECT BE_NETTO FROM BELEG"), 0);

    prompts.nein.clear();
    w->SB_ProgIndex->click();
    EXPECT_DOUBLE_EQ(number("SELECT BE_NETTO FROM BELEG"), netto);
}

TEST_P(SalesEntryCommandWindow, ExtraColumnsAndRunningNumbersToggleWithCheckMarks)
{
    for (bool erweitert : {false, true}) {
        SCOPED_TRACE(erweitert);
        // Option 33 makes the window use the extended grid. The list type is spelled out in both
        // branches because a bare braced list is not allowed in a conditional expression.
        stOptionen = options(erweitert ? std::initializer_list<int>{33} : std::initializer_list<int>{});
        openWindow();
        const int erste = vkErsteZusatzspalte(erweitert ? VKGrid::Erweitert : VKGrid::Klassisch);
        const int letzte = w->DBG_Belegpos->model()->columnCount() - 1;
        QAction* zusatz = w->Menue.value("Zusatzspalten");
        // Starts one column before the first extra one, so the lists also prove that the switch
        // leaves its neighbour alone. That makes letzte - erste + 2 entries: with a first extra
        // column of 14 and a last of 20, columns 13 to 20 give 8.
        auto sichtbar = [&] {
            QList<bool> v;
            for (int s = erste - 1; s <= letzte; ++s)
                v << !w->DBG_Belegpos->isColumnHidden(s);
            return v;
        };
        QList<bool> aus(letzte - erste + 2, false), an(letzte - erste + 2, true);
        aus[0] = an[0] = true;  // the total stays
        EXPECT_EQ(sichtbar(), aus);
        zusatz->trigger();
        EXPECT_TRUE(zusatz->isChecked());
        EXPECT_EQ(sichtbar(), an);
        zusatz->trigger();
        EXPECT_FALSE(zusatz->isChecked());
        EXPECT_EQ(sichtbar(), aus);
        w.reset();
        m.reset();
    }

    // The options still hold 33 from the last round of the loop, so this part runs on the extended
    // grid.
    openWindow();
    QAction* mitUrbeleg = w->Menue.value("lfd.Nr/Urbeleg anzeigen");
    QAction* nurNummer = w->Menue.value("laufende Nummer anzeigen");
    EXPECT_FALSE(w->DBG_Nr->isVisibleTo(w.get()));
    mitUrbeleg->trigger();
    EXPECT_TRUE(mitUrbeleg->isChecked());
    EXPECT_TRUE(w->DBG_Nr->isVisibleTo(w.get()));
    // With the source document the second column is shown as well; the number-only command further
    // down narrows the grid to SchmaleBreite instead.
    EXPECT_FALSE(w->DBG_Nr->isColumnHidden(1));
    mitUrbeleg->trigger();
    EXPECT_FALSE(w->DBG_Nr->isVisibleTo(w.get()));
    nurNummer->trigger();
    EXPECT_TRUE(nurNummer->isChecked());
    EXPECT_TRUE(w->DBG_Nr->isVisibleTo(w.get()));
    EXPECT_EQ(w->DBG_Nr->width(), LfdNrGrid::SchmaleBreite);
    // The running numbers follow the row height of the lines.
    w->Menue.value("Zeilenhöhe")->trigger();
    EXPECT_EQ(w->DBG_Nr->verticalHeader()->defaultSectionSize(), 34);
}

TEST_P(SalesEntryCommandWindow, GridLayoutIsKeptUnderOption28UntilErased)
{
    stOptionen = options({kh::number(StOpt::VKGridSpeichern)});
    openWindow();
    // Called here for its return value, the path of the layout file. Nothing has been stored yet,
    // so the file must not exist.
    const QString datei = LoadDatengrid(w->objectName(), w->DBG_Belegpos, benutzer.path());
    EXPECT_FALSE(QFile::exists(datei));
    w->DBG_Belegpos->setColumnWidth(2, 217);
    // Closing is what writes the layout while the option is on; changing the width alone stores
    // nothing.
    w->close();
    EXPECT_TRUE(QFile::exists(datei));
    w.reset();
    m.reset();

    openWindow();
    EXPECT_EQ(w->DBG_Belegpos->columnWidth(2), 217);
    // The stored layout never shows the extra columns by itself.
    EXPECT_TRUE(w->DBG_Belegpos->isColumnHidden(vkErsteZusatzspalte(VKGrid::Klassisch)));

    w->Menue.value("Grideinstellung löschen")->trigger();
    EXPECT_FALSE(QFile::exists(datei));
    // Erasing has to do three things: delete the file, report the option as switched off, and
    // clear the window's own flag. If the flag stayed set, the next close would write the file
    // again.
    EXPECT_EQ(optionAus, QList<int>{kh::number(StOpt::VKGridSpeichern)});
    EXPECT_FALSE(w->gridSpeichern());
    w->close();
    EXPECT_FALSE(QFile::exists(datei));

    // "Grideinstellungen speichern" stores at once, with or without the option.
    w->Menue.value("Grideinstellungen speichern")->trigger();
    // The window was closed but not destroyed, so its menu still works. At this point automatic
    // storing is off, which shows that the command doesn't depend on it.
    EXPECT_TRUE(QFile::exists(datei));
}

TEST_P(SalesEntryCommandWindow, MemoAndFreightCheck)
{
    openWindow();
    EXPECT_FALSE(w->MM_1->isVisibleTo(w.get()));
    w->SB_1->click();
    EXPECT_TRUE(w->MM_1->isVisibleTo(w.get()));
    w->SB_1->click();
    EXPECT_FALSE(w->MM_1->isVisibleTo(w.get()));

    EXPECT_TRUE(w->P_Fracht->isVisibleTo(w.get()));
    belegMitZeile();
    // The article line has no freight factor yet; the deposit line never turns it red.
    w->P_Fracht->click();
    // The window exposes the state as a dynamic property, so the test can read it without looking
    // at colours.
    EXPECT_TRUE(w->P_Fracht->property("frachtRot").toBool());
    m->Tb_BelegPosVK.Last();
    // No click in between: moving to another line must update the display by itself.
    EXPECT_FALSE(w->P_Fracht->property("frachtRot").toBool());
    // Gives every line a factor and goes past the module, hence the refresh. Back on the article
    // line, 1.5 in place of the missing factor must keep the panel from turning red.
    db().exec("UPDATE BELEGPOS SET BP_DSDFAKT = 1.5");
    m->Tb_BelegPosVK.Refresh();
    m->Tb_BelegPosVK.First();
    w->P_Fracht->click();
    EXPECT_FALSE(w->P_Fracht->property("frachtRot").toBool());
    w.reset();
    m.reset();

    // Set before the window is opened, since the option decides whether the freight panel is there
    // at all.
    vkOptionen = options({3, 5, 9, kh::number(VkOpt::FrachtkennungAus)});
    openWindow();
    EXPECT_FALSE(w->P_Fracht->isVisibleTo(w.get()));
}

KH_INSTANTIATE_DB_TEST(SalesEntryCommandWindow);

} // namespace
