#pragma once
// A test database with two tables, and the path the monitor connects to:
// the data directory (SQLite) or the server connection string.

#include "core/testsupport/DbTest.h"

namespace kh::adsmgmt {

class MonitorDb : public test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db().exec(QStringLiteral("CREATE TABLE ARTIKEL (AR_NR INTEGER)"));
        db().exec(QStringLiteral("CREATE TABLE KUNDEN (KD_NR INTEGER)"));
        path = isPostgres() ? dbParams().database : tempDir();
    }
    QString path;
};

} // namespace kh::adsmgmt
