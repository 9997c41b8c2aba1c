/*
 * Opens the statistics queries on the caller's connection and runs the preparation in a worker
 * thread with a connection of its own. startRun creates the worker, the worker reports through
 * infoText and watches m_cancel, and its finished signal brings the result back to this object's
 * thread. Only after that hand-over does lastResult show the new run.
 */
#include "office/khstatistik/rules/TDMSTATISTIK.h"

#include "core/db/Connection.h"

#include <cmath>

namespace kh::statistikpaket {

class TDMSTATISTIK::Worker : public QThread
{
public:
    Worker(TDMSTATISTIK& dm, RunParameters params) : m_dm(dm), m_params(std::move(params)) {}
    RunResult result;

protected:
    void run() override
    {
        // An exception must not leave a QThread's run, as that would end the program. Step errors
        // are already turned into a result by runPreparation; this also covers a failure to open
        // the connection.
        try {
            kh::db::Connection conn;
            kh::db::ConnectionParams p = m_dm.m_conn.params();
            p.create = false;
            conn.open(p);
            RunHooks hooks;
            qint64 rows = 0;
            hooks.info = [this](const QString& text) { emit m_dm.infoText(text); };
            hooks.rows = [&rows](qint64 r) { rows = r; };
            hooks.progress = [this, &rows](int percent) {
                emit m_dm.infoText(percentText(procProgress(m_dm.progress, percent)));
                emit m_dm.infoText(rowCountText(rows));
            };
            hooks.abort = [this] {
                if (!m_dm.m_cancel.load())
                    return false;
                emit m_dm.infoText(QStringLiteral("Abbruch"));
                return true;
            };
            result = runPreparation(conn, m_params, hooks);
        } catch (const std::exception& e) {
            result.error = QString::fromUtf8(e.what());
        }
    }

private:
    TDMSTATISTIK& m_dm;
    RunParameters m_params;
};

// Qy_Firm is declared before m_conn and so is initialised first; it must take the parameter conn,
// not the member.
TDMSTATISTIK::TDMSTATISTIK(kh::db::Connection& conn, QObject* parent) : QObject(parent), Qy_Firm(conn), m_conn(conn)
{
    setObjectName(QStringLiteral("DMSTATISTIK"));
    for (auto& q : m_queries)
        q = std::make_unique<kh::db::Query>(conn);
}

TDMSTATISTIK::~TDMSTATISTIK()
{
    // The worker refers to this object, so it has to end before any member goes away.
    if (m_worker) {
        m_cancel = true;
        m_worker->wait();
    }
}

// "A = ? AND B = ?" becomes "A = :P1 AND B = :P2", and params[0] is bound to P1. The values must
// stand in the order of the question marks.
void setBuiltQuery(kh::db::Query& q, const BuiltQuery& built)
{
    QString sql = built.sql();
    QString named;
    int n = 0;
    for (const QChar c : sql) {
        if (c == u'?')
            named += QStringLiteral(":P%1").arg(++n);
        else
            named += c;
    }
    q.setSQL(named);
    for (int i = 0; i < built.params.size(); ++i)
        q.setParam(QStringLiteral("P%1").arg(i + 1), built.params[i]);
}

// The statement reflects filter at this moment; a later change shows only after another call.
void TDMSTATISTIK::openQuery(StatQuery q)
{
    kh::db::Query& query = this->query(q);
    query.Close();
    setBuiltQuery(query, buildQuery(q, filter));
    query.Open();
}

void TDMSTATISTIK::openFirm(int zeit, int vonJahr, int bisJahr, int vonMonatIndex, int bisMonatIndex)
{
    Qy_Firm.Close();
    setBuiltQuery(Qy_Firm, buildFirmQuery(zeit, vonJahr, bisJahr, vonMonatIndex, bisMonatIndex));
    Qy_Firm.Open();
}

bool TDMSTATISTIK::startRun(const RunParameters& params)
{
    if (running())
        return false;   // exclusive: a second start is refused without a message
    m_worker.reset();
    aktVonJaMo = params.vonPeriode;
    aktBisJaMo = params.bisPeriode;
    // A cancel left over from the previous run would otherwise stop the new one before its first
    // step.
    m_cancel = false;
    m_worker = std::make_unique<Worker>(*this, params);
    // With this object as context and a queued connection, the lambda runs in this object's thread
    // once its event loop gets to it.
    connect(m_worker.get(), &QThread::finished, this, [this] {
        if (m_worker)
            m_result = m_worker->result;
        emit runEnded();
    }, Qt::QueuedConnection);
    m_worker->start();
    return true;
}

bool TDMSTATISTIK::running() const { return m_worker && m_worker->isRunning(); }

void TDMSTATISTIK::STThreadDialogPressCancel() { m_cancel = true; }

// Returns when the thread has ended, but m_result and runEnded still wait for the event loop.
void TDMSTATISTIK::waitForRun()
{
    if (m_worker)
        m_worker->wait();
}

} // namespace kh::statistikpaket
