// The four views of the appointment list on both engines over one fixture
// of NOTIZEN: the user's open appointments of today and of an earlier day,
// one of his done, another user's, and a note (kind "N") that is no
// appointment at all.
#include "core/app/TerminAnsichten.h"
#include "core/db/Query.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <QDate>

using namespace kh;

namespace {

class TerminAnsichtenTest : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {QStringLiteral("NOTIZEN")});
        const QDate frueher = heute.addDays(-3);
        struct Zeile { const char* betreff; const char* art; const char* user; QDate datum; QVariant erledigt; };
        const Zeile zeilen[] = {
            {"meins heute", "T", "KLEIN", heute, false},
            {"meins frueher", "T", "KLEIN", frueher, false},
            {"meins erledigt", "T", "KLEIN", heute, true},
            {"fremd heute", "T", "MAIER", heute, false},
            {"notiz", "N", "KLEIN", heute, false},
            // Entered without touching the done flag: open all the same.
            {"meins ohne Haken", "T", "KLEIN", heute.addDays(-7), QVariant()},
        };
        for (const Zeile& z : zeilen)
            kh::test::insertRow(db(), QStringLiteral("NOTIZEN"),
                                {{QStringLiteral("NO_BETREFF"), QString::fromLatin1(z.betreff)},
                                 {QStringLiteral("NO_ART"), QString::fromLatin1(z.art)},
                                 {QStringLiteral("NO_USERID"), QString::fromLatin1(z.user)},
                                 {QStringLiteral("NO_USER"), QStringLiteral("KLEIN")},
                                 {QStringLiteral("NO_TERMINDAT"), z.datum},
                                 {QStringLiteral("NO_ERLEDIGT"), z.erledigt}});
    }

    // The subjects the view shows, in its order; the dates never rise.
    QStringList zeige(TerminAnsicht ansicht)
    {
        kh::db::Query q(db());
        const QString standard = terminAnsichtSql(TerminAnsicht::Standard, db().dialect());
        setzeTerminAnsicht(q, ansicht, standard, QStringLiteral("KLEIN"), heute);
        q.Open();
        QStringList betreffe;
        QDate vorher;
        for (q.First(); !q.Eof(); q.Next()) {
            const QDate datum = q.FieldByName(QStringLiteral("NO_TERMINDAT")).asDate();
            if (vorher.isValid()) {
                EXPECT_LE(datum, vorher) << "newest appointment first";
            }
            vorher = datum;
            betreffe << q.FieldByName(QStringLiteral("NO_BETREFF")).asString();
        }
        return betreffe;
    }

    static QStringList sortiert(QStringList l)
    {
        l.sort();
        return l;
    }

    const QDate heute{2025, 6, 17};
};

} // namespace

TEST_P(TerminAnsichtenTest, EachViewShowsItsRowsNewestFirst)
{
    EXPECT_EQ(zeige(TerminAnsicht::Standard),
              (QStringList{"meins heute", "meins frueher", "meins ohne Haken"}));
    EXPECT_EQ(sortiert(zeige(TerminAnsicht::Alle)),
              sortiert({"meins heute", "meins frueher", "meins erledigt", "fremd heute", "meins ohne Haken"}));
    EXPECT_EQ(sortiert(zeige(TerminAnsicht::HeuteMeine)), sortiert({"meins heute", "meins erledigt"}));
    EXPECT_EQ(sortiert(zeige(TerminAnsicht::HeuteAlle)), sortiert({"meins heute", "meins erledigt", "fremd heute"}));
}

TEST_P(TerminAnsichtenTest, UserAndDayAreBoundNotWrittenIntoTheStatement)
{
    kh::db::Query q(db());
    const QString standard = terminAnsichtSql(TerminAnsicht::Standard, db().dialect());
    const QString listig = QStringLiteral("KLEIN' OR 'a'='a");
    setzeTerminAnsicht(q, TerminAnsicht::HeuteMeine, standard, listig, heute);
    EXPECT_FALSE(q.SQL().contains(QStringLiteral("KLEIN")));
    q.Open();
    EXPECT_TRUE(q.IsEmpty());
    // Back to the standard view: the kept text and the user again.
    setzeTerminAnsicht(q, TerminAnsicht::Standard, standard, QStringLiteral("MAIER"), heute);
    EXPECT_EQ(q.SQL(), standard);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1);
}

KH_INSTANTIATE_DB_TEST(TerminAnsichtenTest);
