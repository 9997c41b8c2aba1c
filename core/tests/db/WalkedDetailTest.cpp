// A detail table walked with its master shows, for every master row, the rows
// a statement for that row alone gives: forwards, backwards and jumping, with
// a range and a condition of its own, and whatever another connection wrote
// between two moves. Its rows post as any row and a change made elsewhere
// while one is edited is not overwritten. A browse-only detail shows another
// connection's write once its age bound has passed (on SQLite at once), its
// own connection's writes at the next move, and inside a transaction at once;
// so does a chain of browse-only tables, each walked with the one before.

#include "core/db/Connection.h"
#include "core/db/Table.h"
#include "core/db/TypeMap.h"
#include "core/testsupport/DbTest.h"

#include <chrono>
#include <functional>
#include <thread>

using namespace kh::db;

namespace {

class WalkedDetailTest : public kh::test::DbEngineTest
{
protected:
    QString type(const char* name, int size = 0) { return TypeMap::columnType(engine(), name, size); }
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // headers linked by number and kind; header 3 has no lines, and
        // header 2 of kind 'B' shares its number with one of kind 'A'
        db().exec(QString("CREATE TABLE KOPF (K_NR %1, K_ART %2)").arg(type("INTEGER"), type("CHAR", 1)));
        db().exec(QString("CREATE TABLE POS (P_KOPF %1, P_ART %2, P_NR %3, P_TEXT %4)")
                      .arg(type("INTEGER"), type("CHAR", 1), type("INTEGER"), type("CHAR", 20)));
        for (const auto& [nr, art] : std::vector<std::pair<int, const char*>>{{1, "A"}, {2, "A"}, {2, "B"}, {3, "A"}, {4, "A"}, {5, "A"}})
            db().exec("INSERT INTO KOPF (K_NR, K_ART) VALUES (?, ?)", {nr, QString(art)});
        // inserted out of order: the order shown is the lines' own
        const std::vector<std::tuple<int, const char*, int>> lines{
            {2, "A", 30}, {1, "A", 12}, {5, "A", 51}, {2, "B", 21}, {1, "A", 10}, {4, "A", 40},
            {2, "A", 20}, {1, "A", 11}, {5, "A", 50}, {2, "B", 22}, {9, "A", 90}};
        for (const auto& [kopf, art, nr] : lines)
            db().exec("INSERT INTO POS (P_KOPF, P_ART, P_NR, P_TEXT) VALUES (?, ?, ?, 'Zeile')", {kopf, QString(art), nr});
    }
    static void openLinked(Table& kopf, Table& pos)
    {
        kopf.setIndexFieldNames("K_NR;K_ART");
        kopf.Open();
        pos.setIndexFieldNames("P_NR");
        pos.setMasterSource(&kopf, "K_NR;K_ART", "P_KOPF;P_ART");
        pos.Open();
    }
    static QList<int> shown(Table& pos)
    {
        QList<int> out;
        for (pos.First(); !pos.Eof(); pos.Next()) out << int(pos.FieldByName("P_NR").asInteger());
        return out;
    }
    // What a statement for the master's current row alone gives.
    QList<int> stored(Table& kopf, const QString& extra = {}, const QVariantList& extraParams = {})
    {
        QVariantList params{kopf.FieldByName("K_NR").value(), kopf.FieldByName("K_ART").value()};
        params << extraParams;
        Rows r = db().select("SELECT P_NR FROM POS WHERE P_KOPF = ? AND P_ART = ?" + extra + " ORDER BY P_NR", params);
        QList<int> out;
        while (r.next()) out << r.value(0).toInt();
        return out;
    }
    // Every header in the order visited, each compared with its stored lines.
    void expectEveryRow(Table& kopf, Table& pos, const std::vector<int>& visit, const QString& extra = {},
                        const QVariantList& extraParams = {})
    {
        for (int row : visit) {
            kopf.setRecNo(row);
            ASSERT_EQ(kopf.RecNo(), row);
            EXPECT_EQ(shown(pos), stored(kopf, extra, extraParams))
                << "header " << kopf.FieldByName("K_NR").asInteger() << qPrintable(kopf.FieldByName("K_ART").asString());
        }
    }
};

TEST_P(WalkedDetailTest, EveryHeaderShowsItsOwnLinesForwardsBackwardsAndJumping)
{
    for (const bool browseOnly : {false, true}) {
        SCOPED_TRACE(browseOnly ? "browse-only" : "plain");
        db().exec("UPDATE KOPF SET K_NR = 1 WHERE K_NR = 9");   // as the first round left it
        Table kopf(db(), "KOPF");
        Table pos(db(), "POS");
        pos.setBrowseOnly(browseOnly, 60000);
        openLinked(kopf, pos);
        expectEveryRow(kopf, pos, {1, 2, 3, 4, 5, 6});
        expectEveryRow(kopf, pos, {6, 5, 4, 3, 2, 1});
        expectEveryRow(kopf, pos, {4, 1, 6, 3, 3, 2, 5});
        // by the master's own moves as well
        kopf.First();
        EXPECT_EQ(shown(pos), (QList<int>{10, 11, 12}));
        kopf.Next();
        EXPECT_EQ(shown(pos), (QList<int>{20, 30}));
        kopf.Next();
        EXPECT_EQ(shown(pos), (QList<int>{21, 22}));
        kopf.Next();
        EXPECT_TRUE(shown(pos).isEmpty());
        kopf.Prior();
        EXPECT_EQ(shown(pos), (QList<int>{21, 22}));

        // a header whose number is changed shows the lines of its new number
        kopf.First();
        kopf.Edit();
        kopf.FieldByName("K_NR").setValue(9);
        kopf.Post();
        EXPECT_EQ(shown(pos), (QList<int>{90}));
    }
}

// A detail not marked browse-only asks at every move.
TEST_P(WalkedDetailTest, AWriteOfAnotherConnectionBetweenTwoMovesIsSeen)
{
    Table kopf(db(), "KOPF");
    Table pos(db(), "POS");
    ASSERT_FALSE(pos.browseOnly());
    openLinked(kopf, pos);
    auto other = openSecondConnection();
    kopf.First();
    kopf.Next();
    ASSERT_EQ(shown(pos), (QList<int>{20, 30}));
    // lines of headers behind the current one: added, removed, changed
    other->exec("INSERT INTO POS (P_KOPF, P_ART, P_NR, P_TEXT) VALUES (2, 'B', 23, 'neu')");
    kopf.Next();
    EXPECT_EQ(shown(pos), (QList<int>{21, 22, 23}));
    other->exec("DELETE FROM POS WHERE P_KOPF = 4");
    kopf.Next();
    kopf.Next();
    EXPECT_TRUE(shown(pos).isEmpty());
    other->exec("UPDATE POS SET P_TEXT = 'anders' WHERE P_NR = 51");
    kopf.Next();
    pos.Locate("P_NR", 51);
    EXPECT_EQ(pos.FieldByName("P_TEXT").asString().trimmed(), "anders");
    // and back to a header seen before
    other->exec("UPDATE POS SET P_KOPF = 3 WHERE P_NR = 30");
    kopf.First();
    kopf.Next();
    EXPECT_EQ(shown(pos), (QList<int>{20}));
    kopf.Next();
    kopf.Next();
    EXPECT_EQ(shown(pos), (QList<int>{30}));
}

TEST_P(WalkedDetailTest, ARangeAndAConditionOfTheDetailHoldForEveryHeader)
{
    Table kopf(db(), "KOPF");
    Table pos(db(), "POS");
    openLinked(kopf, pos);
    pos.setRange({11}, {50});
    expectEveryRow(kopf, pos, {1, 2, 3, 4, 5, 6, 2, 1}, " AND P_NR BETWEEN 11 AND 50");
    pos.cancelRange();
    pos.setFilterCondition("P_NR <> ?", {20});
    expectEveryRow(kopf, pos, {1, 2, 3, 4, 5, 6, 5, 1}, " AND P_NR <> ?", {20});
    pos.setFilterCondition(QString());
    expectEveryRow(kopf, pos, {1, 2, 3, 4, 5, 6});
}

TEST_P(WalkedDetailTest, ALineOfALaterHeaderPostsAndAChangeElsewhereIsNotOverwritten)
{
    Table kopf(db(), "KOPF");
    Table pos(db(), "POS");
    openLinked(kopf, pos);
    for (kopf.First(); kopf.RecNo() < 5; kopf.Next()) shown(pos);
    ASSERT_EQ(shown(pos), (QList<int>{40}));
    pos.First();
    pos.Edit();
    pos.FieldByName("P_TEXT").setValue("gebucht");
    pos.Post();
    EXPECT_EQ(db().selectValue("SELECT P_TEXT FROM POS WHERE P_NR = 40").toString().trimmed(), "gebucht");
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM POS WHERE P_TEXT = 'gebucht'").toInt(), 1);
    // the next header's lines after the post are what is stored
    kopf.Next();
    EXPECT_EQ(shown(pos), (QList<int>{50, 51}));

    if (!isPostgres()) return;   // SQLite keeps no row versions; record locks guard it
    auto other = openSecondConnection();
    pos.First();
    pos.Edit();
    pos.FieldByName("P_TEXT").setValue("meins");
    other->exec("UPDATE POS SET P_TEXT = 'fremd' WHERE P_NR = 50");
    try {
        pos.Post();
        FAIL() << "lost update";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), ErrorCode::RecordChanged);
    }
    pos.Cancel();
    EXPECT_EQ(db().selectValue("SELECT P_TEXT FROM POS WHERE P_NR = 50").toString().trimmed(), "fremd");
}

TEST_P(WalkedDetailTest, ABrowseOnlyDetailShowsAnotherConnectionsWriteOnceItsBatchIsOld)
{
    Table kopf(db(), "KOPF");
    Table pos(db(), "POS");
    pos.setBrowseOnly(true, 60000);
    openLinked(kopf, pos);
    auto other = openSecondConnection();
    kopf.First();
    ASSERT_EQ(shown(pos), (QList<int>{10, 11, 12}));
    other->exec("INSERT INTO POS (P_KOPF, P_ART, P_NR, P_TEXT) VALUES (2, 'A', 25, 'neu')");
    kopf.Next();
    if (isPostgres()) {
        // inside the bound the rows read for every header serve the move
        EXPECT_EQ(shown(pos), (QList<int>{20, 30}));
    } else {
        // SQLite reads the lines at every move
        EXPECT_EQ(shown(pos), (QList<int>{20, 25, 30}));
    }

    // past the bound the next move reads again, forwards and back
    pos.setBrowseOnly(true, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    kopf.Next();
    kopf.Prior();
    EXPECT_EQ(shown(pos), (QList<int>{20, 25, 30}));
    other->exec("DELETE FROM POS WHERE P_KOPF = 1");
    other->exec("UPDATE POS SET P_TEXT = 'anders' WHERE P_NR = 40");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    expectEveryRow(kopf, pos, {5, 1, 3, 2, 4, 6});
    kopf.setRecNo(5);
    ASSERT_TRUE(pos.Locate("P_NR", 40));
    EXPECT_EQ(pos.FieldByName("P_TEXT").asString().trimmed(), "anders");
}

TEST_P(WalkedDetailTest, ABrowseOnlyDetailShowsItsOwnConnectionsWriteAtTheNextMove)
{
    Table kopf(db(), "KOPF");
    Table pos(db(), "POS");
    pos.setBrowseOnly(true, 60000);
    openLinked(kopf, pos);
    kopf.First();
    ASSERT_EQ(shown(pos), (QList<int>{10, 11, 12}));
    // by a statement, by another table and by a row read back
    db().exec("INSERT INTO POS (P_KOPF, P_ART, P_NR, P_TEXT) VALUES (2, 'A', 25, 'neu')");
    kopf.Next();
    EXPECT_EQ(shown(pos), (QList<int>{20, 25, 30}));
    {
        Table andere(db(), "POS");
        andere.Open();
        ASSERT_TRUE(andere.Locate("P_NR", 21));
        andere.Delete();
    }
    kopf.Next();
    EXPECT_EQ(shown(pos), (QList<int>{22}));
    db().select("INSERT INTO POS (P_KOPF, P_ART, P_NR, P_TEXT) VALUES (2, 'B', 23, 'neu') RETURNING P_NR").next();
    kopf.Prior();
    kopf.Next();
    EXPECT_EQ(shown(pos), (QList<int>{22, 23}));
    // undone in a transaction: gone again at the next move
    {
        Transaction tx(db());
        db().exec("DELETE FROM POS WHERE P_KOPF = 2 AND P_ART = 'B'");
        kopf.Prior();
        kopf.Next();
        EXPECT_TRUE(shown(pos).isEmpty());
        tx.rollback();
    }
    kopf.Prior();
    kopf.Next();
    EXPECT_EQ(shown(pos), (QList<int>{22, 23}));
}

TEST_P(WalkedDetailTest, InsideATransactionABrowseOnlyDetailReadsAtEveryMove)
{
    Table kopf(db(), "KOPF");
    Table pos(db(), "POS");
    pos.setBrowseOnly(true, 60000);
    openLinked(kopf, pos);
    auto other = openSecondConnection();
    kopf.First();
    ASSERT_EQ(shown(pos), (QList<int>{10, 11, 12}));
    other->exec("INSERT INTO POS (P_KOPF, P_ART, P_NR, P_TEXT) VALUES (2, 'A', 25, 'neu')");
    Transaction tx(db(), false);
    kopf.Next();
    EXPECT_EQ(shown(pos), (QList<int>{20, 25, 30}));
    tx.commit();
}

// A chain of three browse-only tables, as a turnover list walks it: groups,
// their documents (linked by one field), the documents' lines (by two). The
// groups are more than one read ahead takes, one document has more lines than
// a batch holds, some have none, one group has no number; lines of kind 'B'
// share numbers with documents of kind 'A'.
TEST_P(WalkedDetailTest, AChainOfBrowseOnlyTablesShowsEveryRowsOwnDetailsWhereverItIsWalked)
{
    db().exec(QString("CREATE TABLE GRP (G_NR %1)").arg(type("INTEGER")));
    db().exec(QString("CREATE TABLE DOK (D_GRP %1, D_NR %2, D_ART %3)").arg(type("INTEGER"), type("INTEGER"), type("CHAR", 1)));
    db().exec(QString("CREATE TABLE ZEI (Z_DOK %1, Z_ART %2, Z_NR %3)").arg(type("INTEGER"), type("CHAR", 1), type("INTEGER")));
    const auto insert = [&](const QString& head, const std::vector<QVariantList>& rows) {
        for (size_t at = 0; at < rows.size(); at += 300) {
            QStringList values;
            QVariantList params;
            for (size_t r = at; r < std::min(rows.size(), at + 300); ++r) {
                values << "(" + QStringList(rows[r].size(), "?").join(", ") + ")";
                params << rows[r];
            }
            db().exec(head + " VALUES " + values.join(", "), params);
        }
    };
    std::vector<QVariantList> groups{{QVariant()}}, documents, lines;
    int document = 0;
    for (int g = 1; g <= 300; ++g) {
        groups.push_back({g});
        for (int d = 0; d < g % 4; ++d) {
            ++document;
            documents.push_back({g, document, QString("A")});
            const int count = document == 40 ? 5200 : document % 5;
            for (int z = 0; z < count; ++z) lines.push_back({document, QString("A"), document * 10000 + z});
            if (document % 7 == 0) {
                documents.push_back({g, document, QString("B")});
                lines.push_back({document, QString("B"), document * 10000 + 9999});
            }
        }
    }
    insert("INSERT INTO GRP (G_NR)", groups);
    insert("INSERT INTO DOK (D_GRP, D_NR, D_ART)", documents);
    insert("INSERT INTO ZEI (Z_DOK, Z_ART, Z_NR)", lines);

    Table grp(db(), "GRP");
    Table dok(db(), "DOK");
    Table zei(db(), "ZEI");
    dok.setBrowseOnly(true, 60000);
    zei.setBrowseOnly(true, 60000);
    grp.setIndexFieldNames("G_NR");
    grp.Open();
    dok.setIndexFieldNames("D_NR;D_ART");
    dok.setMasterSource(&grp, "G_NR", "D_GRP");
    dok.Open();
    zei.setIndexFieldNames("Z_NR");
    zei.setMasterSource(&dok, "D_NR;D_ART", "Z_DOK;Z_ART");
    zei.Open();
    const auto column = [](Table& t, const char* field) {
        QList<int> out;
        for (t.First(); !t.Eof(); t.Next()) out << int(t.FieldByName(field).asInteger());
        return out;
    };
    const auto stored = [&](const QString& sql, const QVariantList& params) {
        QList<int> out;
        Rows r = db().select(sql, params);
        while (r.next()) out << r.value(0).toInt();
        return out;
    };
    // every document of the current group and the lines of each, as stored now
    const auto expectGroup = [&] {
        const QVariant g = grp.FieldByName("G_NR").value();
        const QList<int> numbers = stored("SELECT D_NR FROM DOK WHERE D_GRP = ? ORDER BY D_NR, D_ART", {g});
        ASSERT_EQ(column(dok, "D_NR"), numbers) << "group " << g.toInt();
        for (dok.First(); !dok.Eof(); dok.Next()) {
            const QVariantList link{dok.FieldByName("D_NR").value(), dok.FieldByName("D_ART").value()};
            ASSERT_EQ(column(zei, "Z_NR"), stored("SELECT Z_NR FROM ZEI WHERE Z_DOK = ? AND Z_ART = ? ORDER BY Z_NR", link))
                << "document " << link[0].toInt() << qPrintable(link[1].toString());
        }
    };
    const auto walk = [&](const std::vector<int>& visit) {
        for (int row : visit) {
            grp.setRecNo(row);
            ASSERT_EQ(grp.RecNo(), row);
            expectGroup();
            if (HasFatalFailure()) return;
        }
    };
    std::vector<int> forwards, backwards, jumping;
    for (int r = 1; r <= 301; ++r) forwards.push_back(r);
    backwards.assign(forwards.rbegin(), forwards.rend());
    for (int r = 1; r <= 301; ++r) jumping.push_back(1 + (r * 97) % 301);
    walk(forwards);
    walk(backwards);
    walk(jumping);
    // the master's own moves, the last document of a group before the next group
    for (grp.First(); !grp.Eof(); grp.Next()) {
        dok.Last();
        expectGroup();
        if (HasFatalFailure()) return;
    }

    // this connection's write shows at the next move, in rows read ahead as well
    grp.setRecNo(2);
    db().exec("INSERT INTO ZEI (Z_DOK, Z_ART, Z_NR) VALUES (3, 'A', 39999)");
    db().exec("DELETE FROM ZEI WHERE Z_DOK = 6");
    db().exec("INSERT INTO DOK (D_GRP, D_NR, D_ART) VALUES (5, 900, 'A')");
    walk({3, 4, 5, 6, 7});
    // another's once the age bound has passed
    auto other = openSecondConnection();
    other->exec("INSERT INTO ZEI (Z_DOK, Z_ART, Z_NR) VALUES (11, 'A', 119999)");
    other->exec("DELETE FROM ZEI WHERE Z_DOK = 14 AND Z_ART = 'B'");
    other->exec("INSERT INTO DOK (D_GRP, D_NR, D_ART) VALUES (9, 901, 'A')");
    dok.setBrowseOnly(true, 20);
    zei.setBrowseOnly(true, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    walk(forwards);
}

// A browse-only detail in the order of an index over a date running
// downwards and an amount, with nulls, equal dates and negative amounts (and
// on PostgreSQL a NaN), or in the order of a text: each header's lines in the
// order a statement for that header gives, walked either way.
TEST_P(WalkedDetailTest, ABrowseOnlyDetailShowsItsLinesInTheOrderOfItsIndex)
{
    db().exec(QString("CREATE TABLE WERT (W_KOPF %1, W_NR %1, W_DATUM %2, W_BETRAG %3, W_TEXT %4)")
                  .arg(type("INTEGER"), type("DATE"), type("DOUBLE"), type("CHAR", 10)));
    db().exec("CREATE INDEX IND_W ON WERT (W_KOPF, W_DATUM DESC, W_BETRAG)");
    const QVariant noDate, noAmount;
    const std::vector<std::tuple<int, QVariant, QVariant, const char*>> rows{
        {1, QDate(2025, 3, 1), 5.0, "b"},    {1, noDate, 1.0, "a"},          {1, QDate(2025, 3, 1), -2.5, "B"},
        {1, QDate(2024, 12, 31), 0.0, "c"},  {1, QDate(2025, 3, 1), noAmount, "a2"}, {1, noDate, -7.0, "z"},
        {2, QDate(2025, 1, 2), 3.0, "x"},    {2, QDate(2025, 1, 3), 3.0, "y"},
        {4, QDate(2020, 1, 1), -1.0, "m"},   {4, QDate(2030, 1, 1), -1.0, "n"}, {4, QDate(2025, 6, 6), 1e300, "o"},
        {5, noDate, noAmount, "q"},          {5, QDate(2025, 6, 6), -1e300, "p"}};
    // the NaNs first, where a sort that took them for equal to any number would leave them
    if (engine() == Engine::PostgreSQL) {
        db().exec("INSERT INTO WERT (W_KOPF, W_NR, W_DATUM, W_BETRAG, W_TEXT) VALUES (1, 99, DATE '2025-03-01', 'NaN', 'nan')");
        db().exec("INSERT INTO WERT (W_KOPF, W_NR, W_DATUM, W_BETRAG, W_TEXT) VALUES (4, 98, DATE '2030-01-01', 'NaN', 'nan')");
    }
    int nr = 0;
    for (const auto& [kopf, datum, betrag, text] : rows)
        db().exec("INSERT INTO WERT (W_KOPF, W_NR, W_DATUM, W_BETRAG, W_TEXT) VALUES (?, ?, ?, ?, ?)",
                  {kopf, ++nr, datum, betrag, QString(text)});
    for (const bool byText : {false, true}) {
        SCOPED_TRACE(byText ? "by text" : "by index");
        Table kopf(db(), "KOPF");
        Table wert(db(), "WERT");
        wert.setBrowseOnly(true, 60000);
        kopf.setIndexFieldNames("K_NR;K_ART");
        kopf.Open();
        if (byText)
            wert.setIndexFieldNames("W_TEXT;W_NR");
        else
            wert.setIndexName("IND_W");
        wert.setMasterSource(&kopf, "K_NR", "W_KOPF");
        wert.Open();
        const QString order = byText ? " ORDER BY W_TEXT, W_NR" : " ORDER BY W_KOPF, W_DATUM DESC, W_BETRAG";
        for (const std::vector<int>& visit : {std::vector<int>{1, 2, 3, 4, 5, 6}, std::vector<int>{6, 5, 4, 3, 2, 1}}) {
            for (int row : visit) {
                kopf.setRecNo(row);
                QList<int> shown, stored;
                for (wert.First(); !wert.Eof(); wert.Next()) shown << int(wert.FieldByName("W_NR").asInteger());
                Rows r = db().select("SELECT W_NR FROM WERT WHERE W_KOPF = ?" + order, {kopf.FieldByName("K_NR").value()});
                while (r.next()) stored << r.value(0).toInt();
                EXPECT_EQ(shown, stored) << "header " << kopf.FieldByName("K_NR").asInteger();
            }
        }
    }
}

// What moves the count a browse-only detail trusts, and what leaves it.
TEST_P(WalkedDetailTest, EveryStatementThatMayWriteMovesTheWriteCount)
{
    const struct
    {
        const char* what;
        std::function<void(Connection&)> run;
        bool writes;
    } cases[] = {
        {"select", [](Connection& c) { c.selectValue("SELECT COUNT(*) FROM POS"); }, false},
        {"select, named", [](Connection& c) { c.select("SELECT P_NR FROM POS WHERE P_KOPF = :K", QVariantMap{{"K", 1}}).next(); }, false},
        {"insert", [](Connection& c) { c.exec("INSERT INTO POS (P_KOPF, P_ART, P_NR) VALUES (7, 'A', 70)"); }, true},
        {"update, named", [](Connection& c) { c.exec("UPDATE POS SET P_TEXT = :T WHERE P_NR = 70", QVariantMap{{"T", "x"}}); }, true},
        {"insert returning", [](Connection& c) {
             c.select("INSERT INTO POS (P_KOPF, P_ART, P_NR) VALUES (7, 'A', 71) RETURNING P_NR").next();
         }, true},
        {"script", [](Connection& c) { c.execScript("DELETE FROM POS WHERE P_NR = 71"); }, true},
        {"rollback", [](Connection& c) {
             c.begin();
             c.rollback();
         }, true},
    };
    for (const auto& k : cases) {
        const qint64 before = db().writeCount();
        k.run(db());
        EXPECT_EQ(db().writeCount() != before, k.writes) << k.what;
    }
}

} // namespace

KH_INSTANTIATE_DB_TEST(WalkedDetailTest);
