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
    SatelliteTenantTest();
    ~SatelliteTenantTest() override;

    // tables: the structure-file tables the test needs (USERTABLE and PARAMETER
    // always); structureVersion: the minor version the program directory's
    // structure file states.
    void setUpTenant(const QStringList& tables, const QString& rights, int structureVersion = 0);
    void TearDown() override;

    QString prog;                  // the program directory
    std::unique_ptr<TDM_DB> dm;    // the central data module of the program under test
};

} // namespace kh::test
