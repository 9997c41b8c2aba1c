// The header file "Belegkopf.xml" and the reconciliation view, on both engines.
#include "exchange/khbtrans/rules/TDMBTRANS.h"

#include "core/base/Currency.h"
#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/Query.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

using namespace kh;

namespace {

// Fixture with the BELEG table and the BTRANSABGLEICH view in the test database. The tests put
// their documents in with doc() and then call the rule functions directly, without a window.
class BTransRules : public test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here. Otherwise the tables would be created on an engine that is not there.
        if (IsSkipped() || HasFatalFailure())
            return;
        test::createTables(db(), {QStringLiteral("BELEG")});
        test::createViews(db(), {QStringLiteral("BTRANSABGLEICH")});
    }
    // Inserts one sales document. The defaults describe a document with no source: urbeleg 0 and
    // an invalid urdatum, which is stored as NULL. The name holds an umlaut, an ampersand and
    // angle brackets to exercise encoding and escaping.
    void doc(const char* art, qint64 nr, const QDate& datum, qint64 urbeleg = 0, const QDate& urdatum = {}, bool done = false)
    {
        test::insertRow(db(), QStringLiteral("BELEG"),
                        {{QStringLiteral("BE_KENNZEICHEN"), QStringLiteral("V")}, {QStringLiteral("BE_BELEGART"), QString::fromLatin1(art)},
                         {QStringLiteral("BE_NUMMER"), nr}, {QStringLiteral("BE_DATUM"), datum},
                         {QStringLiteral("BE_NAME1"), QStringLiteral("Müller & Söhne <Obst>")},
                         {QStringLiteral("BE_NETTO"), QVariant::fromValue(Currency::fromDouble(1234.5))},
                         {QStringLiteral("BE_URBELEG"), urbeleg}, {QStringLiteral("BE_URDATUM"), urdatum.isValid() ? QVariant(urdatum) : QVariant()},
                         {QStringLiteral("BE_ERLEDIGT"), done}});
    }
};

// The range 1 to 9 covers all four numbers, so what drops out does so for another reason: 2 is
// done and 4 is an invoice. That leaves 1 and 3.
TEST_P(BTransRules, TheHeaderFileListsTheColumnsAndTheFilteredHeaders)
{
    doc("L", 1, QDate(2026, 3, 2));
    doc("L", 2, QDate(2026, 3, 3), 0, {}, true);   // done: not in the filtered view
    doc("L", 3, QDate(2026, 3, 4));
    doc("R", 4, QDate(2026, 3, 4));                // an invoice
    exchange::DocumentSelection sel;
    sel.filtered = true;
    sel.von = 1;
    sel.bis = 9;
    EXPECT_EQ(khbtrans::writeBelegkopfXml(db(), tempDir(), sel), 2);

    QFile f(QDir(tempDir()).filePath(QStringLiteral("Belegkopf.xml")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Compared as raw bytes, because an XML reader would not show a changed indentation or line
    // end.
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Database>\n  <Header>\n    <Table"));
    QXmlStreamReader x(bytes);
    QStringList path, fields, recordNr;
    QMap<QString, QString> fieldType, fieldSize, firstRecord;
    int recordFields = 0;
    QString current;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            path << x.name().toString();
            const auto a = x.attributes();
            if (x.name() == u"Field") {
                fields << a.value(QStringLiteral("Name")).toString();
                fieldType[fields.last()] = a.value(QStringLiteral("DataType")).toString();
                fieldSize[fields.last()] = a.value(QStringLiteral("Size")).toString();
            } else if (x.name() == u"Record") {
                recordNr << a.value(QStringLiteral("Nr")).toString();
            } else if (x.name() == u"RecordField") {
                current = a.value(QStringLiteral("Name")).toString();
                ++recordFields;
                // readElementText() reads up to and including the end tag, so the end branch below
                // never sees a RecordField. The path entry is therefore taken off here.
                const QString text = x.readElementText();
                // While one Record has been counted, the fields belong to the first document,
                // number 1.
                if (recordNr.size() == 1)
                    firstRecord[current] = text;
                path.removeLast();
            }
        } else if (x.isEndElement()) {
            path.removeLast();
        }
    }
    ASSERT_FALSE(x.hasError()) << x.errorString().toStdString();
    EXPECT_EQ(fields, db().catalogue().fieldNames(QStringLiteral("BELEG")));
    EXPECT_EQ(fieldType[QStringLiteral("BE_NUMMER")], QStringLiteral("INTEGER"));
    EXPECT_EQ(fieldType[QStringLiteral("BE_NAME1")], QStringLiteral("CHAR"));
    EXPECT_EQ(fieldSize[QStringLiteral("BE_NAME1")], QStringLiteral("50"));
    EXPECT_EQ(fieldType[QStringLiteral("BE_NETTO")], QStringLiteral("CURDOUBLE"));
    // Nr counts the records and is not the document number: documents 1 and 3 become records 1 and
    // 2.
    EXPECT_EQ(recordNr, QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    // Holds because no BELEG column is left out of the records, so each of the two records repeats
    // the full field list.
    EXPECT_EQ(recordFields, 2 * fields.size());
    EXPECT_EQ(firstRecord[QStringLiteral("BE_NUMMER")], QStringLiteral("1"));
    // Trimmed because the column is of type CHAR and its text may come padded.
    EXPECT_EQ(firstRecord[QStringLiteral("BE_NAME1")].trimmed(), QStringLiteral("Müller & Söhne <Obst>"));
    EXPECT_EQ(firstRecord[QStringLiteral("BE_DATUM")], QStringLiteral("02.03.2026"));
}

// Notes of the invoices: 501 from 12, 502 from 30, 503 from 7. Invoice 503 lies on the upper bound
// of 31 March and must still be listed, while 504 is one day past it. Document 12 is a delivery
// note and does not appear itself.
TEST_P(BTransRules, TheReconciliationListsInvoicesFromNotesOfTheDatesInTheChosenOrder)
{
    doc("R", 501, QDate(2026, 3, 10), 12, QDate(2026, 3, 1));
    doc("R", 502, QDate(2026, 3, 5), 30, QDate(2026, 2, 27));
    doc("R", 503, QDate(2026, 3, 31), 7, QDate(2026, 3, 20));
    doc("R", 504, QDate(2026, 4, 1), 8, QDate(2026, 3, 30));   // April
    doc("R", 505, QDate(2026, 3, 12));                          // not from a note
    doc("L", 12, QDate(2026, 3, 1));
    const auto rows = [&](khbtrans::AbgleichSort s) {
        const exchange::SqlCondition c = khbtrans::abgleich(QDate(2026, 3, 1), QDate(2026, 3, 31), s);
        kh::db::Query q(db());
        // The where member holds the whole statement here, not just a condition. Its parameters
        // come in the order from, to.
        q.setSQL(c.where);
        q.setParam(QStringLiteral("VON"), c.params[0]);
        q.setParam(QStringLiteral("BIS"), c.params[1]);
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.FieldByName(QStringLiteral("BE_NUMMER")).asString();
        return out.join(u',');
    };
    EXPECT_EQ(rows(khbtrans::AbgleichSort::Rechnungsnummer), QStringLiteral("501,502,503"));
    // Invoice dates 5, 10 and 31 March.
    EXPECT_EQ(rows(khbtrans::AbgleichSort::Rechnungsdatum), QStringLiteral("502,501,503"));
    // Note numbers 7, 12 and 30.
    EXPECT_EQ(rows(khbtrans::AbgleichSort::Lieferscheinnummer), QStringLiteral("503,501,502"));
    // Note dates 27 February, 1 March and 20 March.
    EXPECT_EQ(rows(khbtrans::AbgleichSort::Lieferscheindatum), QStringLiteral("502,501,503"));
}

KH_INSTANTIATE_DB_TEST(BTransRules);

} // namespace
