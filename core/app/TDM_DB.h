#pragma once
// The central data module. Every program creates it first; it holds the
// values the rest of the system reads as global state: the program
// directory and its sub-directories, the [SYSTEM] switches of KISTENHOF.INI,
// the help contexts, the operating-system tag, the version text, the
// printer list and the language of the open tenant. Later it also owns the
// one database connection of the process; creating it connects nothing.

#include "core/base/HelpContexts.h"
#include "core/base/NamedStringLists.h"
#include "core/base/ProgramEnvironment.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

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
    QString HilfeDatei;          // HELP/KISTENHOF2000.CHM (the help viewer's entry point)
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

    // ---- connection, tenant, users, numbering ---------------------------
    // (added with the database connection)

private:
    void DataModuleCreate();

    SprachAbfrage m_sprachAbfrage;
};
