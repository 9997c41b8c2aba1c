#pragma once
// One preparation run: what the page "Statistiktabelle " asks for, checked
// and turned into the procedures' parameters, and the run of the wanted
// steps in their order on one connection (the worker thread's).

#include <QDate>
#include <QString>

#include <array>
#include <functional>

namespace kh::db { class Connection; }

namespace kh::statistikpaket {

// The steps of the check list "CB_TABELLEN", by index.
enum Step { StepTabelle = 0, StepGesamt = 1, StepAdresse = 2, StepArtikel = 3, StepAdrArt = 4 };

struct RunParameters
{
    QDate vdatum, bdatum;      // vdatum invalid ("0"): STAT_BELEGPOS is not wanted
    bool erase = false;
    // VONJAMO / BISJAMO of STAT_MAKEFIRM, STAT_MAKEADR, STAT_MAKEART, STAT_MAKEADRART
    // (by the steps 1 to 4); "999999": not wanted.
    std::array<QString, 4> vonJamo, bisJamo;
    QString vonPeriode, bisPeriode;   // the current period of the run
};

// The check of the date fields ("von" after "bis" or no date: the message,
// no run) and the parameters of the checked steps.
struct RunRequest
{
    bool ok = false;
    QString message;           // "Datum ist nicht korrekt gesetzt !" when not ok
    RunParameters params;
};
RunRequest makeRunRequest(const QDate& von, const QDate& bis, const std::array<bool, 5>& checked, bool erase);

inline const QString BusyMessage = QStringLiteral("Die Statistik wird gerade aufbereitet !");

struct RunHooks
{
    std::function<void(const QString& info)> info;   // the progress window's info text
    std::function<void(int percent)> progress;       // 0..100 reports of the running step
    std::function<void(qint64 rows)> rows;           // rows written by the running step
    std::function<bool()> abort;                     // true: stop the running step
};

struct RunResult
{
    bool busy = false;         // another program prepares: nothing ran
    bool cancelled = false;
    QString error;             // the failing step's message
    QStringList ran;           // the procedures that ran to their end
};

// Runs the wanted steps: STAT_BELEGPOS, then STAT_MAKEFIRM, STAT_MAKEART,
// STAT_MAKEADR, STAT_MAKEADRART. The connection holds STATISTIK exclusively
// for the run. A cancelled or failed step is rolled back whole and ends the
// run; the steps before it stay.
RunResult runPreparation(kh::db::Connection& conn, const RunParameters& params, const RunHooks& hooks);

} // namespace kh::statistikpaket
