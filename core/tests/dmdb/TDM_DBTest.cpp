/*
 * Runs TDM_DB against temporary program directories and checks what its constructor derives from
 * the directory and the settings file, then the printer list, the tenant directories, the help
 * contexts and the loading of languages. The constructor publishes the object in the global DM_DB
 * and the end of its life clears the pointer again, so two instances never live side by side here.
 * The printer source is global as well and has to be removed after use.
 */
#include "core/app/TDM_DB.h"
#include "core/app/ErrorTags.h"
#include "core/app/PrinterNames.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

// ASSERT_TRUE leaves this helper only: if the file can't be opened the test is marked as failed,
// but the caller runs on.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

TEST(TDM_DB, CreationSetsDirectoriesSwitchesAndPrinterList)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    ASSERT_TRUE(QDir(dir).mkdir("Help")); // an existing directory in another spelling is reused
    writeFile(dir + "/KISTENHOF.INI", "[SYSTEM]\r\nSA=1\r\nAD=2\r\nWIN7CHECK=yes\r\nPAINTOFF=1\r\n");

    // Holds only if no earlier test in the process left an instance alive. The block below ends
    // the object's life early, so that the pointer can be checked once more afterwards.
    ASSERT_EQ(DM_DB, nullptr);
    {
        TDM_DB dm(dir);
        EXPECT_EQ(DM_DB, &dm);
        EXPECT_EQ(dm.ProgrammVerzeichnis, dir + "/");
        EXPECT_EQ(dm.IniDatei, dir + "/KISTENHOF.INI");
        EXPECT_EQ(dm.KHIniFileStorage, dm.IniDatei);
        EXPECT_EQ(dm.HilfeVerzeichnis, dir + "/Help/");
        EXPECT_EQ(dm.HilfeDatei, dir + "/Help/KISTENHOF2000/index.html");
        EXPECT_EQ(dm.VorlagenVerzeichnis, dir + "/FACTUR/");
        EXPECT_EQ(dm.SprachVerzeichnis, dir + "/SPRACHEN/");
        EXPECT_EQ(dm.DownloadVerzeichnis, dir + "/DOWNLOADS/");
        // The exact list shows that the three missing directories were created and that no second
        // help directory appeared beside Help.
        EXPECT_EQ(QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
                  (QStringList{"DOWNLOADS", "FACTUR", "Help", "SPRACHEN"}));

        // The value 1 turns a switch on; the 2 and the yes in the file above leave theirs off.
        EXPECT_TRUE(dm.SystemSchalter.schnellAnmeldung);
        EXPECT_FALSE(dm.SystemSchalter.aussendienst);
        EXPECT_FALSE(dm.SystemSchalter.win7Check);
        EXPECT_TRUE(dm.SystemSchalter.paintOff);

        const QStringList printers = dm.MSH_SYSTEM.value("PRINTER");
        ASSERT_FALSE(printers.isEmpty());
        EXPECT_EQ(printers.first(), "<Standarddrucker>");
        EXPECT_EQ(dm.HilfeKontext, 1000);
        EXPECT_FALSE(dm.Betriebssystem.isEmpty());
    }
    EXPECT_EQ(DM_DB, nullptr);
}

TEST(TDM_DB, PrinterListComesFromTheInstalledSource)
{
    QTemporaryDir tmp;
    {
        TDM_DB dm(tmp.path());
        EXPECT_EQ(dm.MSH_SYSTEM.value("PRINTER"), QStringList{"<Standarddrucker>"}) << "no source, no printers";
    }
    // Set before the object is created, because the list is expected to be complete once the
    // constructor has returned.
    kh::setPrinterNameSource([] { return QStringList{"Laser Lager", "Etiketten"}; });
    {
        TDM_DB dm(tmp.path());
        EXPECT_EQ(dm.MSH_SYSTEM.value("PRINTER"), (QStringList{"<Standarddrucker>", "Laser Lager", "Etiketten"}));
    }
    // The exception must not come out of the constructor; the list then holds its fixed first
    // entry alone.
    kh::setPrinterNameSource([]() -> QStringList { throw std::runtime_error("print system down"); });
    {
        TDM_DB dm(tmp.path());
        EXPECT_EQ(dm.MSH_SYSTEM.value("PRINTER"), QStringList{"<Standarddrucker>"}) << "a failing source lists none";
    }
    // An empty function removes the source, which would otherwise stay installed for the tests
    // that follow.
    kh::setPrinterNameSource({});
}

TEST(TDM_DB, MissingSettingsFileLeavesSwitchesOffAndCreatesNoFile)
{
    QTemporaryDir tmp;
    TDM_DB dm(tmp.path());
    EXPECT_FALSE(dm.SystemSchalter.schnellAnmeldung || dm.SystemSchalter.aussendienst
                 || dm.SystemSchalter.win7Check || dm.SystemSchalter.paintOff);
    EXPECT_FALSE(QFile::exists(tmp.filePath("KISTENHOF.INI")));
}

TEST(TDM_DB, TenantDirectoriesAndTheirErrors)
{
    QTemporaryDir tmp;
    TDM_DB dm(tmp.path());
    const QString tenant = tmp.filePath("MANDANTEN/M1");
    // The expected list below has daten once and no DATEN beside it, so an existing directory is
    // matched without regard to case.
    QDir().mkpath(tenant + "/daten");
    dm.CheckVerzeichnisse(QString(), tenant);
    // QDir::Name without IgnoreCase sorts capitals before small letters, which is why daten comes
    // last.
    EXPECT_EQ(QDir(tenant).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"ARCHIV", "BACKUP", "DOKUMENTE", "EXPORT", "GRIDS", "IMPORT", "LOG", "REPORTS", "SQL",
                           "TEMP", "USER", "daten"}));

    // A plain file stands where a parent directory is needed, so creating datei/M2 fails whatever
    // rights the test runs with.
    writeFile(tmp.filePath("datei"), "x");
    try {
        dm.CheckVerzeichnisse(QString(), tmp.filePath("datei/M2"));
        FAIL() << "no error";
    } catch (const kh::TaggedError& e) {
        EXPECT_TRUE(e.message().startsWith("DDB-(18) Verzeichnis ")) << e.what();
    }
}

TEST(TDM_DB, HelpContextOfForms)
{
    QTemporaryDir tmp;
    TDM_DB dm(tmp.path());
    QObject form;
    form.setObjectName("FRM_VKBELEG");
    dm.LoadHelpContext(&form);
    EXPECT_EQ(dm.HilfeKontext, 4000);
    // An unknown form resets the context to 1000, the value a new object has, so the 4000 of the
    // form before does not linger.
    dm.LoadHelpContext("Frm_Gibtsnicht");
    EXPECT_EQ(dm.HilfeKontext, 1000);
}

TEST(TDM_DB, LanguageLoading)
{
    QTemporaryDir tmp;
    TDM_DB dm(tmp.path());
    EXPECT_EQ(dm.GetSprachCode(), "NTV");
    dm.LadenSprache(3); // no connection yet: nothing changes
    EXPECT_EQ(dm.SprachNummer, 0);

    bool fail = false;
    QList<int> asked;
    // Takes the place of the language table. It notes each number it is asked for, and because
    // fail is captured by reference, the steps below can make it throw.
    dm.setSprachAbfrage([&](int nr) {
        asked << nr;
        if (fail)
            throw std::runtime_error("Tabelle gesperrt");
        return TDM_DB::Sprachzeile{nr == 2 ? "PLK" : "DEU", QStringLiteral("flagge%1.bmp").arg(nr)};
    });
    // Zero and negative numbers are turned away before the query, so asked stays empty.
    dm.LadenSprache(0);
    dm.LadenSprache(-1);
    EXPECT_TRUE(asked.isEmpty());

    dm.LadenSprache(2);
    EXPECT_EQ(dm.SprachCode, "PLK");
    EXPECT_EQ(dm.SprachBild, "flagge2.bmp");
    EXPECT_EQ(dm.GetSprachCode(), "PLK");

    fail = true;
    // A failing query leaves SprachNummer and SprachCode at the last good load, 2 and PLK, while
    // GetSprachCode goes back to NTV. The field and the method are therefore not interchangeable.
    dm.LadenSprache(5);
    EXPECT_EQ(dm.SprachNummer, 2);
    EXPECT_EQ(dm.SprachCode, "PLK");
    EXPECT_EQ(dm.GetSprachCode(), "NTV");

    fail = false;
    dm.LadenSprache(1);
    EXPECT_EQ(dm.SprachCode, "DEU");
    EXPECT_EQ(dm.GetSprachCode(), "NTV"); // the first language is the default
}
