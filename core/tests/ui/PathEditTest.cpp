// The folder and file fields: their dialog by button and keys, a cancel, a read-only field.
#include "core/ui/PathEdit.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace kh;

TEST(DirectoryEdit, TheDialogStartsAtTheTypedFolderAndACancelKeepsIt)
{
    DirectoryEdit edit;
    edit.dialogTitle = QStringLiteral("Wählen Sie das Ausgabeverzeichnis");
    edit.setText(QStringLiteral("/daten/alt"));
    QStringList asked;
    QString answer;
    edit.chooser = [&](const QString& title, const QString& start) {
        asked << title + QLatin1Char('|') + start;
        return answer;
    };
    QSignalSpy chosen(&edit, &DirectoryEdit::chosen);

    QTest::keyClick(&edit, Qt::Key_F4);
    EXPECT_EQ(asked, QStringList{"Wählen Sie das Ausgabeverzeichnis|/daten/alt"});
    EXPECT_EQ(edit.text(), "/daten/alt");
    EXPECT_EQ(chosen.count(), 0);

    answer = QStringLiteral("/daten/neu");
    QTest::keyClick(&edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(edit.text(), "/daten/neu");
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), "/daten/neu");

    answer = QStringLiteral("/daten/knopf");
    edit.chooseAction()->trigger();
    EXPECT_EQ(edit.text(), "/daten/knopf");

    // Plain keys still type.
    QTest::keyClicks(&edit, QStringLiteral("/x"));
    EXPECT_EQ(edit.text(), "/daten/knopf/x");

    edit.setReadOnly(true);
    asked.clear();
    QTest::keyClick(&edit, Qt::Key_F4);
    EXPECT_TRUE(asked.isEmpty());
}

TEST(FileNameEdit, TheDialogStartsAtTheInitialDirectoryUntilAFileIsTyped)
{
    FileNameEdit edit;
    edit.initialDirectory = QStringLiteral("/mandant/4");
    QStringList started;
    edit.chooser = [&](const QString&, const QString& start) {
        started << start;
        return QStringLiteral("/mandant/4/Preisliste1.pdf");
    };
    QTest::keyClick(&edit, Qt::Key_F4);
    QTest::keyClick(&edit, Qt::Key_F4);
    EXPECT_EQ(started, (QStringList{"/mandant/4", "/mandant/4/Preisliste1.pdf"}));
    EXPECT_EQ(edit.text(), "/mandant/4/Preisliste1.pdf");
}
