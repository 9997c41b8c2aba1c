/*
 * Creates a tenant in one of two ways and answers true when there is one to use afterwards.
 * NeuAnlegen builds the database: createFromStructure opens a new one, buildTenant fills it with
 * tables, indexes and script objects, and only then is it completed, or discarded on an error.
 * NeuAnlegenWithDictionary copies the reference database and opens its tables once. Both work
 * through state in m_reorg, above all the connection AC1, and give that connection up when done.
 * Errors of the building end in the protocol and a false result, errors after the copying starts
 * are rethrown with a tag.
 */
#include "core/dbmaint/NeuerMandant.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/base/DwFiles.h"
#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/Query.h"
#include "core/dbmaint/ProcedureScript.h"
#include "core/dbmaint/TDMREORG.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kh {

NeuerMandant::NeuerMandant(TDMREORG& reorg, TDM_DB& dm) : m_reorg(reorg), m_dm(dm) {}

void NeuerMandant::GetProtokoll(const QString& text)
{
    if (Statuszeile)
        Statuszeile(text);
    Protokoll << text;
}

QString NeuerMandant::dataPathOf(const TenantRecord& entry)
{
    if (entry.serverTyp != ServerLocal)
        return entry.uncPfad;
    return withTrailingSlash(resolvePathNoCase(entry.verz, QStringLiteral("DATEN")));
}

namespace {
// What the protocol shows of the data path: never a server password.
QString shownPath(const TenantRecord& entry, const QString& dataPath)
{
    if (entry.serverTyp == ServerLocal)
        return dataPath;
    return db::maskedConnectionString(dataPath);
}
} // namespace

bool NeuerMandant::NeuAnlegen(const TenantRecord& entry)
{
    if (!askYesNo(QStringLiteral("Soll der Mandant im Verzeichnis %1 angelegt werden ?").arg(entry.verz)))
        return false;
    bool result = false;
    try {
        if (!QFileInfo(entry.verz).isDir()) {
            if (!askYesNo(QStringLiteral("Neues Verzeichnis %1 anlegen ?").arg(entry.verz)))
                return false;
            if (!QDir().mkpath(entry.verz))
                throw TaggedError(QStringLiteral("konnte Datenverzeichnisse nicht anlegen !"));
        }
        const QString dataPath = dataPathOf(entry);
        // The calls below are handed the path but not the server type or user; those travel as
        // fields of m_reorg and are set first.
        m_reorg.AD1ServerTyp = entry.serverTyp;
        m_reorg.AD1User = entry.user;
        if (m_reorg.DictionaryExists(dataPath)) {
            const auto what = m_reorg.AskAboutExistingDictionary(dataPath);
            // Any answer but Rebuild ends here before anything is built: TakeOver counts as
            // success because the database is already there, another answer as failure.
            if (what != TDMREORG::ExistingDictionary::Rebuild)
                return what == TDMREORG::ExistingDictionary::TakeOver;
        }

        GetProtokoll(QStringLiteral("Verzeichnisse werden angelegt !"));
        m_dm.CheckVerzeichnisse(QString(), entry.verz);
        if (Fortschritt)
            Fortschritt(0, 100);
        // Whatever the creation did, the new connection is given up and the
        // templates are copied, before an error ends the creation.
        const auto finish = [&] {
            m_reorg.CreateDB = nullptr;
            m_reorg.DisconnectAC1();
            m_reorg.CopyReportundSQL(entry.verz);
            GetProtokoll(QStringLiteral("Reporte kopiert"));
            GetProtokoll(QStringLiteral("SQL-Scripte kopiert"));
        };
        try {
            result = createFromStructure(entry, dataPath);
        } catch (...) {
            finish();
            throw;
        }
        finish();
    } catch (const std::exception& e) {
        GetProtokoll(QStringLiteral("MV-(10) ") + errorMessage(e));
        result = false;
    }
    // Reached after success and after a caught error alike, so the progress display is reset in
    // both cases; the early returns above leave before it was started.
    if (Fortschritt)
        Fortschritt(0, 0);
    return result;
}

bool NeuerMandant::createFromStructure(const TenantRecord& entry, const QString& dataPath)
{
    m_reorg.DBSLesen(m_reorg.ProgrammVerzeichnis);
    GetProtokoll(QStringLiteral("Dictionary wird angelegt"));
    GetProtokoll(shownPath(entry, dataPath));
    if (!m_reorg.DictionaryAnlegen(dataPath))
        return false;
    // The database is built under a name of its own; it becomes the tenant's
    // only when complete, and goes again when the creation fails.
    const auto discard = [&] {
        // This also runs while another error is being handled. Swallowing its own failure lets the
        // final throw below pass on the original error instead of this one.
        try {
            m_reorg.DiscardDictionary(dataPath);
        } catch (const std::exception&) {
            // the next creation removes it
        }
    };
    if (!m_reorg.AC1 || !m_reorg.AC1->isOpen()) {
        discard();
        GetProtokoll(QStringLiteral("konnte DB nich öffnen "));
        return false;
    }
    try {
        buildTenant(dataPath);
        // CreateDB is a bare pointer to the AC1 connection, set by buildTenant, and is cleared
        // before the database is completed or discarded. If CompleteDictionary throws, the handler
        // discards the database as well.
        m_reorg.CreateDB = nullptr;
        m_reorg.CompleteDictionary(dataPath);
    } catch (...) {
        m_reorg.CreateDB = nullptr;
        discard();
        throw;
    }
    GetProtokoll(QStringLiteral("Neuer Mandant erzeugt"));
    return true;
}

void NeuerMandant::buildTenant(const QString& dataPath)
{
    db::Connection& conn = *m_reorg.AC1;
    m_reorg.CreateDB = &conn;

    const QStringList tables = m_reorg.Tabellen;
    for (int i = 0; i < tables.size(); ++i) {
        const QString& table = tables[i];
        if (Fortschritt)
            Fortschritt(i + 1, tables.size());
        bool prepared = false;
        QString reason;
        try {
            prepared = m_reorg.TabellePerSQLAnlegen(m_reorg.ProgrammVerzeichnis, dataPath, table, table, false);
        } catch (const std::exception& e) {
            prepared = false;
            reason = QString::fromUtf8(e.what());
        }
        if (!prepared) {
            // Nothing was prepared for this table: skip it rather than run
            // the statements of the table before. The reason (a bad field
            // line, say) goes on a line of its own so the clerk can fix it.
            GetProtokoll(table + QStringLiteral(" Fehler beim Anlegen"));
            if (!reason.isEmpty())
                GetProtokoll(reason);
            continue;
        }
        GetProtokoll(table + QStringLiteral(" wird erzeugt"));
        // Unlike a failed preparation, a failed statement is not caught here: it leaves
        // buildTenant, and createFromStructure discards the whole database. The index statements
        // follow because their table must exist first.
        conn.exec(m_reorg.CreateTableText);
        if (!m_reorg.CreateIndexText.isEmpty()) {
            GetProtokoll(table + QStringLiteral(" INDEX wird erzeugt"));
            for (const QString& statement : m_reorg.CreateIndexStatements)
                conn.exec(statement);
        }
    }
    // Single failing blocks are already handled inside Create_Trigger; what arrives here concerns
    // the script as a whole, such as an unreadable file. It is noted and not passed on, so the
    // tenant is still completed.
    try {
        Create_Trigger();
        GetProtokoll(QStringLiteral("Trigger erfolgreich angelegt"));
    } catch (const std::exception& e) {
        GetProtokoll(QStringLiteral("ERROR-Trigger nicht angelegt"));
        GetProtokoll(errorMessage(e));
    }
}

// Needs AC1 to be open. A missing script is announced but not raised, so the caller goes on.
// Blocks with reserved names run here too, because the list is not checked with isReservedBlock.
void NeuerMandant::Create_Trigger()
{
    const QString script = findFileNoCase(m_reorg.ProgrammVerzeichnis, QString::fromLatin1(kProcedureScriptName));
    if (script.isEmpty()) {
        showInformation(QStringLiteral("%1 nicht vorhanden !").arg(QString::fromLatin1(kProcedureScriptName)));
        return;
    }
    withTag(QStringLiteral("MV-(8) "), [&] {
        QString text;
        if (!readScriptFile(script, text))
            throw TaggedError(QStringLiteral("%1 nicht lesbar").arg(script));
        ScriptBlocks blocks = splitScriptBlocks(text);
        // The creation also runs a last block that has no separator line.
        blocks.blocks << blocks.unterminated;
        db::Connection& conn = *m_reorg.AC1;
        for (const QString& raw : blocks.blocks) {
            // Trimming turns a block of blank lines, or the empty rest after a final separator,
            // into an empty one, which is not sent.
            const QString block = raw.trimmed();
            if (block.isEmpty())
                continue;
            try {
                conn.exec(block);
                if (Statuszeile)
                    Statuszeile(QStringLiteral("Trigger erfolgreich angelegt"));
            } catch (const std::exception& e) {
                if (Statuszeile)
                    Statuszeile(QStringLiteral("ERROR-Trigger nicht angelegt"));
                // Written straight to Protokoll because the status line already shows the short
                // text; the entry adds the object's name and the error, so the failed block can be
                // found in the script.
                Protokoll << QStringLiteral("ERROR-Trigger nicht angelegt: ") + GetName(block, false) + u' '
                        + errorMessage(e);
            }
        }
    });
}

bool NeuerMandant::NeuAnlegenWithDictionary(const TenantRecord& entry)
{
    if (entry.serverTyp == ServerInternet) {
        showInformation(QStringLiteral("keine Anlage über diese Verbindung möglich"));
        return false;
    }
    if (!askYesNo(QStringLiteral("Soll der Mandant im Verzeichnis %1 angelegt werden ?").arg(entry.verz)))
        return false;
    m_reorg.AD1ServerTyp = entry.serverTyp;
    m_reorg.AD1User = entry.user;
    const QString dataPath = dataPathOf(entry);
    // On a server the tenant's database is not a file in its directory.
    if (entry.serverTyp != ServerLocal && m_reorg.DictionaryExists(dataPath)) {
        const auto what = m_reorg.AskAboutExistingDictionary(dataPath);
        if (what != TDMREORG::ExistingDictionary::Rebuild)
            return what == TDMREORG::ExistingDictionary::TakeOver;
    }
    bool create = false;
    bool takeOver = false;
    bool exists = false;
    m_reorg.CheckNewMandant(entry.verz, create, takeOver, exists);
    // exists is tested first: with a tenant already there, takeOver is the result and create is
    // ignored. Without one, create decides whether the copying starts.
    if (exists)
        return takeOver;
    if (!create)
        return false;
    GetProtokoll(QStringLiteral("Verzeichnisse angelegt"));
    bool result = false;
    try {
        if (Fortschritt)
            Fortschritt(0, 100);
        if (!m_reorg.CopyADDToMandant(entry.verz, dataPath)) {
            if (Fortschritt)
                Fortschritt(0, 0);
            return false;
        }
        GetProtokoll(QStringLiteral("Kopieren Referenzdatenbank"));
        m_reorg.ConnectAC1(dataPath);
        GetProtokoll(QStringLiteral("Tabellen anlegen"));
        const QStringList tables = m_reorg.AC1->catalogue().tables();
        for (int i = 0; i < tables.size(); ++i) {
            if (Fortschritt)
                Fortschritt(i + 1, tables.size());
            GetProtokoll(tables[i] + QStringLiteral(" wird erzeugt"));
            // The catalogue lists what the copy contains. Each table is opened and closed once;
            // one that cannot be opened raises and ends the creation.
            db::Query check(*m_reorg.AC1, QStringLiteral("SELECT * FROM ") + tables[i]);
            check.Open();
            check.Close();
        }
        GetProtokoll(QStringLiteral("Kopieren Reporte und SQL-Scripte"));
        m_reorg.CopyReportundSQL(entry.verz);
        result = true;
    } catch (const std::exception& e) {
        // rethrowTagged leaves the function, so the connection and the progress display are
        // released here first; the lines after the handler serve the successful run.
        m_reorg.DisconnectAC1();
        if (Fortschritt)
            Fortschritt(0, 0);
        rethrowTagged(QStringLiteral("MV-(11) "), e);
    }
    m_reorg.DisconnectAC1();
    if (Fortschritt)
        Fortschritt(0, 0);
    return result;
}

} // namespace kh
