/*
 * Carries out one maintenance operation on the tables of a database and keeps a log of it. Run
 * asks for confirmation, clears the log and the cancel flag, writes START, dispatches by operation
 * and finishes with ENDE and, given a directory, the saved log. Errors while reindexing or
 * emptying a table are logged and the next table follows, whereas errors of the field update climb
 * to Run, which shows them and still closes the log. Cancelling is a latched flag, m_cancelled,
 * set through stopRequested and shared by packing and the table loop.
 */
#include "core/dbmaint/ReorgRun.h"

#include "core/app/Prompts.h"
#include "core/base/GlobalUserFiles.h"
#include "core/db/Catalogue.h"
#include "core/db/DbError.h"
#include "core/dbmaint/ProcedureScript.h"
#include "core/dbmaint/TDMREORG.h"
#include "core/dbmaint/TableService.h"

#include <QFile>
#include <cmath>

namespace kh {

ReorgRun::ReorgRun(TDMREORG& reorg, ReorgHooks hooks)
    : m_reorg(reorg)
    , m_hooks(std::move(hooks))
{
}

QString ReorgRun::timeStamp(const QDateTime& t)
{
    return t.toString(QStringLiteral("dd.MM.yyyy - hh:mm.ss"));
}

// Lines are collected even without a log hook, because the automatic log is written from m_lines;
// the colour goes to the hook only.
void ReorgRun::Log(const QString& text, LogColour colour)
{
    m_lines << text;
    if (m_hooks.log)
        m_hooks.log(text, colour);
}

// Once true, the answer stays true for the run: the hook is not asked again and the message is
// logged a single time. Without a hook a run cannot be cancelled.
bool ReorgRun::stopRequested()
{
    if (!m_cancelled && m_hooks.cancelled && m_hooks.cancelled()) {
        m_cancelled = true;
        Log(QStringLiteral("Abbruch Reorganisation"), LogColour::Red);
    }
    return m_cancelled;
}

void ReorgRun::TabelleReorganisieren(const QString& table)
{
    if (m_hooks.tableStarted)
        m_hooks.tableStarted(table);
    try {
        reindexTable(*m_reorg.DB, table);
        Log(QStringLiteral("%1 Tabelle reorganisiert").arg(table), LogColour::Blue);
    } catch (const std::exception& e) {
        Log(kh::db::errorText(e), LogColour::Red);
    }
}

void ReorgRun::TabellePacken(const QStringList& tables)
{
    packTables(
        *m_reorg.DB, tables,
        [this](const QString& table, const QString& error) {
            if (error.isEmpty())
                Log(QStringLiteral("%1 Tabelle gepackt !").arg(table), LogColour::Green);
            else
                Log(error, LogColour::Red);
        },
        [this] { return stopRequested(); });
}

void ReorgRun::TabelleLeeren(const QString& table)
{
    if (m_hooks.tableStarted)
        m_hooks.tableStarted(table);
    try {
        emptyTable(*m_reorg.DB, table);
        Log(QStringLiteral("Tabellen werden geleert"), LogColour::DarkRed);
    } catch (const std::exception& e) {
        Log(kh::db::errorText(e), LogColour::Red);
    }
}

void ReorgRun::UpdateFelder()
{
    try {
        // Cleared first because the list is printed at the end as the changes of this run.
        m_reorg.StrH_Update.clear();
        m_reorg.DBSLeseAlleTabellenAus();
    } catch (const std::exception& e) {
        throw kh::db::DbError(0, QStringLiteral(" IDX-(40)") + kh::db::errorText(e));
    }
    kh::db::Catalogue catalogue(*m_reorg.DB);
    for (int t = 0; t < m_reorg.UpdateTabellen.size(); ++t) {
        const QString table = m_reorg.UpdateTabellen.at(t);
        try {
            Log(QStringLiteral("Check:") + table, LogColour::Black);
            if (catalogue.tableExists(table)) {
                // The table is handed over by its position in UpdateTabellen, and its lines are
                // then taken from FeldZeilen, so this call must come first.
                m_reorg.DBSLeseFeldAus(t);
                const QStringList lines = m_reorg.FeldZeilen;
                const int n = lines.size();
                if (m_hooks.fieldProgress)
                    m_hooks.fieldProgress(0);
                for (int j = 0; j < n; ++j) {
                    // The first line gives 0 and the last 100: four lines show 0, 33, 67 and 100.
                    // A single line would divide by zero, so it shows 100 at once.
                    if (m_hooks.fieldProgress)
                        m_hooks.fieldProgress(n == 1 ? 100 : int(std::lround(100.0 * j / (n - 1))));
                    m_reorg.CheckName(lines.at(j), table);
                }
            } else {
                try {
                    if (m_reorg.TabellePerSQLAnlegen(m_reorg.ProgrammVerzeichnis, QString(), table, table, true))
                        Log(QStringLiteral("  Tabelle: %1 wurde neu angelegt.").arg(table), LogColour::Black);
                    else
                        Log(QStringLiteral("  Tabelle: %1-Error").arg(table), LogColour::Red);
                } catch (const std::exception& e) {
                    // The handler below catches this again, so a failed creation leaves as
                    // IDX-(41)IDX-(42) with the error and the table name, and the remaining tables
                    // are not checked. A plain false is only logged and the next table follows.
                    throw kh::db::DbError(0, QStringLiteral("IDX-(42)") + kh::db::errorText(e));
                }
            }
        } catch (const std::exception& e) {
            throw kh::db::DbError(0, QStringLiteral("IDX-(41)") + kh::db::errorText(e) + QLatin1Char('\n') + table);
        }
    }
    if (!m_reorg.StrH_Update.isEmpty())
        Log(QLatin1Char('\n') + m_reorg.StrH_Update.join(QLatin1Char('\n')), LogColour::Black);
    else
        Log(QStringLiteral("Es gibt keine Änderungen in der Feldstruktur.\n"), LogColour::Black);
}

bool ReorgRun::Run(ReorgOperation op, const QStringList& checked, const QStringList& fileOrder, bool updatePossible,
                   const QString& logDirectory)
{
    if (op == ReorgOperation::Update && !updatePossible) {
        showInformation(QStringLiteral("Sie können zur Zeit kein Update durchführen.\r\nEntweder haben sie die neuste "
                                       "Version oder es ist ein Fehler aufgetreten."));
        return false;
    }
    // Indexed by the numeric value of ReorgOperation, so the order must follow the enum and a new
    // operation needs an entry here.
    static const char* const questions[] = {"Soll das Reorganisieren der Indizes beginnen ?",
                                            "Soll die Bearbeitung im Mandanten beginnen ?",
                                            "Soll das Packen der Tabellen  beginnen ?", "Datenbank aktualisieren",
                                            "Tabellen werden geleert"};
    if (!askYesNo(QString::fromUtf8(questions[int(op)])))
        return false;
    m_lines.clear();
    m_cancelled = false;
    Log(timeStamp(m_hooks.now()) + QStringLiteral(" START"), LogColour::Black);
    try {
        const QString dbs = StructureReaders::structurePath(m_reorg.ProgrammVerzeichnis);
        bool go = true;
        if (op == ReorgOperation::IndexNeu && !QFile::exists(dbs)) {
            showInformation(QStringLiteral("KISTENHOF.DBS wurde nicht gefunden."));
            // A missing structure file skips the work but not the end of the run: ENDE is still
            // logged and Run returns true.
            go = false;
        }
        if (go && op == ReorgOperation::Update) {
            Log(QStringLiteral("Datenbank wird aktualisiert ! Dies kann einen Moment dauern."), LogColour::Black);
            // Fields come first: if this step raises, the database update is not started.
            UpdateFelder();
            UpdateDatenbank(m_reorg, [this](const QString& text, LogColour c) { Log(text, c); });
        }
        bool leeren = false;
        // A second confirmation, for emptying only. When it is refused, leeren stays false and the
        // loop below passes over the tables without emptying one.
        if (go && op == ReorgOperation::Leeren)
            leeren = prompts().show(PromptKind::Warning, QString(),
                                    QStringLiteral("ACHTUNG! Es werden die Tabellen komplett geleert. Sind sie sich "
                                                   "sicher? Alle anderen Anwender müssen KISTENHOF2000 beenden."),
                                    PromptOk | PromptCancel)
                     == PromptOk;
        if (go && op == ReorgOperation::Packen) {
            // Packing goes by name in the order of the structure file.
            QStringList ordered;
            // With file order A, B, C and the tables C, A checked, the result is A, C; a checked
            // table that fileOrder does not list is not packed.
            for (const QString& t : fileOrder)
                if (checked.contains(t))
                    ordered << t;
            TabellePacken(ordered);
            if (!m_cancelled)
                showInformation(QStringLiteral("Packen erfolgreich beendet"));
        } else if (go && op != ReorgOperation::Update) {
            for (const QString& table : checked) {
                if (stopRequested())
                    break;
                if (op == ReorgOperation::Reorganisieren) {
                    TabelleReorganisieren(table);
                } else if (op == ReorgOperation::IndexNeu) {
                    Log(QStringLiteral("  Tabelle: %1 Indizies werden gelöscht & neu angelegt.").arg(table),
                        LogColour::Black);
                    QString message;
                    m_reorg.NewIndex(table, dbs, message);
                    if (!message.isEmpty())
                        Log(message, LogColour::Red);
                } else if (op == ReorgOperation::Leeren && leeren) {
                    TabelleLeeren(table);
                }
            }
            if (op == ReorgOperation::Reorganisieren && !m_cancelled)
                showInformation(QStringLiteral("Reorganisation erfolgreich beendet"));
        }
    } catch (const std::exception& e) {
        // The error is shown to the user and not added to m_lines; the run then closes with ENDE
        // as usual.
        showError(QStringLiteral("IDX()") + kh::db::errorText(e));
    }
    Log(timeStamp(m_hooks.now()) + QStringLiteral(" ENDE"), LogColour::Black);
    if (!logDirectory.isEmpty())
        SaveAutoLogFile(logDirectory, QStringLiteral("IDX"), m_lines, m_hooks.now());
    // True means the run was confirmed and closed, not that it went without errors.
    return true;
}

} // namespace kh
