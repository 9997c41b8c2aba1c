#pragma once
// The statistics data module: the queries of the four statistics pages, the
// filter state they are built from, and the preparation run in a worker
// thread of its own with its own connection to the tenant database.
// The main program has a data module of this name too; this one lives in
// the statistics package's namespace.

#include "office/khstatistik/rules/StatistikAufbereitung.h"
#include "office/khstatistik/rules/StatistikFilter.h"
#include "office/khstatistik/rules/StatistikLauf.h"

#include "core/db/Query.h"

#include <QObject>
#include <QThread>

#include <array>
#include <atomic>
#include <memory>

namespace kh::statistikpaket {

class TDMSTATISTIK : public QObject
{
    Q_OBJECT
public:
    explicit TDMSTATISTIK(kh::db::Connection& conn, QObject* parent = nullptr);
    ~TDMSTATISTIK() override;

    kh::db::Connection& connection() const { return m_conn; }

    // The queries of the tabs, and Qy_Firm of the overview.
    kh::db::Query& query(StatQuery q) { return *m_queries[size_t(q)]; }
    kh::db::Query Qy_Firm;
    // Builds the query's statement from the filter state and opens it.
    void openQuery(StatQuery q);
    void openFirm(int zeit, int vonJahr, int bisJahr, int vonMonatIndex, int bisMonatIndex);

    FilterState filter;
    // The current period of the last run (the filters overwrite it).
    QString aktVonJaMo, aktBisJaMo;

    // The preparation: false (nothing started) while a run is active.
    bool startRun(const RunParameters& params);
    bool running() const;
    // The cancel button of the progress window.
    void STThreadDialogPressCancel();
    // Waits for the run to end (closing the program, tests).
    void waitForRun();
    const RunResult& lastResult() const { return m_result; }

    // Shared with the page loading: the progress accumulator.
    ProgressRecord progress;

signals:
    // The progress window's info text (from the worker, queued).
    void infoText(const QString& text);
    // The run ended (in the user interface thread).
    void runEnded();

private:
    class Worker;
    kh::db::Connection& m_conn;
    std::array<std::unique_ptr<kh::db::Query>, 13> m_queries;
    std::unique_ptr<Worker> m_worker;
    std::atomic<bool> m_cancel{false};
    RunResult m_result;
};

// A statement with "?" values as the query component takes it: each "?"
// becomes the named parameter ":P1", ":P2", ... (the statements built here
// carry no quoted text).
void setBuiltQuery(kh::db::Query& q, const BuiltQuery& built);

} // namespace kh::statistikpaket
