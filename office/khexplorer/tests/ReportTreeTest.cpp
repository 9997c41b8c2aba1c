// The report explorer's tables on both engines: the dictionary from the
// tenant's tables, the copy of a demonstration tree, and the report tree's
// names, deletes and guarded saves.
#include "office/khexplorer/rules/ReportDictionary.h"
#include "office/khexplorer/rules/ReportTree.h"

#include "core/db/Connection.h"
#include "core/db/ReadingConnection.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::khexplorer;

namespace {

// The report tables themselves are created in the tenant too, which lets the dictionary test see
// that they are left out.
const QStringList ReportTables = {"RBFOLDER", "RBITEM", "RBTABLE", "RBFIELD"};

// Gives each test fresh report tables and two ordinary ones, KUNDEN and PARAMETER, as material for
// the dictionary.
class Explorer : public test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // Returning from the base SetUp does not stop this one, so a skipped or failed start is
        // checked before tables are created.
        if (IsSkipped() || HasFatalFailure())
            return;
        test::createTables(db(), ReportTables + QStringList{"KUNDEN", "PARAMETER"});
    }
    QVariant one(const QString& sql, const QVariantList& params = {}) { return db().selectValue(sql, params); }
};

} // namespace

// 19 and 7 stand for codes without an entry of their own, which fall back to dtString; 14, 6 and
// 15 are codes that give dtUnknown instead.
TEST(ExplorerTypes, CodeTable)
{
    const QList<QPair<int, const char*>> cases = {{1, "dtBoolean"}, {3, "dtDate"},     {4, "dtString"},  {19, "dtString"},
                                                 {7, "dtString"},  {5, "dtMemo"},     {10, "dtDouble"}, {17, "dtDouble"},
                                                 {18, "dtDouble"}, {11, "dtInteger"}, {12, "dtShortInt"}, {14, "dtUnknown"},
                                                 {6, "dtUnknown"}, {15, "dtUnknown"}};
    for (const auto& [code, type] : cases)
        EXPECT_EQ(dataTypeOfCode(code), QString::fromLatin1(type)) << code;
}

TEST_P(Explorer, DictionaryFromTheTenantsTablesAndEmptiedAgain)
{
    // Six tables exist, but the four report tables are left out, which leaves 2.
    EXPECT_EQ(rebuildDictionary(db()), 2);
    const auto tables = dictionaryTables(db());
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[0], qMakePair(QStringLiteral("KUNDEN"), QStringLiteral("KUNDEN")));
    EXPECT_EQ(one("SELECT DATATYPE FROM RBFIELD WHERE TABLENAME = 'KUNDEN' AND FIELDNAME = 'KD_NUMMER'").toString().trimmed(),
              QStringLiteral("dtInteger"));
    EXPECT_EQ(one("SELECT DATATYPE FROM RBFIELD WHERE TABLENAME = 'KUNDEN' AND FIELDNAME = 'KD_FAXVERSAND'").toString().trimmed(),
              QStringLiteral("dtBoolean"));
    // The four flags joined in this order: selectable, searchable and sortable are T, autosearch
    // is F.
    EXPECT_EQ(one("SELECT SELECTABLE || SEARCHABLE || SORTABLE || AUTOSEARCH FROM RBFIELD WHERE FIELDNAME = 'KD_NAME1'").toString(),
              QStringLiteral("TTTF"));
    EXPECT_EQ(one("SELECT COUNT(*) FROM RBFIELD WHERE TABLENAME LIKE 'RB%'").toInt(), 0);

    // A failure half way (here: after the first table) leaves the dictionary as it was.
    db().exec("DELETE FROM RBTABLE WHERE TABLENAME = 'PARAMETER'");
    // With the row of PARAMETER removed, the dictionary holds 1 table where a rebuild would give
    // 2. A rebuild that was kept in spite of the failure would show in that number below.
    const int fields = one("SELECT COUNT(*) FROM RBFIELD").toInt();
    EXPECT_ANY_THROW(rebuildDictionary(db(), [](int done, int) {
        // Progress is reported after each table, so throwing at 1 stops the work when the old
        // content is already cleared and one of two tables is written.
        if (done == 1)
            throw std::runtime_error("Verbindung verloren");
    }));
    EXPECT_EQ(one("SELECT COUNT(*) FROM RBFIELD").toInt(), fields);
    EXPECT_EQ(dictionaryTables(db()).size(), 1);

    clearDictionary(db());
    EXPECT_TRUE(dictionaryTables(db()).isEmpty());
}

// Walks through the name rules for folders and reports, then takes the tree down from the inside
// out.
TEST_P(Explorer, NamesAreUniquePerFolderAndOnlyEmptyFoldersGo)
{
    ReportTree tree(db());
    const qint64 top = tree.addFolder(0, "Listen");
    const qint64 sub = tree.addFolder(top, "Kunden");
    EXPECT_THROW(tree.addFolder(top, "KUNDEN"), TreeError);
    EXPECT_NO_THROW(tree.addFolder(0, "Kunden"));  // another folder, another parent
    const qint64 report = tree.addReport(sub, "Umsatz");
    // Trimming and ignoring case together turn " umsatz " into the name already taken.
    EXPECT_THROW(tree.addReport(sub, " umsatz "), TreeError);
    const qint64 second = tree.addReport(sub, "Adressen");
    EXPECT_THROW(tree.renameReport(second, "UMSATZ"), TreeError);
    EXPECT_THROW(tree.deleteFolder(sub), TreeError);
    // top holds no report of its own; the subfolder alone is enough to refuse the delete.
    EXPECT_THROW(tree.deleteFolder(top), TreeError);
    // Both reports have to go before sub can be deleted; the refusals above have changed nothing.
    tree.deleteReport(report);
    tree.deleteReport(second);
    tree.deleteFolder(sub);
    // "Listen" and the "Kunden" at the top level are left.
    EXPECT_EQ(tree.folders().size(), 2);
}

TEST_P(Explorer, ABrokenTemplateIsRefusedWithItsLineAndTheSecondOfTwoSavesToo)
{
    ReportTree tree(db());
    const qint64 folder = tree.addFolder(0, "Listen");
    const qint64 id = tree.addReport(folder, "Umsatz");
    // Two users load the same state and so hold the same modification time; only the first to save
    // can succeed.
    ReportRow anna = *tree.load(id);
    ReportRow bernd = *tree.load(id);
    const QByteArray stored = anna.templateXml;

    const QByteArray broken = "<report>\n<section>\n<detail height=\"5\">\n<kringel/>\n</detail></section></report>";
    try {
        tree.save(anna, broken, "SELECT * FROM KUNDEN");
        FAIL() << "stored";
    } catch (const TreeError& e) {
        EXPECT_TRUE(e.message().contains("4")) << e.message().toStdString();
    }
    EXPECT_EQ(tree.load(id)->templateXml, stored);
    // The template is valid here, so the refusal comes from the statement alone. The row anna
    // stays usable, as neither refused save has altered it.
    EXPECT_THROW(tree.save(anna, stored, "DELETE FROM KUNDEN"), TreeError);

    const QByteArray good = "<report name=\"Umsatz\"><section><detail height=\"5\"><field width=\"50\" field=\"KD_NAME1\"/></detail></section></report>";
    // The stored time moves on by at least one second even if the test runs within one: loaded at
    // 09:26:53 and saved in the same second, it becomes 09:26:54. Without that step the next save
    // could pass the guard.
    tree.save(anna, good, "SELECT KD_NAME1 FROM KUNDEN");
    EXPECT_EQ(tree.load(id)->templateXml, good);
    EXPECT_EQ(tree.load(id)->statement, QStringLiteral("SELECT KD_NAME1 FROM KUNDEN"));
    try {
        // An empty statement is allowed and the template is the valid stored one, so only the time
        // guard can refuse this save.
        tree.save(bernd, stored, QString());
        FAIL() << "second save overwrote the first";
    } catch (const TreeError& e) {
        EXPECT_EQ(e.message(), FremdGeaendertText);
    }
    EXPECT_EQ(tree.load(id)->templateXml, good);
    // Anna's own next save goes through.
    tree.save(anna, good, "SELECT KD_NAME1, KD_ORT FROM KUNDEN");
    EXPECT_EQ(tree.load(id)->statement, QStringLiteral("SELECT KD_NAME1, KD_ORT FROM KUNDEN"));
}

// Copies a three-level tree twice, checks nesting and bytes, and then lets a copy fail.
TEST_P(Explorer, DemoTreeKeepsItsNestingWithNewNumbers)
{
    // The demonstration tenant: a file of its own; a child folder numbered
    // before its parent.
    QTemporaryDir demoDir;
    db::ConnectionParams demoParams;
    demoParams.engine = db::Engine::SQLite;
    demoParams.database = demoDir.filePath("KISTENHOF.ADD");
    demoParams.create = true;
    {
        db::Connection demo;
        demo.open(demoParams);
        test::createTables(demo, {"RBFOLDER", "RBITEM"});
        demo.exec("INSERT INTO RBFOLDER (FOLDERID, NAME, PARENTID) VALUES (1, 'Kind', 5)");
        demo.exec("INSERT INTO RBFOLDER (FOLDERID, NAME, PARENTID) VALUES (5, 'Eltern', 0)");
        demo.exec("INSERT INTO RBFOLDER (FOLDERID, NAME, PARENTID) VALUES (7, 'Enkel', 1)");
        // The length is given because the text contains a zero byte; without it the array would
        // end there after 19 of its 30 bytes.
        const QByteArray bytes("<report name=\"x\">\xc3\xa4\x00\x01</report>", 30);
        demo.exec("INSERT INTO RBITEM (FOLDERID, NAME, SIZE, ITEMTYPE, TEMPLATE) VALUES (7, 'Bericht', 30, 1, ?)", {bytes});
        demo.exec("INSERT INTO RBITEM (FOLDERID, NAME, SIZE, ITEMTYPE, TEMPLATE) VALUES (7, 'Bericht', 5, 2, ?)",
                  {QByteArray("SELECT 1")});
    }
    ReportTree tree(db());
    // A folder of the tenant's own shifts the numbering, so that old and new folder numbers
    // differ.
    tree.addFolder(0, "Eigenes");
    db::ReadingConnection demo;
    db::ConnectionParams readParams = demoParams;
    // Reading must find the file that is there and not create one.
    readParams.create = false;
    demo.open(readParams);
    for (int round = 1; round <= 2; ++round) {
        QStringList shown;
        const DemoCopyResult r = copyDemoTree(demo, db(), [&shown](const QString& s) { shown << s; });
        EXPECT_EQ(r.folders, 3);
        EXPECT_EQ(r.items, 2);
        // The old numbers, in their order.
        EXPECT_EQ(shown, (QStringList{"Folder : 1", "Folder : 5", "Folder : 7"}));
    }
    // The tenant's own folder and two copies of three folders: 1 + 2 * 3 = 7.
    EXPECT_EQ(one("SELECT COUNT(*) FROM RBFOLDER").toInt(), 7) << "twice gives the tree twice";
    auto rows = db().select("SELECT E.FOLDERID, K.FOLDERID, G.FOLDERID FROM RBFOLDER E "
                            "JOIN RBFOLDER K ON K.PARENTID = E.FOLDERID JOIN RBFOLDER G ON G.PARENTID = K.FOLDERID "
                            "WHERE E.NAME = 'Eltern' AND K.NAME = 'Kind' AND G.NAME = 'Enkel' AND E.PARENTID = 0");
    int trees = 0;
    QList<qint64> enkel;
    while (rows.next()) {
        ++trees;
        // The parent must have a new number, not the 5 it has in the demonstration file.
        EXPECT_NE(rows.value(0).toLongLong(), 5);
        enkel << rows.value(2).toLongLong();
    }
    EXPECT_EQ(trees, 2);
    // Each copy's innermost folder must hold its own report, with the zero byte and everything
    // after it intact.
    for (qint64 f : enkel) {
        EXPECT_EQ(one("SELECT TEMPLATE FROM RBITEM WHERE FOLDERID = ? AND ITEMTYPE = 1", {f}).toByteArray(),
                  QByteArray("<report name=\"x\">\xc3\xa4\x00\x01</report>", 30));
    }

    // A parent that is not there at all: the copy fails and nothing is left of it.
    {
        db::Connection writable;
        writable.open(demoParams);
        // Folder 42 exists nowhere, so the parent of "Waise" cannot be mapped to a new number.
        writable.exec("INSERT INTO RBFOLDER (FOLDERID, NAME, PARENTID) VALUES (9, 'Waise', 42)");
    }
    const int before = one("SELECT COUNT(*) FROM RBFOLDER").toInt();
    EXPECT_ANY_THROW(copyDemoTree(demo, db()));
    // The folders are inserted before the parents are mapped, so an unchanged count shows that the
    // inserts were rolled back too.
    EXPECT_EQ(one("SELECT COUNT(*) FROM RBFOLDER").toInt(), before);
}

KH_INSTANTIATE_DB_TEST(Explorer);
