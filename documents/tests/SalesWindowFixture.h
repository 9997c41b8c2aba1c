#pragma once
// The sales entry window on the sales module database, on the offscreen
// platform: the customer table the window searches, errors of the
// application kept and expected empty at the end, and the module and window
// built from the test's context and the surroundings the test hands in.

#include "documents/tests/SalesModuleFixture.h"
#include "documents/ui/TFrm_VKBeleg.h"

#include "core/db/Table.h"

#include <QSize>
#include <QStringList>

#include <memory>

namespace kh::test {

class SalesWindowDbTest : public SalesModuleDbTest
{
protected:
    void TearDown() override;

    // The context of module and window; the test decides type and options.
    virtual kh::DocumentRulesContext ctx() const = 0;
    // The fixture's context for sales documents of type art with the sales options.
    kh::DocumentRulesContext salesContext(QChar art) const;
    // Opens the customer table (as the module's customer master) and keeps the
    // errors the application reports. Rows the test adds to KUNDEN go in first.
    void openCustomers();
    // Services of the window's module: the test's context, numbers from
    // nextNumber on, stock-effective by default, the open customer table.
    kh::SalesModuleServices windowServices();
    // Builds module m from s and window w with surroundings u (their context
    // is the test's), shows and activates it; size, where valid, is set first.
    void showWindow(kh::SalesModuleServices s, kh::VKBelegUmgebung u, int settleMs = 20, QSize size = {});

    QStringList errors;
    std::unique_ptr<kh::db::Table> kunden;
    std::unique_ptr<kh::TDMBelegVK> m;
    std::unique_ptr<kh::TFrm_VKBeleg> w;
};

} // namespace kh::test
