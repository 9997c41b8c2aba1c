// Number, money and date formats of dataset fields as grids show them, on
// both database engines.

#include "core/ui/GlobalWidgets.h"

#include "core/db/DataSetModel.h"
#include "core/db/Query.h"
#include "core/db/TypeMap.h"
#include "core/testsupport/DbTest.h"

#include <QTableView>

using namespace kh;
using namespace kh::db;

namespace {

// Sets up a table with six column types and two rows: one filled, one with NULL in its last four
// fields.
class FieldFormatTest : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or a fatal failure in the base leaves only the base's SetUp, so this one has to
        // stop by itself before it uses the database.
        if (IsSkipped() || HasFatalFailure()) return;
        const Engine e = engine();
        // The column types come from TypeMap for the engine in use, so that one statement serves
        // both.
        db().exec(QString("CREATE TABLE ARTIKEL (AR_NUMMER %1, AR_NAME %2, AR_PREIS %3, AR_GEWICHT %4, AR_SEIT %5, "
                          "AR_GEAENDERT %6)")
                      .arg(TypeMap::columnType(e, "INTEGER"), TypeMap::columnType(e, "CHAR", 20),
                           TypeMap::columnType(e, "MONEY"), TypeMap::columnType(e, "DOUBLE"),
                           TypeMap::columnType(e, "DATE"), TypeMap::columnType(e, "TIMESTAMP")));
        db().exec("INSERT INTO ARTIKEL VALUES (?, ?, ?, ?, ?, ?)",
                  {1234567, "Kiste Äpfel", QVariant::fromValue(*Currency::parse("1234.56")), -12.5,
                   QDate(2026, 12, 17), QDateTime(QDate(2026, 12, 17), QTime(8, 5))});
        // 2 sorts before 1234567, so in the query below this row is row 0 and the filled one row
        // 1.
        db().exec("INSERT INTO ARTIKEL (AR_NUMMER, AR_NAME) VALUES (?, ?)", {2, "leer"});
    }
    // The grid texts of a row, column by column.
    static QStringList row(const DataSetModel& m, int r)
    {
        QStringList out;
        for (int c = 0; c < m.columnCount(); ++c) out << m.data(m.index(r, c)).toString();
        return out;
    }
};

TEST_P(FieldFormatTest, GridsShowTheFieldsDisplayFormats)
{
    Query q(db(), "SELECT * FROM ARTIKEL ORDER BY AR_NUMMER");
    q.Open();
    DataSetModel model(q);

    // The model was built before the formats are set, so it must go by the fields' current formats
    // when it is asked for data. 1234.56 becomes 1.234,56, and the integer column stays ungrouped.
    SetFieldFormat(q, false);
    EXPECT_EQ(row(model, 1), (QStringList{"1234567", QString::fromUtf8("Kiste Äpfel"), "1.234,56", "-12,50",
                                          "17.12.2026", "17.12.2026 08:05:00"}));
    EXPECT_EQ(row(model, 0), (QStringList{"2", "leer", "", "", "", ""}));   // NULLs stay empty
    // The edit format has no thousands grouping, unlike the text shown in the grid.
    for (const char* name : {"AR_PREIS", "AR_GEWICHT"})
        EXPECT_EQ(q.FieldByName(name).editFormat(), "#####0.00") << name;
    EXPECT_EQ(q.FieldByName("AR_SEIT").editMask(), "!99/99/0000;1;_");
    EXPECT_EQ(q.FieldByName("AR_GEAENDERT").editMask(), "!99.99.9999 99:99;1_");
    for (const char* name : {"AR_NUMMER", "AR_NAME", "AR_SEIT", "AR_GEAENDERT"})
        EXPECT_EQ(q.FieldByName(name).displayFormat(), "") << name;

    // plain: whole numbers, the sign kept
    SetFieldFormat(q, true);
    // Takes the price and the weight only: 1234.56 rounds to 1235, and -12.5 goes away from zero
    // to -13.
    EXPECT_EQ(row(model, 1).mid(2, 2), (QStringList{"1235", "-13"}));

    // a grid changes only its number and money columns
    QTableView grid;
    grid.setModel(&model);
    // The pattern is written with a comma for groups and a point for decimals, but the output has
    // them the German way round; the text kg is carried over.
    SetDatengrid(&grid, "#,##0.000 kg");
    EXPECT_EQ(row(model, 1).mid(0, 4),
              (QStringList{"1234567", QString::fromUtf8("Kiste Äpfel"), "1.234,560 kg", "-12,500 kg"}));
    EXPECT_EQ(q.FieldByName("AR_NUMMER").displayFormat(), "");

    // the formats belong to the fields: reopening the same columns keeps them
    q.Close();
    q.Open();
    EXPECT_EQ(row(model, 1)[2], "1.234,560 kg");

    // A null grid and a view without a model must both be accepted.
    SetDatengrid(nullptr, "0");
    QTableView empty;
    SetDatengrid(&empty, "0");
}

KH_INSTANTIATE_DB_TEST(FieldFormatTest);

} // namespace
