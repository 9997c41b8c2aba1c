/*
 * Pins how the program reads its surroundings: switches from the INI file, help numbers for forms,
 * a tag for the operating system, and the printer and named lists. Most tests feed tables or texts
 * straight into plain functions; only the flags need a file on disk. Unknown or unusable input
 * leads to a fixed fallback instead of an error.
 */
#include "core/base/HelpContexts.h"
#include "core/base/NamedStringLists.h"
#include "core/base/ProgramEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kh;

TEST(SystemFlags, OnlyTheInteger1SwitchesOn)
{
    QTemporaryDir tmp;
    QFile f(tmp.filePath("kistenhof.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file name, section and keys differ in case from what is asked for, and "sa = 1" has
    // blanks around the sign. Still, "2", "yes" and an empty value must leave their switches off.
    f.write("[system]\r\nsa = 1\r\nAD=2\r\nWIN7CHECK=yes\r\nPAINTOFF=\r\n");
    f.close();

    SystemFlags flags = readSystemFlags(tmp.filePath("KISTENHOF.INI"));
    EXPECT_TRUE(flags.schnellAnmeldung);
    EXPECT_FALSE(flags.aussendienst);
    EXPECT_FALSE(flags.win7Check);
    EXPECT_FALSE(flags.paintOff);

    flags = readSystemFlags(tmp.filePath("sub/FEHLT.INI"));
    EXPECT_FALSE(flags.schnellAnmeldung || flags.aussendienst || flags.win7Check || flags.paintOff);
    EXPECT_FALSE(QFile::exists(tmp.filePath("sub")));
}

TEST(HelpContexts, LookupByFormNameWithFallbackTo1000)
{
    const QStringList& table = embeddedHelpContexts();
    EXPECT_EQ(table.first(), "FRM_MENUE=10000");
    EXPECT_EQ(table.last(), "Frm_Fibu=10084");
    struct Case { QStringList table; const char* form; int context; };
    // A number of 0 and the text "x12" count as no entry and fall back to 1000, while " 42 " is
    // trimmed and used.
    const Case cases[] = {
        {table, "FRM_KUNDEN", 10007},
        {table, "frm_EKBeleg", 3000},
        {table, "Frm_Fehlerjournal", 1005},
        {table, "Frm_Unbekannt", 1000},
        {table, "", 1000},
        {{"Frm_A=0", "Frm_B=x12", "Frm_C= 42 "}, "frm_a", 1000},
        {{"Frm_A=0", "Frm_B=x12", "Frm_C= 42 "}, "Frm_B", 1000},
        {{"Frm_A=0", "Frm_B=x12", "Frm_C= 42 "}, "FRM_C", 42},
    };
    for (const auto& c : cases)
        EXPECT_EQ(helpContextFor(c.table, QString::fromLatin1(c.form)), c.context) << c.form;
}

TEST(ProgramEnvironment, OsTagLastMatchWins)
{
    struct Case { const char* product; const char* tag; };
    const Case cases[] = {
        {"  Microsoft Windows 7 Professional ", "WIN7"},
        {"Microsoft Windows XP", "WINXP"},
        {"windows 2000", "WIN2000"},
        {"Windows XP Vista", "VISTA"},
        {"Windows 7 Windows XP", "WINXP"},
        {"Debian GNU/Linux 12 (bookworm)", "WIN?"},
        {"", "WIN?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(osTagFor(QString::fromLatin1(c.product)), QString::fromLatin1(c.tag)) << c.product;
}

TEST(ProgramEnvironment, PrinterListAndNamedLists)
{
    EXPECT_EQ(withStandardPrinter({}), QStringList{"<Standarddrucker>"});
    EXPECT_EQ(withStandardPrinter({"HP", "PDF"}), (QStringList{"<Standarddrucker>", "HP", "PDF"}));

    NamedStringLists lists;
    // The reference is taken before a second list is added and used afterwards, so adding a name
    // must not move the lists already there.
    QStringList& printers = lists["PRINTER"];
    lists["Regionen"] << "Nord";
    printers << "HP";
    EXPECT_EQ(lists.value("printer"), QStringList{"HP"});
    EXPECT_EQ(lists.value("REGIONEN"), QStringList{"Nord"});
    EXPECT_EQ(lists.value("FI_M1"), QStringList());
}
