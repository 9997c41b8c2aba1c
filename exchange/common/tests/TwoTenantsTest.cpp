// Two installations: the notes a tenant writes are read by another tenant of
// its own database (an SQLite tenant, as a branch would keep it), book there
// as the sales module books them at the sender, and travel back unchanged but
// their running numbers. Each side records the other's sender id.
#include "exchange/common/DocumentExchange.h"
#include "exchange/common/ExchangeFile.h"
#include "exchange/common/tests/ExchangeFixture.h"

#include "documents/Bookings.h"

#include "core/db/Catalogue.h"
#include "core/db/Connection.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace kh;
using namespace kh::exchange;

namespace {

// Every row of a table in key order, without its running numbers, one line
// per row ("COLUMN=value|..."). Both engines give a value its own type (a flag
// is a number on SQLite): the text says what the value is.
std::string rowsOf(kh::db::Connection& conn, const QString& table, const QString& order, const QString& except = {})
{
    QStringList columns;
    for (const kh::db::ColumnInfo& c : conn.catalogue().columns(table))
        if (!c.autoIncrement && c.name.compare(except, Qt::CaseInsensitive) != 0)
            columns << c.name.toUpper();
    QStringList out;
    kh::db::Rows r = conn.select(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(columns.join(u','), table, order));
    while (r.next()) {
        QStringList row;
        for (int i = 0; i < r.columnCount(); ++i) {
            const QVariant v = r.value(i);
            QString text = v.isNull() ? QStringLiteral("NULL") : v.toString();
            if (v.typeId() == QMetaType::Bool)
                text = v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
            row << columns[i] + u'=' + text;
        }
        out << row.join(u'|');
    }
    return out.join(u'\n').toStdString();
}

class TwoTenants : public test::ExchangeDbTest
{
protected:
    void SetUp() override
    {
        ExchangeDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QDir(tempDir()).mkpath(QStringLiteral("BRANCH"));
        kh::db::ConnectionParams p;
        p.engine = kh::db::Engine::SQLite;
        p.database = tempDir() + QStringLiteral("/BRANCH/KISTENHOF.ADD");
        p.create = true;
        p.applicationName = QStringLiteral("khtest");
        p.userName = QStringLiteral("FILIALE");
        branch.open(p);
        test::seedExchangeTenant(branch);
    }

    // What the sales module books for the lines of the sender's notes, with
    // sales options 3 and 5 set.
    void postThroughTheSalesModule()
    {
        kh::BookingSwitches s;
        s.stockArticles = true;
        s.articleAccounts = true;
        s.depositStock = true;
        s.lots = false;
        std::vector<QVariantMap> lines;
        kh::db::Rows r = db().select(QStringLiteral("SELECT * FROM BELEGPOS ORDER BY BP_BELEGNUMMER, BP_POSNR"));
        while (r.next()) {
            QVariantMap line;
            for (int i = 0; i < r.columnCount(); ++i)
                line.insert(r.columnName(i).toUpper(), r.value(i));
            lines.push_back(line);
        }
        kh::db::Transaction tx(db());
        for (const QVariantMap& line : lines) {
            const kh::BookingLine l = kh::bookingLineOf(line);
            kh::bookLine(db(), kh::LineMode::Insert, &l, nullptr, s);
        }
        tx.commit();
    }

    static ImportResult readInto(kh::db::Connection& conn, const QString& dir)
    {
        auto set = openImportSet(dir, {kHeaderFile, kLineFile});
        ImportOptions o;
        o.user = QStringLiteral("ANNA");
        // Options 3 and 5 as at the sender; 17: the line's price becomes the
        // article's, as the sales posting does.
        o.salesOptions = QStringLiteral("11111000000000001");
        return importDocuments(conn, *set[0], *set[1], QStringLiteral("V"), QStringLiteral("L"), o);
    }

    static QStringList sendersRecorded(kh::db::Connection& conn)
    {
        QStringList out;
        kh::db::Rows r = conn.select(QStringLiteral("SELECT DISTINCT EI_SENDER FROM EXCHANGE_IMPORTS"));
        while (r.next())
            out << r.value(0).toString();
        return out;
    }

    kh::db::Connection branch;
};

TEST_P(TwoTenants, NotesReadByAnotherTenantBookAsTheSalesModuleBooksThemAndComeBackUnchanged)
{
    note(30);
    articleLine(30, QStringLiteral("APF"));
    depositLine(30, 3, 4);
    note(31, {{QStringLiteral("BE_ADRESSNR"), 1002}, {QStringLiteral("BE_NAME1"), QStringLiteral("Gemüse Weiß")}});
    articleLine(31, QStringLiteral("APF"), {{QStringLiteral("BP_ADRESSNR"), 1002}, {QStringLiteral("BP_KART_ANZAHL"), 6.0},
                                            {QStringLiteral("BP_MENGE"), 7.5}, {QStringLiteral("BP_LMENGE"), 7.5},
                                            {QStringLiteral("BP_EINZELPREIS"), QVariant::fromValue(Currency::fromDouble(2.35))}});
    depositLine(31, 3, 2, {{QStringLiteral("BP_ADRESSNR"), 1002}});
    postThroughTheSalesModule();

    const QString heads = QStringLiteral("BE_NUMMER");
    const QString lines = QStringLiteral("BP_BELEGNUMMER, BP_POSNR");
    const auto headsSent = rowsOf(db(), QStringLiteral("BELEG"), heads);
    const auto linesSent = rowsOf(db(), QStringLiteral("BELEGPOS"), lines);

    // The branch reads what the head office wrote.
    const ExportResult sent = exportDocuments(db(), exportDir(), QStringLiteral("V"), QStringLiteral("L"), {});
    ASSERT_EQ(sent.documents, 2);
    {
        auto set = openImportSet(exportDir(), {kHeaderFile, kLineFile});
        const CheckResult check = checkDocuments(branch, *set[0], *set[1], QStringLiteral("V"), QStringLiteral("L"));
        EXPECT_FALSE(check.errors) << check.log.join(u'|').toStdString();
    }
    const ImportResult atBranch = readInto(branch, exportDir());
    ASSERT_FALSE(atBranch.failed) << atBranch.error.toStdString();
    EXPECT_EQ(atBranch.read, 2);

    // Its documents are the sender's, its balances those the sales module booked there.
    EXPECT_EQ(rowsOf(branch, QStringLiteral("BELEG"), heads), headsSent);
    EXPECT_EQ(rowsOf(branch, QStringLiteral("BELEGPOS"), lines), linesSent);
    EXPECT_EQ(rowsOf(branch, QStringLiteral("ARTIKEL"), QStringLiteral("AR_ARTIKELNUMMER")),
              rowsOf(db(), QStringLiteral("ARTIKEL"), QStringLiteral("AR_ARTIKELNUMMER")));
    EXPECT_EQ(rowsOf(branch, QStringLiteral("PFANDART"), QStringLiteral("PF_NUMMER")),
              rowsOf(db(), QStringLiteral("PFANDART"), QStringLiteral("PF_NUMMER")));
    // The customer's deposit record also learns the line's exchange flag,
    // which the sales module leaves to the master data.
    const QString accounts = QStringLiteral("AA_TYP, AA_ADRNR, AA_ART, AA_HARTNR");
    EXPECT_EQ(rowsOf(branch, QStringLiteral("ADRARTIKEL"), accounts, QStringLiteral("AA_TAUSCHOK")),
              rowsOf(db(), QStringLiteral("ADRARTIKEL"), accounts, QStringLiteral("AA_TAUSCHOK")));
    EXPECT_EQ(branch.selectValue(QStringLiteral("SELECT COUNT(*) FROM ADRARTIKEL WHERE AA_ART = 'P' AND AA_TAUSCHOK = ?"), {true}).toInt(), 2);

    // The two installations are told apart: the branch recorded the head office.
    const QString headOffice = senderIdOf(db());
    const QString branchId = senderIdOf(branch);
    EXPECT_NE(headOffice, branchId);
    EXPECT_EQ(sendersRecorded(branch), QStringList{headOffice});

    // Back to the head office, whose notes were deleted meanwhile: the same
    // documents; the branch's set is not taken for the one read before.
    removeNotes();
    const QString back = tempDir() + QStringLiteral("/BRANCH/EXPORT");
    QDir().mkpath(back);
    ASSERT_EQ(exportDocuments(branch, back, QStringLiteral("V"), QStringLiteral("L"), {}).documents, 2);
    const ImportResult atHeadOffice = readInto(db(), back);
    ASSERT_FALSE(atHeadOffice.failed) << atHeadOffice.error.toStdString();
    EXPECT_FALSE(atHeadOffice.nothingBooked);
    EXPECT_EQ(atHeadOffice.read, 2);
    EXPECT_EQ(rowsOf(db(), QStringLiteral("BELEG"), heads), headsSent);
    EXPECT_EQ(rowsOf(db(), QStringLiteral("BELEGPOS"), lines), linesSent);
    EXPECT_EQ(sendersRecorded(db()), QStringList{branchId});
}

KH_INSTANTIATE_DB_TEST(TwoTenants);

} // namespace
