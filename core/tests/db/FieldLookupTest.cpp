// Fields found by name: the same string object asked again, strings whose
// characters change under the same address, names of fields built anew.

#include "core/db/Backend.h"
#include "core/db/DbError.h"
#include "core/db/Table.h"
#include "core/db/TypeMap.h"
#include "core/testsupport/DbTest.h"

#include <cstring>

using namespace kh::db;

namespace {

class FieldLookupTest : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const Engine e = engine();
        db().exec(QString("CREATE TABLE KUNDEN (KD_NUMMER %1, KD_SEIT %2, KD_MEMO %3)")
                      .arg(TypeMap::columnType(e, "INTEGER"), TypeMap::columnType(e, "DATE"), TypeMap::columnType(e, "MEMO")));
        db().exec("INSERT INTO KUNDEN (KD_NUMMER, KD_MEMO) VALUES (7, 'Notiz')");
    }
};

// The same literal every call, as a line of program code gives it.
QString halb() { return QStringLiteral("HALB"); }
QString doppelt() { return QStringLiteral("DOPPELT"); }

TEST_P(FieldLookupTest, CharactersChangedUnderTheSameAddressFindTheirOwnField)
{
    Table t(db(), "KUNDEN");
    t.Open();
    // Text the string does not own: the owner writes other characters there.
    char16_t raw[] = u"KD_SEIT";
    const QString wide = QString::fromRawData(reinterpret_cast<const QChar*>(raw), 7);
    char latin[] = "KD_SEIT";
    struct Case
    {
        const char* now;
        const char* field;   // nullptr: no such field
    };
    for (const Case& c : {Case{"KD_SEIT", "KD_SEIT"}, Case{"KD_MEMO", "KD_MEMO"}, Case{"kd_memo", "KD_MEMO"},
                          Case{"KD_SEIX", nullptr}, Case{"KD_SEIT", "KD_SEIT"}}) {
        for (int i = 0; i < 7; ++i) raw[i] = char16_t(c.now[i]);
        std::memcpy(latin, c.now, 7);
        const QString name = QString::fromLatin1(c.now);
        for (Field* f : {t.FindField(wide), t.FindField(wide), t.FindField(QLatin1StringView(latin)),
                         t.FindField(QLatin1StringView(latin)), t.FindField(name)}) {
            if (!c.field) {
                EXPECT_EQ(f, nullptr) << c.now;
                continue;
            }
            ASSERT_NE(f, nullptr) << c.now;
            EXPECT_EQ(f->name(), c.field) << c.now;
        }
    }
    EXPECT_EQ(t.FieldByName(QLatin1StringView("kd_memo")).asString(), "Notiz");
    try {
        t.FieldByName(QLatin1StringView("KD_SEIX"));
        ADD_FAILURE() << "unknown field found";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), ErrorCode::FieldNotFound);
    }
}

TEST_P(FieldLookupTest, NamesFoundBeforeFollowTheFieldsBuiltAnew)
{
    Table t(db(), "KUNDEN");
    t.addCalculatedField("DOPPELT", FieldType::Integer);
    t.addCalculatedField("HALB", FieldType::Float);
    t.OnCalcFields = [](DataSet& ds) {
        if (Field* f = ds.FindField(doppelt())) f->setValue(ds.FieldByName(QLatin1StringView("KD_NUMMER")).asInteger() * 2);
        if (Field* f = ds.FindField(halb())) f->setValue(ds.FieldByName(QLatin1StringView("KD_NUMMER")).asInteger() / 2.0);
    };
    t.Open();
    EXPECT_EQ(t.FieldByName(doppelt()).asInteger(), 14);
    EXPECT_DOUBLE_EQ(t.FieldByName(halb()).asFloat(), 3.5);
    const int halbVorher = t.FieldByName(halb()).index();
    t.Close();

    // The field before it goes: the same literals must find the fields as they are now.
    ASSERT_TRUE(t.removeCalculatedField("DOPPELT"));
    EXPECT_EQ(t.FindField(doppelt()), nullptr);
    ASSERT_NE(t.FindField(halb()), nullptr);
    EXPECT_EQ(t.FindField(halb())->index(), halbVorher - 1);
    EXPECT_EQ(t.FindField(halb())->name(), "HALB");

    // Opened again with a field added between: still each its own.
    t.addCalculatedField("DREIFACH", FieldType::Integer);
    t.OnCalcFields = [](DataSet& ds) {
        ds.FieldByName(halb()).setValue(ds.FieldByName(QLatin1StringView("KD_NUMMER")).asInteger() / 2.0);
        ds.FieldByName(QLatin1StringView("DREIFACH")).setValue(ds.FieldByName(QLatin1StringView("KD_NUMMER")).asInteger() * 3);
    };
    t.Open();
    EXPECT_EQ(t.FindField(doppelt()), nullptr);
    EXPECT_DOUBLE_EQ(t.FieldByName(halb()).asFloat(), 3.5);
    EXPECT_EQ(t.FieldByName(QLatin1StringView("DREIFACH")).asInteger(), 21);
    EXPECT_EQ(t.FieldByName(QLatin1StringView("KD_NUMMER")).asInteger(), 7);
    EXPECT_EQ(&t.FieldByName(QLatin1StringView("KD_MEMO")), &t.FieldByName(QStringLiteral("KD_MEMO")));
}

} // namespace

KH_INSTANTIATE_DB_TEST(FieldLookupTest);

// Dates as statements bind them: four-digit years in ISO form, every other as before.
TEST(DateText, DatesBoundAsIsoText)
{
    using kh::db::detail::isoDate;
    EXPECT_EQ(isoDate(QDate(2024, 2, 29)), "2024-02-29");
    EXPECT_EQ(isoDate(QDate(1, 1, 1)), "0001-01-01");
    EXPECT_EQ(isoDate(QDate(999, 12, 31)), "0999-12-31");
    EXPECT_EQ(isoDate(QDate(9999, 12, 31)), "9999-12-31");
    EXPECT_EQ(isoDate(QDate(1970, 10, 5)), "1970-10-05");
    for (const QDate& d : {QDate(10000, 1, 1), QDate(-1, 6, 15), QDate()})
        EXPECT_EQ(isoDate(d), d.toString(Qt::ISODate)) << d.year();
}
