#pragma once
// The central data module. Every program creates it first; it holds the
// values the rest of the system reads as global state: the program
// directory and its sub-directories, the [SYSTEM] switches of KISTENHOF.INI,
// the help contexts, the operating-system tag, the version text, the
// printer list and the language of the open tenant. Later it also owns the
// one database connection of the process; creating it connects nothing.

#include "core/app/DocumentContext.h"
#include "core/app/ErrorLog.h"
#include "core/app/NumberRanges.h"
#include "core/app/ParameterValues.h"
#include "core/app/SmtpRec.h"
#include "core/app/TenantRegister.h"
#include "core/app/UserRights.h"
#include "core/base/HelpContexts.h"
#include "core/base/NamedStringLists.h"
#include "core/base/ProgramEnvironment.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

namespace kh::db { class Connection; class DataSet; class MemTable; }

class TDM_DB;

// The one instance of the process (null before creation and after destruction).
extern TDM_DB* DM_DB;

class TDM_DB : public QObject
{
    Q_OBJECT

public:
    // The program directory is the directory of the running executable.
    explicit TDM_DB(QObject* parent = nullptr);
    // The program directory given explicitly (tools and tests).
    explicit TDM_DB(const QString& programDirectory, QObject* parent = nullptr);
    ~TDM_DB() override;

    // ---- program-level values ------------------------------------------
    // All directories end in "/".
    QString ProgrammVerzeichnis; // directory of the executable
    QString IniDatei;            // KISTENHOF.INI in the program directory
    QString HilfeVerzeichnis;    // HELP/
    QString HilfeDatei;          // HELP/KISTENHOF2000/index.html (contents of the help set)
    QString VorlagenVerzeichnis; // FACTUR/: report templates and SQL scripts for new tenants
    QString SprachVerzeichnis;   // SPRACHEN/: language pictures
    QString DownloadVerzeichnis; // DOWNLOADS/
    // The INI file that keeps form and component settings (same file).
    QString KHIniFileStorage;

    QString Betriebssystem; // "WIN7", "WINXP", "WIN2000", "VISTA" or "WIN?"
    QString VersionsText;   // the program's file version, empty when it has none
    kh::SystemFlags SystemSchalter;
    int HilfeKontext = kh::DefaultHelpContext;

    // Language of the open tenant.
    int SprachNummer = 0;
    QString SprachCode;
    QString SprachBild;

    // Named lists: PRINTER (first entry "<Standarddrucker>"), BUNDESLAENDER,
    // REGIONEN, POSARTEN, VERKEHRSWEGE, MENGENEINHEITEN, FI_M1..FI_M5, USER,
    // USERNAME, TEXTVORLAGEN, REKLAMATIONEN.
    kh::NamedStringLists MSH_SYSTEM;
    // The help-context table, "form name=context" lines.
    QStringList SH_DataEmbedded;

    // ---- start-up steps ------------------------------------------------
    void ProgrammVerzeichnisSetzen();
    // Creates the missing sub-directories below the program directory and/or
    // the tenant directory (an empty argument is skipped). Throws with
    // "DDB-(18) " in front of the message.
    void CheckVerzeichnisse(const QString& programDirectory, const QString& tenantDirectory);
    void LesenKHINIFile();
    void CheckOSVersion();
    void CheckOSVersion(const QString& productName);
    void DruckerListeLaden();

    // ---- help and language ---------------------------------------------
    void LoadHelpContext(const QString& formName);
    void LoadHelpContext(const QObject* form);

    // The row of a language number in the tenant's base data: code (KH_A2)
    // and picture file (KH_A3). The connection installs the lookup; a lookup
    // that throws leaves the previous language in place.
    struct Sprachzeile
    {
        QString code;
        QString bild;
    };
    using SprachAbfrage = std::function<Sprachzeile(int nummer)>;
    void setSprachAbfrage(SprachAbfrage abfrage) { m_sprachAbfrage = std::move(abfrage); }

    // Loads code and picture of a language number (> 0; 0 or less changes nothing).
    void LadenSprache(int nummer);
    // The code of the current language, "NTV" for the default language or on any error.
    QString GetSprachCode();

    // ---- tenant register -------------------------------------------------
    // MD_MAND: the tenant list while the tenant dialog is open.
    kh::TenantList& MD_MAND()
    {
        m_mdMand->setLastTenantIni(LastTenantIni);
        return *m_mdMand;
    }
    // Where the last tenant is remembered (the user's own configuration).
    QString LastTenantIni;
    // The record of the tenant chosen (the connection takes its values).
    kh::TenantRecord AktMandant;

    bool OpenMandant();
    // Nothing stays open between the register's uses; kept for the callers.
    void CloseMandant() {}
    // A new register entry with the next number (not yet in MD_MAND).
    kh::TenantRecord INITNeuerMandant();
    void SaveLastMD(int nummer);
    void LoadLastMD(int& nummer);
    // Index of the register record with exactly this NR, kh::TenantNotFound
    // when none; the record found (or the last read) becomes AktMandant.
    int SucheMandant(const QString& nummer);
    // Satellite start-up: looks the tenant up and takes its directories.
    bool OpenMandantNr(const QString& nummer, QString& verzeichnis, QString& name);
    // The chosen register entry becomes the tenant to open.
    void MandantUebernehmen(const kh::TenantRecord& mandant);

    // ---- tenant values -----------------------------------------------------
    int MandantNr = 0;
    QString MandantName;
    QString MandantVerzeichnis; // all directories end in "/"
    QString UNCPfad;            // data path; for a server tenant its connection string
    QString DatenVerzeichnis, BackupVerzeichnis, ExportVerzeichnis, GridVerzeichnis, ImportVerzeichnis,
        ReportVerzeichnis, SQLVerzeichnis, LogVerzeichnis, TempVerzeichnis, UserVerzeichnis, ArchivVerzeichnis,
        DokumenteVerzeichnis;
    // Date format of SQL literals: until the first connection the old default.
    QString SQLDatumsformat = QStringLiteral("dd.mm.yyy");

    // ---- connection --------------------------------------------------------
    // The one connection of the process; every dataset connects through it.
    kh::db::Connection& DB() { return *m_db; }
    bool Connected() const;

    // Opens the chosen tenant; true only when the connection really is open.
    // Errors: "DDB-(00)" (connecting: "DDB-(00)DDB-(000)").
    bool OpenDatenbank();
    void CloseDatenbank();
    void CloseAllADSDatasets();
    void DatenVerzeichnisSetzen();
    void ParameterDatenLesen();
    void GV_Zuweisen(kh::db::DataSet& parameter);
    QString CheckDBVersion();
    int GetVersionMajor();
    int GetVersionMinor();
    // Switches the database's triggers (only while connected). Errors: "DDB-(4)".
    void SetTrigger(bool enable, const QString& objectName, const QString& parentName);

    // Values of the parameter row and the held number-range bounds.
    kh::ParameterValues Parameter;
    kh::NumberRangeBounds Nummernkreise;
    // MD_SYS: one row of company texts (ZusatzText1..7, FI_MEMO1..6) for the reports.
    kh::db::MemTable& MD_SYS() { return *m_mdSys; }

    // ---- mail ---------------------------------------------------------------
    // The mail settings: server part from the mail-server row, the rest from
    // the mail composer.
    kh::SmtpRec SMTP_REC;

    // ---- users --------------------------------------------------------------
    kh::LoggedInUser Benutzer;
    // Set when the login used the installation's starting password: the
    // password must be changed before the user goes on.
    bool PasswortAendern = false;

    bool CheckDataBase(const QString& name, const QString& passwort);
    int CheckUser(const QString& name, const QString& passwort);
    void UserAbmelden();
    bool CheckUserRecht(int recht) const;

    // ---- document numbering ---------------------------------------------------
    kh::DocumentContext Beleg;
    // Draws a number of a range; true when it is usable (neither 0 nor 1).
    // Errors: "DDB-(42)".
    bool NeueBelegNUMMER(const QString& typ, const QString& art, qint64& nummer);
    void NummernKreiseLesen();
    // Decides (a complaint asks) and keeps the stock flag of new documents.
    bool SetBELagerKennzeichen();
    // The stock flag a new document header takes (see keptStockFlag).
    bool BELagerVorgabe();
    bool CheckBelegdatum(const QDate& datum) const;
    void GV_BelegKopfSpeichern(kh::db::DataSet& kopf);
    void GV_BelegPosSpeichern(kh::db::DataSet& position);

    // ---- error handler -----------------------------------------------------------
    // The application-wide handler: shows the message and appends it to the
    // tenant's LOG/ERROR.LOG.
    void SetErrorFile(QObject* sender, const std::exception& error);

    // ---- services ------------------------------------------------------------------
    QStringList SH_FELDER;
    QStringList SH_SYSTEMBERICHT;
    int Get_TableRecordcount(kh::db::DataSet& table);
    int Get_QueryRecordcount(kh::db::DataSet& query);
    void GetFelder(const QString& tableName);
    void CopyDataset(kh::db::DataSet& source, kh::db::DataSet& destination);
    void DBSystembericht();

private:
    void DataModuleCreate();
    void ConnectionCreate();
    void DBAfterConnect();
    void DBBeforeDisconnect();
    void DBAfterDisconnect();
    void readCompanyTexts();

    std::unique_ptr<kh::TenantList> m_mdMand;
    std::unique_ptr<kh::db::Connection> m_db;
    std::unique_ptr<kh::db::MemTable> m_mdSys;
    kh::ErrorHandler m_errorHandler;

    SprachAbfrage m_sprachAbfrage;
};

// SetBelegArt of the global unit: the current document direction and kind.
void SetBelegArt(const QString& richtung, const QString& art);
