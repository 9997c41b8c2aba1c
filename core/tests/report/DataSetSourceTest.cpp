// Report pipelines over datasets of the database layer, on both engines.
#include "core/db/Query.h"
#include "core/report/DataSetSource.h"
#include "core/testsupport/DbTest.h"

using namespace kh;

namespace {
class DataSetPipeline : public test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db().exec(QStringLiteral("CREATE TABLE KUNDE (KD_NR INTEGER, KD_NAME VARCHAR(40))"));
        db().exec(QStringLiteral("INSERT INTO KUNDE VALUES (1, 'Apfel'), (2, 'Birne'), (3, 'Quitte')"));
    }
};

QStringList names(const QList<QVariantMap>& records)
{
    QStringList out;
    for (const QVariantMap& r : records)
        out << r.value(QStringLiteral("KD_NAME")).toString();
    return out;
}
} // namespace

TEST_P(DataSetPipeline, AllRecordsOrOnlyTheCurrentOne)
{
    db::Query query(db(), QStringLiteral("SELECT KD_NR, KD_NAME FROM KUNDE ORDER BY KD_NR"));
    query.Open();
    report::DataSetSource source(query);
    report::Pipeline pipeline(QStringLiteral("Kunden"));
    pipeline.setSource(&source);

    EXPECT_EQ(names(pipeline.records()), (QStringList{"Apfel", "Birne", "Quitte"}));

    query.First();
    query.Next();
    pipeline.setRange(report::PipelineRange::CurrentRecord);
    const QList<QVariantMap> current = pipeline.records();
    EXPECT_EQ(names(current), QStringList{"Birne"});
    EXPECT_EQ(current.first().value(QStringLiteral("KD_NR")).toInt(), 2);
    // Reading the current record leaves the dataset where it stands.
    EXPECT_EQ(query.FieldByName(QStringLiteral("KD_NAME")).asString(), QStringLiteral("Birne"));

    // Field names without regard to case; unknown fields give nothing.
    EXPECT_EQ(source.value(QStringLiteral("kd_name")).toString(), QStringLiteral("Birne"));
    EXPECT_FALSE(source.value(QStringLiteral("KD_ORT")).isValid());
}

// A window that moves to its newest document stands on the last record with
// the end flag set: that record is still the one to print.
TEST_P(DataSetPipeline, TheLastRecordIsCurrentAfterMovingToTheEnd)
{
    db::Query query(db(), QStringLiteral("SELECT KD_NR, KD_NAME FROM KUNDE ORDER BY KD_NR"));
    query.Open();
    report::DataSetSource source(query);
    report::Pipeline pipeline(QStringLiteral("Kunden"));
    pipeline.setSource(&source);
    pipeline.setRange(report::PipelineRange::CurrentRecord);
    for (const char* move : {"Last", "Next past the end"}) {
        SCOPED_TRACE(move);
        if (QByteArray(move) == "Last")
            query.Last();
        else
            query.Next();
        ASSERT_TRUE(query.Eof());
        EXPECT_EQ(names(pipeline.records()), QStringList{"Quitte"});
        EXPECT_EQ(source.value(QStringLiteral("KD_NR")).toInt(), 3);
    }
    // All records are still read once each.
    pipeline.setRange(report::PipelineRange::AllRecords);
    EXPECT_EQ(names(pipeline.records()), (QStringList{"Apfel", "Birne", "Quitte"}));
}

TEST_P(DataSetPipeline, EmptyOrClosedDatasetGivesNoRecords)
{
    db::Query query(db(), QStringLiteral("SELECT KD_NR, KD_NAME FROM KUNDE WHERE KD_NR > 99"));
    report::DataSetSource source(query);
    report::Pipeline pipeline(QStringLiteral("Kunden"));
    pipeline.setSource(&source);
    EXPECT_TRUE(pipeline.records().isEmpty()); // closed
    query.Open();
    EXPECT_TRUE(pipeline.records().isEmpty());
    pipeline.setRange(report::PipelineRange::CurrentRecord);
    EXPECT_TRUE(pipeline.records().isEmpty());
    EXPECT_FALSE(source.value(QStringLiteral("KD_NAME")).isValid());
}

KH_INSTANTIATE_DB_TEST(DataSetPipeline);
