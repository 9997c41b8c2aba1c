#pragma once
// One named run per tenant: a satellite that must not run twice on the same
// tenant at the same time (the accounting hand-over, for one) takes the run
// lock of its name before it changes anything. The lock is a record lock of
// the database layer, so every program on every computer sees it, and the
// system frees it when the holding program ends, also when it is killed.

#include <QString>

namespace kh::db { class Connection; }

namespace kh {

class RunLock
{
public:
    RunLock(kh::db::Connection& conn, QString name);
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Takes the lock; false when another program holds it. Taking it again
    // while held is fine.
    bool acquire();
    void release();
    bool held() const { return m_held; }
    const QString& name() const { return m_name; }

private:
    kh::db::Connection& m_conn;
    QString m_name;
    bool m_held = false;
};

} // namespace kh
