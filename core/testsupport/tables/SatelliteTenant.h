#pragma once
// The tenant a satellite program starts on in tests: tenant 4 in the
// register of a program directory of its own, on the engine under test, the
// central data module over that program directory, and the user "ANNA"
// logged in on this computer with the rights given.

#include "core/testsupport/DbTest.h"

#include <QString>

#include <memory>

class TDM_DB;

namespace kh::test {

class SatelliteTenantTest : public DbEngineTest
{
protected:
    // tables: the structure-file tables the test needs (USERTABLE and PARAMETER always).
    void setUpTenant(const QStringList& tables, const QString& rights);
    void TearDown() override;

    QString prog;                  // the program directory
    std::unique_ptr<TDM_DB> dm;    // the central data module of the program under test
};

} // namespace kh::test
