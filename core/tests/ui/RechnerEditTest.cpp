// The numeric edit with its F3 calculator and the text-file editor call.
#include "core/ui/RechnerEdit.h"
#include "core/ui/TFrm_SQL.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include "core/testsupport/ModalDialog.h"

#include <gtest/gtest.h>

using namespace kh;

namespace {

Currency eur(const char* t) { return *Currency::parse(QString::fromLatin1(t)); }

TEST(RechnerEdit, CalculatesTheFourOperations)
{
    struct Case { const char* text; std::optional<const char*> result; };
    const Case cases[] = {
        {"12,5*3 + 4", "41.5"},     {"3 * 0,10", "0.30"},     {"100 / 3", "33.3333"},
        {"2 + 3 * 4", "14"},        {"(2 + 3) * 4", "20"},    {"-5 + 2", "-3"},
        {"1.234,56 - 0,56", "1234"}, {"10 : 4", "2.5"},       {"6 x 7", "42"},
        {"1 / 0", std::nullopt},    {"", std::nullopt},       {"2 +", std::nullopt},
        {"(1 + 2", std::nullopt},   {"1e3", std::nullopt},    {"abc", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Currency> r = rechnerAuswerten(QString::fromUtf8(c.text));
        if (c.result) {
            ASSERT_TRUE(r);
            EXPECT_EQ(*r, eur(*c.result));
        } else {
            EXPECT_FALSE(r);
        }
    }
}

TEST(RechnerEdit, F3OpensTheCalculatorAndTakesItsResult)
{
    RechnerEdit edit;
    edit.setText("12,50");
    QStringList edited;
    QObject::connect(&edit, &QLineEdit::textEdited, [&](const QString& t) { edited << t; });
    kh::test::whenModal<TFrm_Rechner>([](TFrm_Rechner& d) {
        EXPECT_EQ(d.Ed_Ausdruck->text(), "12,50");
        d.Ed_Ausdruck->setText("12,50 * 3");
        QTest::keyClick(d.Ed_Ausdruck, Qt::Key_Return);
    });
    QTest::keyClick(&edit, Qt::Key_F3);
    EXPECT_EQ(edit.value(), eur("37.50"));
    EXPECT_EQ(edit.text(), "37,50");
    EXPECT_EQ(edited, QStringList{"37,50"});

    // Cancelled, or no result: the field stays.
    kh::test::whenModal<TFrm_Rechner>([](TFrm_Rechner& d) {
        d.Ed_Ausdruck->setText("1 / 0");
        QTest::keyClick(d.Ed_Ausdruck, Qt::Key_Return);   // refused, stays open
        EXPECT_TRUE(d.isVisible());
        d.reject();
    });
    QTest::keyClick(&edit, Qt::Key_F3);
    EXPECT_EQ(edit.text(), "37,50");

    edit.setDecimals(0);
    edit.setValue(eur("3"));
    EXPECT_EQ(edit.text(), "3");
    edit.setText("");
    EXPECT_EQ(edit.value(), Currency());
    edit.setText("drei");
    EXPECT_FALSE(edit.value());
}

TEST(RechnerEdit, TakesOnlyWhatAGermanNumberIsWrittenWith)
{
    struct Case { const char* typed; const char* shown; };
    const Case cases[] = {
        {"12,50", "12,50"}, {"1.234,56", "1.234,56"}, {"-3", "-3"},
        {"Kaffee", ""}, {"12a,5", "12,5"}, {"1,2,3", "1,23"}, {"4*5", "45"},
    };
    for (const Case& c : cases) {
        RechnerEdit edit;
        QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown)) << c.typed;
    }
}

TEST(ZeigeTextDatei, EditsAndSavesTheFileInItsCodePage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("LISTE.INI");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("B\xFCro\r\nPorto\r\n");
    }
    kh::test::whenModal<TFrm_SQL>([](TFrm_SQL& d) {
        EXPECT_EQ(d.windowTitle(), "LISTE.INI");
        EXPECT_EQ(d.Memo->toPlainText(), "Büro\nPorto\n");
        d.Memo->setPlainText("Büro\nGebühr");
        QTest::mouseClick(d.SB_Uebernehmen, Qt::LeftButton);
    });
    EXPECT_TRUE(ZeigeTextDatei(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("B\xFCro\r\nGeb\xFChr"));
    f.close();

    kh::test::whenModal<TFrm_SQL>([](TFrm_SQL& d) {
        d.Memo->setPlainText("verworfen");
        QTest::mouseClick(d.SB_Schliessen, Qt::LeftButton);
    });
    EXPECT_FALSE(ZeigeTextDatei(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("B\xFCro\r\nGeb\xFChr"));
}

} // namespace
