// TDM_DB: the connection to the tenant database and what is read on connecting.
#include "core/app/TDM_DB.h"

#include "core/app/ErrorTags.h"
#include "core/app/MemoText.h"
#include "core/app/NumberRanges.h"
#include "core/app/ParameterDefaults.h"
#include "core/app/ProcedureCatalog.h"
#include "core/app/Prompts.h"
#include "core/app/Users.h"
#include "core/app/VersionNotice.h"
#include "core/base/DwFiles.h"
#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/MemTable.h"
#include "core/db/StoredProc.h"
#include "core/db/Table.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// The connection of a tenant record. A server tenant's stored data path is its
// connection string; credentials normally come from the user's own PostgreSQL
// password or service file, but a password kept in an old register is honoured.
kh::db::ConnectionParams tenantConnectionParams(const kh::TenantRecord& tenant, const QString& dataPath)
{
    // For a PostgreSQL tenant params.database holds a connection string, so the stored password is
    // added as one of its options. For other engines the path stays as it is and the record's
    // password is not used.
    kh::db::ConnectionParams params = kh::db::ConnectionParams::forTenant(tenant.serverTyp, dataPath);
    if (params.engine == kh::db::Engine::PostgreSQL && !tenant.passwort.isEmpty()) {
        kh::db::ConnectionString options = kh::db::ConnectionString::parse(params.database);
        options.set(QStringLiteral("password"), tenant.passwort);
        params.database = options.toString();
    }
    params.applicationName = QCoreApplication::applicationName();
    return params;
}

void fillLines(kh::NamedStringLists& lists, const char* name, const QString& memo)
{
    lists[QString::fromLatin1(name)] = kh::memoLines(memo);
}

} // namespace

// Opens nothing; it prepares the objects that the later steps rely on. The disconnect handlers are
// attached here so that they are in place before the first open. There is no matching handler for
// connecting: OpenDatenbank calls DBAfterConnect itself, after it has checked the account.
void TDM_DB::ConnectionCreate()
{
    m_db = std::make_unique<kh::db::Connection>();
    m_db->BeforeDisconnect = [this](kh::db::Connection&) { DBBeforeDisconnect(); };
    m_db->AfterDisconnect = [this](kh::db::Connection&) { DBAfterDisconnect(); };

    m_mdSys = std::make_unique<kh::db::MemTable>();
    m_mdSys->setName(QStringLiteral("MD_SYS"));
    // These field names and counts must match the loops in readCompanyTexts, which fill
    // ZusatzText1 to 7 from KH_A1 to KH_A7 and FI_MEMO1 to 6 from KH_M1 to KH_M6.
    for (int i = 1; i <= 7; ++i)
        m_mdSys->addField(QStringLiteral("ZusatzText%1").arg(i), kh::db::FieldType::String, 80);
    for (int i = 1; i <= 6; ++i)
        m_mdSys->addField(QStringLiteral("FI_MEMO%1").arg(i), kh::db::FieldType::Memo);

    // A function is passed instead of values because LogVerzeichnis is still empty at this point
    // and is set anew for each tenant opened.
    m_errorHandler.setContextSource([this] { return kh::ErrorLogContext{LogVerzeichnis, Benutzer.name}; });

    // Number 2 looks for the row with KH_ART "SR" and KH_IND1 "2"; the index is bound as text. A
    // missing row must throw, because that is how LadenSprache knows to keep the old language and
    // GetSprachCode to answer "NTV".
    setSprachAbfrage([this](int nummer) {
        kh::db::Rows row = DB().select(
            QStringLiteral("SELECT KH_A2, KH_A3 FROM KHBASIS WHERE KH_ART = ? AND KH_IND1 = ?"),
            {QStringLiteral("SR"), QString::number(nummer)});
        if (!row.next())
            throw kh::TaggedError(QStringLiteral("Sprache %1 nicht vorhanden").arg(nummer));
        return Sprachzeile{row.value(0).toString().trimmed(), row.value(1).toString().trimmed()};
    });

    kh::registerDatabaseProcedures(kh::db::ProcedureRegistry::global());
}

bool TDM_DB::Connected() const
{
    return m_db && m_db->isOpen();
}

void TDM_DB::DatenVerzeichnisSetzen()
{
    kh::withTag(QStringLiteral("DDB-(16) "), [&] {
        // The sub-directories are created before their paths are resolved below. Tags add up from
        // the outside in, so a failure here reads "DDB-(16) DDB-(18) " before the message.
        CheckVerzeichnisse(QString(), MandantVerzeichnis);
        const auto sub = [&](const char* name) {
            return kh::withTrailingSlash(kh::resolvePathNoCase(MandantVerzeichnis, QString::fromLatin1(name)));
        };
        DatenVerzeichnis = sub("DATEN");
        BackupVerzeichnis = sub("BACKUP");
        ExportVerzeichnis = sub("EXPORT");
        GridVerzeichnis = sub("GRIDS");
        ImportVerzeichnis = sub("IMPORT");
        ReportVerzeichnis = sub("REPORTS");
        SQLVerzeichnis = sub("SQL");
        LogVerzeichnis = sub("LOG");
        TempVerzeichnis = sub("TEMP");
        UserVerzeichnis = sub("USER");
        ArchivVerzeichnis = sub("ARCHIV");
        DokumenteVerzeichnis = sub("DOKUMENTE");
    });
}

bool TDM_DB::OpenDatenbank()
{
    return kh::withTag(QStringLiteral("DDB-(00)"), [&] {
        DatenVerzeichnisSetzen();
        // Switching tenants closes the old connection first, which runs the disconnect handlers:
        // datasets are closed and the document context is cleared.
        if (m_db->isOpen())
            m_db->close();
        kh::withTag(QStringLiteral("DDB-(000)"), [&] { m_db->open(tenantConnectionParams(AktMandant, UNCPfad)); });
        // The programs work only with the database's own system account.
        const QString account =
            m_db->dictionaryProperty(kh::db::DictionaryProperty::SystemAccount, QStringLiteral("ADSSYS"));
        // Case and outer blanks do not count, so " adssys " matches "ADSSYS". On a mismatch the
        // result is false without an exception, and DBAfterConnect has not run, so no parameters
        // of this tenant were read.
        if (AktMandant.user.trimmed().compare(account, Qt::CaseInsensitive) != 0) {
            m_db->close();
            return false;
        }
        DBAfterConnect();
        // DBAfterConnect reports its errors in a message instead of passing them on, so the
        // connection itself is asked for the result.
        return m_db->isOpen();
    });
}

// An error while reading the parameters is shown but leaves the connection open, so OpenDatenbank
// can still succeed with a database whose structure needs an update. The version notice is reached
// only when the parameters were read without error.
void TDM_DB::DBAfterConnect()
{
    try {
        ParameterDatenLesen();
        SQLDatumsformat = QStringLiteral("dd.MM.yyyy");
        const QString version = CheckDBVersion();
        if (!version.isEmpty())
            kh::showInformation(version);
    } catch (const std::exception& e) {
        kh::showInformation(QStringLiteral("Es konnten nicht alle Parameter gelesen werden \n"
                                           "Möglicherweise muss ein Datenbankupdate durchgeführt werden !\n\n")
                            + kh::errorMessage(e));
    }
}

void TDM_DB::DBBeforeDisconnect()
{
    kh::withTag(QStringLiteral("DDB-(10)"), [&] {
        // The datasets must be closed while the connection still exists. MD_SYS lives in memory,
        // but its texts belong to the tenant being left, so it is closed too.
        CloseAllADSDatasets();
        m_mdSys->Close();
    });
}

void TDM_DB::DBAfterDisconnect()
{
    // This also runs when OpenDatenbank closes the connection again because of the wrong account.
    Beleg.clear();
    SaveLastMD(MandantNr);
}

void TDM_DB::CloseDatenbank()
{
    kh::withTag(QStringLiteral("DDB-(6)"), [&] {
        if (m_db->isOpen())
            m_db->close();
    });
}

void TDM_DB::CloseAllADSDatasets()
{
    kh::withTag(QStringLiteral("DDB-(8)"), [&] { m_db->closeAllDataSets(); });
}

void TDM_DB::readCompanyTexts()
{
    // The company row is declared outside the blocks because the first and the last of them both
    // read it; haveFirma tells them whether there is one.
    kh::db::Rows firma;
    bool haveFirma = false;
    kh::withTag(QStringLiteral("DDB-(48)"), [&] {
        firma = DB().select(QStringLiteral("SELECT * FROM KHBASIS WHERE KH_ART = ? AND KH_IND1 = ? AND KH_IND2 = ?"),
                            {QStringLiteral("FI"), QStringLiteral("1"), QStringLiteral("INFO")});
        haveFirma = firma.next();
        const auto memo = [&](int n) {
            return haveFirma ? firma.value(QStringLiteral("KH_M%1").arg(n)).toString() : QString();
        };
        fillLines(MSH_SYSTEM, "TEXTVORLAGEN", memo(1));
        // The list numbers are shifted by one because KH_M1 holds the text templates: FI_M1 comes
        // from KH_M2 and FI_M5 from KH_M6. The FI_MEMO fields further down are not shifted.
        for (int i = 1; i <= 5; ++i)
            MSH_SYSTEM[QStringLiteral("FI_M%1").arg(i)] = kh::memoLines(memo(i + 1));
    });

    kh::withTag(QStringLiteral("DDB-(50)"), [&] {
        kh::db::Rows tastatur = DB().select(QStringLiteral("SELECT * FROM KHBASIS WHERE KH_ART = ?"), {QStringLiteral("TM")});
        // Only the first row found is used. Without one the lists are set to empty text, so
        // entries of the previous tenant do not remain.
        const bool have = tastatur.next();
        const auto memo = [&](int n) {
            return have ? tastatur.value(QStringLiteral("KH_M%1").arg(n)).toString() : QString();
        };
        fillLines(MSH_SYSTEM, "BUNDESLAENDER", memo(2));
        fillLines(MSH_SYSTEM, "REGIONEN", memo(3));
        fillLines(MSH_SYSTEM, "POSARTEN", memo(4));
        fillLines(MSH_SYSTEM, "MENGENEINHEITEN", memo(5));
        fillLines(MSH_SYSTEM, "REKLAMATIONEN", memo(6));
    });

    kh::withTag(QStringLiteral("DDB-(12) "), [&] {
        m_mdSys->Close();
        m_mdSys->Open();
        // The row is posted even when there is no company record, with empty texts in its fields.
        m_mdSys->Append();
        for (int i = 1; i <= 7; ++i)
            m_mdSys->FieldByName(QStringLiteral("ZusatzText%1").arg(i))
                .setAsString(haveFirma ? firma.value(QStringLiteral("KH_A%1").arg(i)).toString().trimmed() : QString());
        for (int i = 1; i <= 6; ++i)
            m_mdSys->FieldByName(QStringLiteral("FI_MEMO%1").arg(i))
                .setAsString(haveFirma ? firma.value(QStringLiteral("KH_M%1").arg(i)).toString() : QString());
        m_mdSys->Post();
    });
}

// Reads company texts, user lists, the parameter row and the number ranges in turn. An exception
// in one step skips those after it, and DBAfterConnect then tells the user that not everything was
// read.
void TDM_DB::ParameterDatenLesen()
{
    readCompanyTexts();
    kh::readUserLists(DB(), MSH_SYSTEM);

    kh::db::Table parameter(DB(), QStringLiteral("PARAMETER"));
    parameter.setName(QStringLiteral("Qy_Parameter"));
    // Both handlers must be set before the table is used: for an empty PARAMETER table, Append
    // below triggers this one to fill in the defaults, and Post then triggers the flush.
    parameter.OnNewRecord = [this](kh::db::DataSet& ds) {
        kh::withTag(QStringLiteral("STD-(32)"),
                    [&] { kh::GB_INITPARAMETER(ds, kh::defaultPassword(ProgrammVerzeichnis)); });
    };
    parameter.AfterPost = [](kh::db::DataSet& ds) {
        kh::withTag(QStringLiteral("DDB-(56)"), [&] { ds.connection()->flush(); });
    };
    parameter.Open();
    if (parameter.IsEmpty()) {
        kh::withTag(QStringLiteral("DDB-(55)"), [&] {
            parameter.Append();
            parameter.Post();
        });
    }
    parameter.First();
    GV_Zuweisen(parameter);
    parameter.Close();

    NummernKreiseLesen();
}

void TDM_DB::GV_Zuweisen(kh::db::DataSet& ds)
{
    // Each value is fetched from the current record by column name, so the caller must have
    // positioned the dataset. The language comes second because its number is one of these values;
    // if its lookup fails, the other parameters still stand.
    kh::assignParameterValues(Parameter, [&ds](const QString& column) { return ds.FieldByName(column).value(); });
    LadenSprache(Parameter.sprache);
}

QString TDM_DB::CheckDBVersion()
{
    // Sets the version of the structure file in the program directory against that of the open
    // database. DBAfterConnect shows the resulting text unless it is empty.
    const kh::StructureVersion file =
        kh::readStructureFileVersion(kh::resolvePathNoCase(ProgrammVerzeichnis, QStringLiteral("KISTENHOF.DBS")));
    return kh::dbVersionText(file.major, file.minor, GetVersionMajor(), GetVersionMinor());
}

int TDM_DB::GetVersionMajor()
{
    // A closed connection gives 0 instead of an error.
    return m_db->isOpen() ? m_db->versionMajor() : 0;
}

int TDM_DB::GetVersionMinor()
{
    return m_db->isOpen() ? m_db->versionMinor() : 0;
}

void TDM_DB::SetTrigger(bool enable, const QString& objectName, const QString& parentName)
{
    // The database switches all triggers of this connection at once; the
    // program only ever asks for all (both names empty).
    Q_UNUSED(objectName);
    Q_UNUSED(parentName);
    kh::withTag(QStringLiteral("DDB-(4)"), [&] {
        if (m_db->isOpen())
            m_db->setTriggersEnabled(enable);
    });
}
