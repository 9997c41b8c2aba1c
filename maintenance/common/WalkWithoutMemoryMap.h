#pragma once
// SQLite: while a run walks the whole tenant (the data check, the turnover
// runs, the closing's deletion), the connection reads the file through its
// page cache instead of its memory map; the map comes back when the run ends
// (PostgreSQL: nothing changes).
//
// Every page a mapped read touches stays in the process's memory: a walk over
// a tenant of two million lines would hold the whole file, where the page
// cache keeps its set size.

#include <QVariant>

namespace kh::db { class Connection; }

namespace kh {

class WalkWithoutMemoryMap
{
public:
    explicit WalkWithoutMemoryMap(kh::db::Connection& conn);
    ~WalkWithoutMemoryMap();
    WalkWithoutMemoryMap(const WalkWithoutMemoryMap&) = delete;
    WalkWithoutMemoryMap& operator=(const WalkWithoutMemoryMap&) = delete;

private:
    kh::db::Connection& m_conn;
    QVariant m_mapSize;
};

} // namespace kh
