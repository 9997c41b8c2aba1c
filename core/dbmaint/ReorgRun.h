#pragma once
// One run of the table service ("Tabellen-Service-Tool") without its window:
// the operation over the checked tables, the log lines with their colours,
// START and ENDE, and the automatic log "IDX". The window shows the log and
// the progress and answers the cancel question; a cancel stops between
// tables ("Abbruch Reorganisation"), never inside one.

#include "core/dbmaint/DatabaseUpdate.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class TDMREORG;

namespace kh {

enum class ReorgOperation { Reorganisieren = 0, IndexNeu = 1, Packen = 2, Update = 3, Leeren = 4 };

struct ReorgHooks
{
    ReorgLog log;                              // one log entry
    std::function<void(int)> fieldProgress;    // PG1, 0..100
    std::function<bool()> cancelled;           // asked between tables
    std::function<void(const QString& table)> tableStarted;   // caption of the progress window
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

class ReorgRun
{
public:
    ReorgRun(TDMREORG& reorg, ReorgHooks hooks);

    // The whole run of SB_StartClick after the datasets were closed: the
    // confirmation, START, the operation, ENDE and the automatic log in
    // logDirectory. checked: the checked tables in list order; fileOrder:
    // the structure file's tables in file order (packing walks it by name).
    // updatePossible: the version comparison's flag. False when declined.
    bool Run(ReorgOperation op, const QStringList& checked, const QStringList& fileOrder, bool updatePossible,
             const QString& logDirectory);

    void TabelleReorganisieren(const QString& table);
    void TabellePacken(const QStringList& tables);
    void TabelleLeeren(const QString& table);
    // The field update of every table of the structure file; errors raise.
    void UpdateFelder();

    // The log entries of the run, for the automatic log.
    const QStringList& Lines() const { return m_lines; }
    static QString timeStamp(const QDateTime& t);   // "dd.mm.yyyy - hh:MM.ss"

private:
    void Log(const QString& text, LogColour colour);
    bool stopRequested();
    TDMREORG& m_reorg;
    ReorgHooks m_hooks;
    QStringList m_lines;
    bool m_cancelled = false;
};

} // namespace kh
