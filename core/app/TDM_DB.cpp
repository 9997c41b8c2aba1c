/*
 * Builds the central data module and runs its start-up steps. Both constructors lead to
 * DataModuleCreate, which creates the unopened connection, derives the paths from the program
 * directory and fills the public fields that other code reads. Later calls work on what start-up
 * left behind: the help table for LoadHelpContext, and the lookup installed by ConnectionCreate
 * for the language methods. A missing printer list or language does not stop the program, whereas
 * a directory that cannot be created raises a tagged error.
 */
#include "core/app/TDM_DB.h"

#include "core/app/ErrorTags.h"
#include "core/app/PrinterNames.h"
#include "core/base/DwFiles.h"
#include "core/db/Connection.h"
#include "core/db/MemTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <stdexcept>

TDM_DB* DM_DB = nullptr;

namespace {

// The help is a set of HTML pages in its own folder; its contents page is
// the entry point of the help viewer.
const QString kHelpSetName = QStringLiteral("KISTENHOF2000");
const QString kHelpFileName = QStringLiteral("index.html");

// Creates the sub-directories below base, reusing existing ones in any spelling.
void createSubdirectories(const QString& base, const QStringList& names)
{
    for (const QString& name : names) {
        const QString path = kh::resolvePathNoCase(base, name);
        // mkpath also succeeds when the directory already exists, so repeated starts pass. The
        // first failure ends the loop, and directories created before it stay.
        if (!QDir().mkpath(path))
            throw kh::TaggedError(QStringLiteral("Verzeichnis %1 kann nicht erstellt werden").arg(path));
    }
}

} // namespace

// applicationDirPath needs an application object; without one the current directory stands in.
TDM_DB::TDM_DB(QObject* parent)
    : TDM_DB(QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath(), parent)
{
}

TDM_DB::TDM_DB(const QString& programDirectory, QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("DM_DB"));
    ProgrammVerzeichnis = kh::withTrailingSlash(QDir(programDirectory).absolutePath());
    // Only the first instance becomes the global one. The destructor makes the matching check, so
    // destroying a second instance leaves the pointer alone.
    if (!DM_DB)
        DM_DB = this;
    DataModuleCreate();
}

TDM_DB::~TDM_DB()
{
    // Disconnect while the module's members still exist: the disconnect events use them.
    try {
        // An exception leaving a destructor would end the program, so errors from closing are
        // dropped.
        if (m_db)
            m_db->close();
    } catch (...) {
    }
    if (DM_DB == this)
        DM_DB = nullptr;
}

// The order matters: the tenant list needs LastTenantIni, and KHIniFileStorage copies the IniDatei
// that ProgrammVerzeichnisSetzen has just set.
void TDM_DB::DataModuleCreate()
{
    ConnectionCreate();
    CheckOSVersion();
    ProgrammVerzeichnisSetzen();
    LastTenantIni = kh::lastTenantIniPath();
    m_mdMand = std::make_unique<kh::TenantList>(ProgrammVerzeichnis, LastTenantIni);
    CheckVerzeichnisse(ProgrammVerzeichnis, QString());
    KHIniFileStorage = IniDatei;
    SH_DataEmbedded = kh::windowHelpContexts() + kh::embeddedHelpContexts();
    VersionsText = kh::Versionsinfo(3);
    LesenKHINIFile();
    DruckerListeLaden();
}

void TDM_DB::ProgrammVerzeichnisSetzen()
{
    const QString dir = ProgrammVerzeichnis;
    IniDatei = kh::resolvePathNoCase(dir, QString::fromLatin1(kh::SettingsFileName));
    HilfeVerzeichnis = kh::withTrailingSlash(kh::resolvePathNoCase(dir, QStringLiteral("HELP")));
    HilfeDatei = kh::resolvePathNoCase(kh::resolvePathNoCase(HilfeVerzeichnis, kHelpSetName), kHelpFileName);
    VorlagenVerzeichnis = kh::withTrailingSlash(kh::resolvePathNoCase(dir, QStringLiteral("FACTUR")));
    SprachVerzeichnis = kh::withTrailingSlash(kh::resolvePathNoCase(dir, QStringLiteral("SPRACHEN")));
    DownloadVerzeichnis = kh::withTrailingSlash(kh::resolvePathNoCase(dir, QStringLiteral("DOWNLOADS")));
}

void TDM_DB::CheckVerzeichnisse(const QString& programDirectory, const QString& tenantDirectory)
{
    try {
        // A missing program directory is left alone, while for the tenant directory mkpath may
        // create the base as well.
        if (!programDirectory.isEmpty() && QFileInfo(programDirectory).isDir())
            createSubdirectories(programDirectory, kh::ProgramSubdirectories);
        if (!tenantDirectory.isEmpty())
            createSubdirectories(tenantDirectory, kh::TenantSubdirectories);
    } catch (const std::exception& e) {
        kh::rethrowTagged(QStringLiteral("DDB-(18) "), e);
    }
}

void TDM_DB::LesenKHINIFile()
{
    SystemSchalter = kh::readSystemFlags(kh::resolvePathNoCase(ProgrammVerzeichnis,
                                                               QString::fromLatin1(kh::SettingsFileName)));
}

void TDM_DB::CheckOSVersion()
{
    CheckOSVersion(QSysInfo::prettyProductName());
}

void TDM_DB::CheckOSVersion(const QString& productName)
{
    Betriebssystem = kh::osTagFor(productName);
}

void TDM_DB::DruckerListeLaden()
{
    QStringList names;
    try {
        names = kh::installedPrinterNames();
    } catch (...) {
        names.clear();
    }
    MSH_SYSTEM[QStringLiteral("PRINTER")] = kh::withStandardPrinter(names);
}

void TDM_DB::LoadHelpContext(const QString& formName)
{
    HilfeKontext = kh::helpContextFor(SH_DataEmbedded, formName);
}

void TDM_DB::LoadHelpContext(const QObject* form)
{
    LoadHelpContext(form ? form->objectName() : QString());
}

void TDM_DB::LadenSprache(int nummer)
{
    if (nummer <= 0 || !m_sprachAbfrage)
        return;
    try {
        // The row is fetched into a local first, so a lookup that throws cannot leave number,
        // picture and code from different languages.
        const Sprachzeile zeile = m_sprachAbfrage(nummer);
        SprachNummer = nummer;
        SprachBild = zeile.bild;
        SprachCode = zeile.code;
    } catch (...) {
        // The previous language stays.
    }
}

QString TDM_DB::GetSprachCode()
{
    // Numbers 0 and 1 both mean the default and need no query. From 2 upwards the code is looked
    // up afresh on each call instead of being taken from SprachCode.
    if (SprachNummer <= 1 || !m_sprachAbfrage)
        return QStringLiteral("NTV");
    try {
        return m_sprachAbfrage(SprachNummer).code;
    } catch (...) {
        return QStringLiteral("NTV");
    }
}
