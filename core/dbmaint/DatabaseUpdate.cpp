/*
 * Rebuilds the functions, triggers, procedures and views of a database from the procedure script,
 * runs the DBUPDATE conversion with triggers off, and sets the structure version only if both went
 * through. recreateObjects counts failed blocks instead of stopping at them; UpdateDatenbank
 * weighs that count together with the outcome of the conversion. registerDatabaseUpdateProcedure
 * supplies the conversion under the name UpdateDatenbank asks for, so it has to run first.
 */
#include "core/dbmaint/DatabaseUpdate.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/base/DwFiles.h"
#include "core/db/Connection.h"
#include "core/db/ReadingLogin.h"
#include "core/db/StoredProc.h"
#include "core/dbmaint/ProcedureScript.h"
#include "core/dbmaint/TDMREORG.h"

#include <QFileInfo>

namespace kh {

void registerDatabaseUpdateProcedure()
{
    // Nothing to convert at the present structure version; later versions
    // put their data conversions here.
    db::ProcedureRegistry::global().add(QStringLiteral("DBUPDATE"), [](db::ProcedureContext&) {});
}

namespace {
// Steps 2 to 6: drop and re-create; returns the number of failed blocks.
int recreateObjects(TDMREORG& reorg, const QString& scriptPath, const ReorgLog& log)
{
    // This list lives in reorg and outlasts the call; emptied here, it cannot bring statements of
    // an earlier run into the batch executed below.
    reorg.StrH_Proc2.clear();
    const struct
    {
        int kind;
        const char* text;
    } kinds[] = {{1, "Löschen Function"}, {2, "Löschen Trigger"}, {3, "Löschen Proceduren"}, {4, "Löschen Views"}};
    for (const auto& k : kinds) {
        log(QString::fromUtf8(k.text), LogColour::Black);
        reorg.DropFormDatabase(k.kind, true);
    }
    // The collected drops go out as one text; with nothing to drop, nothing is sent.
    if (!reorg.StrH_Proc2.isEmpty())
        reorg.Query_exec(reorg.StrH_Proc2.join(u'\n'));

    log(QStringLiteral("Datenbank aktualisieren"), LogColour::Black);
    QString text;
    if (!readScriptFile(scriptPath, text))
        throw TaggedError(QStringLiteral("%1 nicht lesbar").arg(scriptPath));
    int errors = 0;
    for (const QString& raw : splitScriptBlocks(text).blocks) {
        const QString block = raw.trimmed();
        // Blank and reserved blocks are neither executed nor counted as errors.
        if (block.isEmpty() || isReservedBlock(block))
            continue;
        const QString name = GetName(block, false);
        // A failed block does not end the loop, so one run logs every block that fails: with 3 bad
        // blocks the rest are still created and the result is 3.
        if (reorg.Create_Sql(block)) {
            log(QStringLiteral(" - %1 wurde erstellt.").arg(name), LogColour::Black);
        } else {
            log(QStringLiteral(" - Fehler beim erstellen von: %1").arg(name), LogColour::Red);
            ++errors;
        }
    }
    return errors;
}
} // namespace

// False means the script is missing, a block failed or the conversion failed; true means the
// version was set. Other exceptions leave with the tag IDX-(35).
bool UpdateDatenbank(TDMREORG& reorg, const ReorgLog& log)
{
    const QString scriptPath = findFileNoCase(reorg.ProgrammVerzeichnis, QString::fromLatin1(kProcedureScriptName));
    if (scriptPath.isEmpty() || !QFileInfo(scriptPath).isFile()) {
        showInformation(QStringLiteral("KHProcedure.sql nicht gefunden"));
        return false;
    }
    try {
        const int errors = withTag(QStringLiteral("IDX-(30)"), [&] { return recreateObjects(reorg, scriptPath, log); });

        db::Connection& conn = *reorg.DB;
        // A server tenant made before the users' own evaluations had a reading
        // login gets it here, where this login may create one.
        if (conn.engine() == db::Engine::PostgreSQL) {
            const QString login = db::readingLoginName(conn.selectValue(QStringLiteral("SELECT current_database()")).toString());
            // An empty name skips the setup, and the log gets a line only when the setup reports
            // true.
            if (!login.isEmpty() && db::setUpReadingLogin(conn, login))
                log(QStringLiteral("Lesezugang %1 eingerichtet").arg(login), LogColour::Black);
        }
        // Keeps the triggers just re-created from firing on the rows the conversion writes.
        conn.setTriggersEnabled(false);
        log(QStringLiteral("Trigger ausgeschaltet"), LogColour::Black);
        bool updateFailed = false;
        log(QStringLiteral("Bitte warten - Datenbank wird aktualisiert!"), LogColour::Blue);
        try {
            db::runProcedure(conn, QStringLiteral("DBUPDATE"), {});
        } catch (const std::exception& e) {
            // The exception is held here and only remembered, so that the triggers are switched on
            // again below after a failed conversion too.
            updateFailed = true;
            log(QStringLiteral("Datenbankupdate fehlerhaft!\n") + errorMessage(e), LogColour::Red);
        }
        conn.setTriggersEnabled(true);
        log(QStringLiteral("Trigger eingeschaltet"), LogColour::Black);

        if (errors > 0) {
            log(QStringLiteral("Es sind Fehler aufgetreten - Bitte protokoll prüfen !"), LogColour::Black);
            log(QStringLiteral("Es sind Fehler aufgetreten - Bitte das Protokoll prüfen !"), LogColour::Red);
        }
        log(QStringLiteral("Datenbank wurde aktualisiert"), LogColour::Black);

        // A database whose update went wrong must not claim the new version:
        // the next run of the table service offers the update again.
        if (errors > 0 || updateFailed)
            return false;
        // The structure file is read only if both texts are empty. With just one filled they stay
        // as they are, and toInt makes the empty one 0: "3" and "" give 3 and 0.
        if (reorg.VersionMajorText.isEmpty() && reorg.VersionMinorText.isEmpty()) {
            reorg.LeseDBSDatenbank(TDMREORG::structurePath(reorg.ProgrammVerzeichnis));
            reorg.VersionMajorText = reorg.Datenbank.majorVersion;
            reorg.VersionMinorText = reorg.Datenbank.minorVersion;
        }
        reorg.SetVersionMajor(reorg.VersionMajorText.toInt());
        reorg.SetVersionMinor(reorg.VersionMinorText.toInt());
        return true;
    } catch (const std::exception& e) {
        // Must not return, since no value follows it for the function to give back.
        rethrowTagged(QStringLiteral("IDX-(35)"), e);
    }
}

} // namespace kh
