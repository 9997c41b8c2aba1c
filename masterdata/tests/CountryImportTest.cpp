// The country import of the auxiliary tables, on both engines, from files
// written by hand as the import rules describe them.
#include "masterdata/CountryImport.h"

#include "core/db/DbError.h"
#include "core/db/Field.h"
#include "core/db/Query.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

using namespace kh;

// Cuts single lines into fields first, then imports whole files into KHBASIS. The fixture opens a
// live query on the 'EG' rows, importCountries appends through that query, and names() reads the
// result back with a select of its own.
TEST(CountryImportLine, CommasAndUnquotedBlanksSeparate)
{
    // A comma and a blank each end a field, so ", " leaves an empty one between AT and Österreich.
    // Inside quotes both are plain text, and a doubled quote stands for one.
    const struct { const char* line; QStringList fields; } cases[] = {
        {"DE,Deutschland,,D,EUR,49,276", {"DE", "Deutschland", "", "D", "EUR", "49", "276"}},
        {"DE,Deutschland,1,D,EUR,49,276,", {"DE", "Deutschland", "1", "D", "EUR", "49", "276", ""}},
        {"NL,Neder land,1,NL,EUR,31,528", {"NL", "Neder", "land", "1", "NL", "EUR", "31", "528"}},
        {"GB,\"Groß, \"\"Britannien\"\"\",3,GB,GBP,44,826", {"GB", "Groß, \"Britannien\"", "3", "GB", "GBP", "44", "826"}},
        {"AT, Österreich", {"AT", "", "Österreich"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitCountryLine(QString::fromUtf8(c.line)), c.fields) << c.line;
}

namespace {
class CountryImport : public test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        test::createTables(db(), {QStringLiteral("KHBASIS")});
        countries = std::make_unique<db::Query>(db(), QStringLiteral("SELECT * FROM KHBASIS WHERE KH_ART = 'EG'"));
        countries->setRequestLive(true);
        // The file has no column for KH_ART. Setting it here gives each appended row the value
        // that the query selects by.
        countries->OnNewRecord = [](db::DataSet& ds) { ds.FieldByName(QStringLiteral("KH_ART")).setValue(QStringLiteral("EG")); };
        countries->Open();
    }
    QStringList names()
    {
        QStringList n;
        // Sorted by the number from the last column: 040, 250, 276.
        db::Rows r = db().select(QStringLiteral("SELECT KH_A1 FROM KHBASIS ORDER BY KH_IND1"));
        while (r.next())
            n << r.value(0).toString();
        return n;
    }
    std::unique_ptr<db::Query> countries;
};
} // namespace

TEST_P(CountryImport, HeaderSkippedRowsAppendedAShortLineStopsWithEarlierRowsKept)
{
    EXPECT_EQ(importCountries(*countries, "Code,Name,STNR,KFZ,ISO,Vorwahl,Nr\r\nDE,Deutschland,,D,EUR,49,276\r\n"
                                          "AT,\xD6sterreich,2,A,EUR,43,040\r\nFR,Frankreich,3,F,EUR,33,250\r\n"),
              3);
    EXPECT_EQ(names(), QStringList({"Österreich", "Frankreich", "Deutschland"}));
    db().exec(QStringLiteral("DELETE FROM KHBASIS"));
    // Reopened, so that the query no longer holds the rows just deleted by SQL.
    countries->Close();
    countries->Open();
    try {
        // The first line is skipped along with its byte order mark. Italy has two fields and
        // raises the error, so Switzerland is already stored and Spain is not reached.
        importCountries(*countries, "\xEF\xBB\xBFKopf\nCH,Schweiz,4,CH,CHF,41,756\nIT,Italien\nES,Spanien,5,E,EUR,34,724\n");
        ADD_FAILURE() << "no error";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("BAD-(24) ")));
    }
    EXPECT_EQ(names(), QStringList({"Schweiz"}));
}

KH_INSTANTIATE_DB_TEST(CountryImport);
