/*
 * Keeps form settings in an INI file, with a section per storage object and keys made of two names
 * joined by an underscore. The test writes through the class and looks at the raw file, then
 * replaces the file and reads through the class.
 */
#include "core/base/FormStorage.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kh::FormStorage;

TEST(FormStorageTest, KeysValuesAndBooleanSpellings)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("KHFIBU.INI");
    FormStorage st(path, "Schnittstelle");
    EXPECT_FALSE(st.readString("DirEdit_FIBU", "Text"));
    ASSERT_TRUE(st.writeString("DirEdit_FIBU", "Text", "/daten/fibu"));
    ASSERT_TRUE(st.writeBool("CB_Prot", "Checked", true));
    ASSERT_TRUE(st.writeBool("CB_WE", "Checked", false));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("[Schnittstelle]")) << text.constData();
    EXPECT_TRUE(text.contains("DirEdit_FIBU_Text=/daten/fibu")) << text.constData();
    EXPECT_TRUE(text.contains("CB_Prot_Checked=TRUE"));
    EXPECT_TRUE(text.contains("CB_WE_Checked=FALSE"));
    // The same QFile is opened again below, which would fail while it is still open.
    f.close();

    // Another program changed the file meanwhile: the next read sees it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Section and keys come back in other capitals and must still match.
    f.write("[schnittstelle]\r\ncb_prot_checked=y\r\nCB_WE_Checked=no\r\nCB_ZA_Checked=vielleicht\r\n"
            "CB_A_Checked=Yes\r\nCB_B_Checked=N\r\n");
    f.close();
    EXPECT_EQ(st.readBool("CB_Prot", "Checked"), true);
    EXPECT_EQ(st.readBool("CB_WE", "Checked"), false);
    EXPECT_EQ(st.readBool("CB_A", "Checked"), true);
    EXPECT_EQ(st.readBool("CB_B", "Checked"), false);
    // An unknown word and a missing key both give no value, so neither can be mistaken for a
    // stored FALSE.
    EXPECT_EQ(st.readBool("CB_ZA", "Checked"), std::nullopt);
    EXPECT_EQ(st.readBool("CB_Fehlt", "Checked"), std::nullopt);
}
