// Columns made from the structure file keep what is written into them, on
// both engines: texts that look like numbers stay texts, bytes stay bytes,
// numbers at the limits of their kind come back exactly. Tenants of older
// releases get such columns through the field update, rows kept.
#include "ReorgFixture.h"
#include "core/app/Prompts.h"
#include "core/base/Currency.h"
#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/db/Field.h"
#include "core/db/Table.h"
#include "core/db/TypeMap.h"
#include "core/dbmaint/TDMREORG.h"
#include "core/testsupport/DbTest.h"

#include <QDir>

#include <cfloat>
#include <limits>

using namespace kh;
namespace db = kh::db;

namespace {

// Tables are built from the shipped structure file, values are written with plain SQL or through a
// dataset, and what comes back is compared with what went in. A test first calls
// useShippedStructure, which saves the structure file at the program's path, so that the table
// service behind create and updateFields finds the tables there. The connection, the program and
// the table service reorg come from the fixture and are shared by the helpers. The last test goes
// round create and builds its table with older declarations, then lets updateFields bring it up to
// date.
const QString kShipped = QStringLiteral(KH_SOURCE_DIR "/data/KISTENHOF.DBS");

// The helpers use ASSERT macros, which on failure leave only the helper: the test that called it
// runs on with the failure recorded.
class ColumnValues : public test::ReorgFixture
{
protected:
    // The shipped structure file, with extra tables where a test needs them.
    void useShippedStructure(const QList<TableStructure>& extra = {})
    {
        StructureFile dbs = StructureFile::load(kShipped);
        ASSERT_TRUE(dbs.existed());
        for (const TableStructure& t : extra)
            dbs.setTable(t);
        ASSERT_TRUE(dbs.save(TDMREORG::structurePath(program)));
    }
    void create(const QString& table)
    {
        ASSERT_TRUE(reorg.TabellePerSQLAnlegen(program, QString(), table, table, true));
    }
    // The field update of the table service for one table.
    void updateFields(const QString& table)
    {
        // The order matters: the position in UpdateTabellen selects the table whose lines are read
        // into FeldZeilen, and CheckName then works through them one by one. A table that is not
        // listed gives -1 and stops before its fields are asked for.
        reorg.DBSLeseAlleTabellenAus();
        const int index = int(reorg.UpdateTabellen.indexOf(table));
        ASSERT_GE(index, 0);
        reorg.DBSLeseFeldAus(index);
        for (const QString& line : reorg.FeldZeilen)
            reorg.CheckName(line, table);
    }

};

::testing::AssertionResult sameValue(const QVariant& expected, const QVariant& got)
{
    bool same = false;
    // The id of a type registered at run time cannot be a case label, so Currency is handled ahead
    // of the switch. Comparing the raw integers keeps any rounding of a double out of the result.
    if (expected.typeId() == qMetaTypeId<Currency>()) {
        same = got.typeId() == qMetaTypeId<Currency>() && got.value<Currency>().raw() == expected.value<Currency>().raw();
    } else {
        // Up to Bool the type must match as well as the value: a text "0042" that comes back as
        // the number 42 fails. Dates and times are compared after conversion, so the engine may
        // hand them over in another form. An expected type without a case, a plain int for
        // example, counts as different.
        switch (expected.typeId()) {
        case QMetaType::QString: same = got.typeId() == QMetaType::QString && got.toString() == expected.toString(); break;
        case QMetaType::QByteArray: same = got.typeId() == QMetaType::QByteArray && got.toByteArray() == expected.toByteArray(); break;
        case QMetaType::LongLong: same = got.typeId() == QMetaType::LongLong && got.toLongLong() == expected.toLongLong(); break;
        case QMetaType::Double: same = got.typeId() == QMetaType::Double && got.toDouble() == expected.toDouble(); break;
        case QMetaType::Bool: same = got.typeId() == QMetaType::Bool && got.toBool() == expected.toBool(); break;
        case QMetaType::QDate: same = got.toDate() == expected.toDate(); break;
        case QMetaType::QTime: same = got.toTime() == expected.toTime(); break;
        case QMetaType::QDateTime: same = got.toDateTime() == expected.toDateTime(); break;
        default: break;
        }
    }
    if (same)
        return ::testing::AssertionSuccess();
    // Amounts are shown as their raw count of ten-thousandths, so 123456 reads "123456e-4", which
    // is 12.3456.
    const auto shown = [](const QVariant& v) {
        return v.typeId() == qMetaTypeId<Currency>() ? QString::number(v.value<Currency>().raw()) + "e-4" : v.toString();
    };
    return ::testing::AssertionFailure() << "wrote " << expected.typeName() << " " << shown(expected).toStdString()
                                         << ", read " << got.typeName() << " " << shown(got).toStdString();
}

QVariant money(std::int64_t raw) { return QVariant::fromValue(Currency::fromRaw(raw)); }

TEST_P(ColumnValues, EveryKindOfColumnKeepsItsValuesExactly)
{
    // With SQLite's numeric affinity "0171234567" would come back as 171234567 and "1e5" as
    // 100000. The hundred ones are more digits than a double or a 64-bit integer can hold, and
    // still fit CHAR,120.
    const QVariantList texts = {QString("0171234567"), QString("00"), QString("1e5"), QString(" 12"), QString("1,5"),
                                QString("-0"), QString("0x1F"), QString(100, u'1'), QString("Müller & Söhne")};
    // The length is given because the text contains zero bytes; without it the array would end
    // before the first one and be empty.
    const QVariantList bytes = {QByteArray("\x00\x01\x00\xff", 4), QByteArray("0171234567"), QByteArray(16, '\0')};
    const QVariantList dates = {QDate(1900, 1, 1), QDate(2000, 2, 29), QDate(9999, 12, 31)};
    const QVariantList stamps = {QDateTime(QDate(1900, 1, 1), QTime(0, 0)),
                                 QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999))};
    // The 32-bit limits are widened to qint64 so that the variant holds a LongLong, the only
    // integer type sameValue accepts.
    const qint64 i32max = std::numeric_limits<qint32>::max(), i32min = std::numeric_limits<qint32>::min();
    const qint64 i64max = std::numeric_limits<qint64>::max(), i64min = std::numeric_limits<qint64>::min();
    // Amounts have at most 14 whole digits. Money is a binary double on
    // SQLite: exact to four decimals up to 15 significant digits, whole
    // amounts up to the limit.
    const QVariantList amounts = {money(999999999999999), money(-999999999999999), money(1),
                                  money(99999999999999 * Currency::Scale), money(-99999999999999 * Currency::Scale)};
    struct Kind
    {
        const char* type;
        const char* definition;
        QVariantList values;
    };
    // The values sit at the edge of each definition: NUMERIC,10,2 takes raw 999999999900, which is
    // 99999999.99 and fills all ten digits, and raw 100, which is 0.01, its smallest step.
    const Kind kinds[] = {
        {"LOGICAL", "LOGICAL", {true, false}},
        {"NUMERIC", "NUMERIC,10,2", {money(999999999900), money(-999999999900), money(100)}},
        {"DATE", "DATE", dates},
        {"CHAR", "CHAR,120", texts},
        {"CICHAR", "CICHAR", texts},
        {"MEMO", "MEMO", texts},
        {"BLOB", "BLOB", bytes},
        {"VARCHAR", "VARCHAR", texts},
        {"COMPACTDATE", "COMPACTDATE", dates},
        {"DOUBLE", "DOUBLE", {DBL_MAX, -DBL_MAX, DBL_MIN, 0.1, 1e5}},
        {"INTEGER", "INTEGER", {i32max, i32min, qint64(0)}},
        {"SHORT", "SHORT", {qint64(32767), qint64(-32768)}},
        {"TIME", "TIME", {QTime(0, 0), QTime(23, 59, 59, 999)}},
        {"TIMESTAMP", "TIMESTAMP", stamps},
        {"AUTOINC", "AUTOINC", {i32max, qint64(1)}},
        {"RAW", "RAW,16", bytes},
        {"CURDOUBLE", "CURDOUBLE", amounts},
        {"MONEY", "MONEY", amounts},
        {"ROWVERSION", "ROWVERSION", {i64max, i64min}},
        {"MODTIME", "MODTIME", stamps},
    };
    TableStructure all{"ALLETYPEN", {}, {}};
    for (const db::TypeMap::TypeInfo& t : db::TypeMap::types()) {
        // The loop runs over the types TypeMap knows, not over the list above, so a type added
        // there fails here until it is given values.
        const auto kind = std::find_if(std::begin(kinds), std::end(kinds), [&](const Kind& k) { return t.name == k.type; });
        ASSERT_NE(kind, std::end(kinds)) << "no values for " << t.name.toStdString();
        all.fields << StructureField{"F_" + t.name, kind->definition};
    }
    useShippedStructure({all});
    create("ALLETYPEN");

    for (const Kind& kind : kinds) {
        const QString column = QStringLiteral("F_") + kind.type;
        // The catalogue still speaks of the structure file's type (bytea of
        // PostgreSQL is BLOB and RAW alike and reads back as BLOB).
        if (!(isPostgres() && column == QLatin1String("F_RAW"))) {
            EXPECT_EQ(db().catalogue().column("ALLETYPEN", column)->typeName, QString(kind.type));
        }
        for (const QVariant& value : kind.values) {
            SCOPED_TRACE(column.toStdString() + " " + value.toString().toStdString());
            // Emptying the table first leaves one row after the insert, so the select needs no
            // condition. The insert names a single column, and the others are left to the engine.
            db().exec("DELETE FROM ALLETYPEN");
            db().exec(QString("INSERT INTO ALLETYPEN (%1) VALUES (?)").arg(column), {value});
            EXPECT_TRUE(sameValue(value, db().selectValue(QString("SELECT %1 FROM ALLETYPEN").arg(column))));
        }
    }
}

TEST_P(ColumnValues, ShippedTablesKeepNumberLikeTextsThroughADataset)
{
    useShippedStructure();
    create("USERTABLE");
    const QString rights(100, u'1');
    {
        db::Table users(db(), "USERTABLE");
        users.Open();
        users.Append();
        users.FieldByName("US_BEDNR").setValue(QString("0042"));
        users.FieldByName("US_NAME").setValue(QString("0171234567"));
        users.FieldByName("US_RECHTE").setValue(rights);
        users.Post();
    }
    db::Table users(db(), "USERTABLE");
    users.Open();
    ASSERT_FALSE(users.IsEmpty());
    EXPECT_EQ(users.FieldByName("US_BEDNR").asString(), "0042");
    EXPECT_EQ(users.FieldByName("US_NAME").asString(), "0171234567");
    EXPECT_EQ(users.FieldByName("US_RECHTE").asString(), rights);
}

// Older releases declared texts, dates and bytes on SQLite with the bare type
// names; PostgreSQL tables were always made as now.
QString olderReleaseType(db::Engine engine, const ColumnSpec& c)
{
    // A size or decimals left empty in the structure file converts to 0.
    QString type = db::TypeMap::columnType(engine, c.type, c.size.trimmed().toInt(), c.decimals.trimmed().toInt());
    if (engine == db::Engine::SQLite)
        type.remove(QStringLiteral("_TEXT")).remove(QStringLiteral("_BLOB"));
    return type;
}

TEST_P(ColumnValues, FieldUpdateRebuildsTablesOfAnOlderReleaseKeepingRows)
{
    useShippedStructure();
    const StructureFile dbs = StructureFile::load(kShipped);
    const TableStructure users = dbs.table("USERTABLE");
    // The table is created by direct SQL because the callback has to supply the older type names.
    // Its indexes follow, so that the rebuild has some to preserve.
    db().exec(createTableStatement(users, "USERTABLE", [&](const ColumnSpec& c) { return olderReleaseType(engine(), c); }));
    for (const QString& statement : createIndexStatements(users, "USERTABLE", [&](const QString& t, const QString& i) {
             return db().dialect().physicalIndexName(t, i);
         }))
        db().exec(statement);
    db().exec("INSERT INTO USERTABLE (US_BEDNR, US_NAME, US_RECHTE, US_LOGIN) VALUES (?, ?, ?, ?)",
              {"7", "Meier", "abc", QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))});

    // Names are put in upper case because PostgreSQL folds unquoted names to lower case; the list
    // keeps the catalogue's column order.
    const auto outdated = [&] {
        QStringList names;
        for (const db::ColumnInfo& c : db().catalogue().columns("USERTABLE"))
            if (c.outdatedDeclaration)
                names << c.name.toUpper();
        return names;
    };
    EXPECT_EQ(outdated(), isPostgres() ? QStringList()
                                       : QStringList({"US_LOGIN", "US_LOGOUT", "US_AENDATE", "US_RECHTE", "US_EINSTELLUNGEN"}));
    // The older declaration already reads back as MEMO, so the type name cannot tell old from new;
    // only outdatedDeclaration does.
    EXPECT_EQ(db().catalogue().column("USERTABLE", "US_RECHTE")->typeName, "MEMO");

    updateFields("USERTABLE");
    // One rebuild brings every column of the table up to date.
    EXPECT_EQ(reorg.StrH_Update,
              isPostgres() ? QStringList() : QStringList{"-USERTABLE-US_LOGIN Geändert: Feldtyp"});
    EXPECT_EQ(outdated(), QStringList());
    EXPECT_EQ(db().catalogue().column("USERTABLE", "US_RECHTE")->typeName, "MEMO");
    // A rebuild that copied the rows but dropped the indexes would pass the other checks and fail
    // here.
    EXPECT_EQ(db().catalogue().indexes("USERTABLE").size(), size_t(users.indexes.size()));

    EXPECT_EQ(db().selectValue("SELECT US_NAME FROM USERTABLE WHERE US_BEDNR = '7'").toString(), "Meier");
    EXPECT_EQ(db().selectValue("SELECT US_LOGIN FROM USERTABLE").toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    // The leading zero shows that the column now has text affinity in practice, beyond what the
    // catalogue says of it.
    db().exec("UPDATE USERTABLE SET US_RECHTE = ?", {"0171234567"});
    EXPECT_EQ(db().selectValue("SELECT US_RECHTE FROM USERTABLE").toString(), "0171234567");

    // The messages of the first run are cleared so that an empty list proves the second run found
    // nothing left to change.
    reorg.StrH_Update.clear();
    updateFields("USERTABLE");
    EXPECT_EQ(reorg.StrH_Update, QStringList());
}

KH_INSTANTIATE_DB_TEST(ColumnValues);

} // namespace
