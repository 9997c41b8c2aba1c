#pragma once
// SQLite: the page settings of the connection while the closing deletes and
// packs; the connection's own settings come back when it ends (PostgreSQL:
// nothing changes).
//
// A larger page cache: each deleted line leaves every index of BELEGPOS at
// another place; with the default cache the transaction keeps spilling and
// rereading the same index pages. A year of lines (some 200,000) makes close
// to 200 MB of pages dirty across the table and its indexes, so the cache
// holds 256 MB.
//
// No automatic checkpoint: the commit leaves the deletion's pages in the
// write-ahead log instead of copying them into the database file at once.
// The pack that follows rewrites every page of the file, and one checkpoint
// at the end writes back the latest copy of each page, so the deletion's
// pages are not written twice. writeBack: the settings end with that
// checkpoint (the closing, around its transaction and pack); without it the
// next commit of the connection (or another's) writes the pages back (the
// deletion, inside the closing). A commit is as durable as before.

#include <QVariant>

namespace kh::db { class Connection; }

namespace kh {

class ClosingPageSettings
{
public:
    ClosingPageSettings(kh::db::Connection& conn, bool writeBack);
    ~ClosingPageSettings();
    ClosingPageSettings(const ClosingPageSettings&) = delete;
    ClosingPageSettings& operator=(const ClosingPageSettings&) = delete;

private:
    kh::db::Connection& m_conn;
    QVariant m_cacheSize;
    QVariant m_autoCheckpoint;
    bool m_writeBack = false;
};

} // namespace kh
