// The tenant picker of the programs started by hand: the list as read from
// the register, and what OK, Cancel and closing answer.
#include "core/app/TenantRecord.h"
#include "core/app/TenantRegister.h"
#include "core/ui/Tfrm_MandStart.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// The list object is built before any register exists, and the windows still show what
// writeRegister wrote later. Each window must therefore be created after the register.
class TenantPickerTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Writes the register MANDANTEN.DAT record by record.
    void writeRegister(const QList<std::pair<int, QString>>& tenants)
    {
        // The file is simply the encoded records one after another, so an empty list gives an
        // empty file.
        QByteArray bytes;
        for (const auto& [nr, name] : tenants) {
            kh::TenantRecord r = kh::newTenantRecord(nr);
            r.name = name;
            r.verz = dir.filePath(QStringLiteral("gone%1").arg(nr));   // a directory that does not exist
            bytes += kh::encodeTenantRecord(r);
        }
        QFile f(dir.filePath(QStringLiteral("MANDANTEN.DAT")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Must stay below dir, since its initializer uses the directory's path.
    kh::TenantList list{dir.path(), dir.filePath(QStringLiteral("KHLMD.INI"))};
};

TEST_F(TenantPickerTest, OkAnswersTheChosenRowsNumberAndTheRegisterStaysAsItWas)
{
    writeRegister({{1, "Fruchthof Nord"}, {12, "Gemuese Sued"}});
    // Takes the bytes before the window opens, for the comparison at the end: choosing a tenant
    // must not rewrite the register.
    const QByteArray before = [&] {
        QFile f(dir.filePath(QStringLiteral("MANDANTEN.DAT")));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    kh::Tfrm_MandStart w(list);
    EXPECT_EQ(w.windowTitle(), "Mandanten");
    EXPECT_EQ(w.size(), QSize(526, 460));
    EXPECT_EQ(w.result(), "0");
    w.show();
    ASSERT_EQ(w.grid()->model()->rowCount(), 2);
    EXPECT_EQ(w.grid()->model()->index(1, 1).data().toString(), "Gemuese Sued");
    EXPECT_EQ(w.grid()->columnWidth(0), 40);
    EXPECT_EQ(w.grid()->columnWidth(1), 400);
    // Rows count from 0, so this is the second record. The answer is its tenant number, 12, and
    // not the row.
    w.grid()->selectRow(1);
    w.okButton()->click();
    EXPECT_EQ(w.result(), "12");   // returned although its directory is gone
    EXPECT_FALSE(w.isVisible());
    QFile f(dir.filePath(QStringLiteral("MANDANTEN.DAT")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(TenantPickerTest, CancelClosingAndAnEmptyListAnswerZero)
{
    writeRegister({{3, "Obst"}});
    {
        kh::Tfrm_MandStart w(list);
        w.show();
        w.cancelButton()->click();
        EXPECT_EQ(w.result(), "0");
    }
    {
        kh::Tfrm_MandStart w(list);
        w.show();
        w.close();   // the window's close button
        EXPECT_EQ(w.result(), "0");
    }
    {
        QFile::remove(dir.filePath(QStringLiteral("MANDANTEN.DAT")));
        writeRegister({});
        kh::Tfrm_MandStart w(list);
        w.show();
        EXPECT_EQ(w.grid()->model()->rowCount(), 0);
        // With no rows there is nothing to choose, so even OK gives "0".
        w.okButton()->click();
        EXPECT_EQ(w.result(), "0");
    }
    // Through ShowMandStart: OK on the first row.
    QFile::remove(dir.filePath(QStringLiteral("MANDANTEN.DAT")));
    writeRegister({{7, "Kisten"}});
    // ShowMandStart does not return until the picker is closed, so the click is queued beforehand
    // and runs in the picker's own event loop. No row is selected here, so the answer "7" also
    // shows that the first row is chosen at the start.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<kh::Tfrm_MandStart*>(w); p && p->isVisible())
                p->okButton()->click();
    });
    EXPECT_EQ(kh::ShowMandStart(list), "7");
}

} // namespace
