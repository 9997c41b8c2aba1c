/*
 * Builds the sales module and its entry window over an open customer table and takes them down
 * again. openCustomers has to run before windowServices, which passes the raw table pointer on,
 * and showWindow creates the module first because the window is built on it. Errors reported in
 * between collect in one list that must be empty at teardown.
 */
#include "documents/tests/SalesWindowFixture.h"

#include "core/ui/UiServices.h"

#include <QApplication>
#include <QTest>

#include <utility>

namespace kh::test {

void SalesWindowDbTest::TearDown()
{
    // Window, then module, then table: each still refers to the next one. The error handler
    // captures this fixture, so it goes before the base teardown.
    w.reset();
    m.reset();
    kunden.reset();
    kh::uiServices().reportError = nullptr;
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
    SalesModuleDbTest::TearDown();
}

void SalesWindowDbTest::openCustomers()
{
    kunden = std::make_unique<kh::db::Table>(db(), QStringLiteral("KUNDEN"));
    kunden->Open();
    kundenStamm = kunden.get();
    kh::uiServices().reportError = [this](const QString& message, const QString&) { errors << message; };
}

kh::DocumentRulesContext SalesWindowDbTest::salesContext(QChar art) const
{
    kh::DocumentRulesContext c = context();
    c.vkOptionen = vkOptionen;
    c.richtung = u'V';
    c.belegArt = art;
    return c;
}

kh::SalesModuleServices SalesWindowDbTest::windowServices()
{
    kh::SalesModuleServices s;
    s.context = [this] { return ctx(); };
    s.neueBelegNummer = [this](const QString&, const QString&, qint64& n) {
        n = nextNumber++;
        return true;
    };
    s.lagerVorgabe = [] { return true; };
    s.kundenStamm = kunden.get();
    return s;
}

void SalesWindowDbTest::showWindow(kh::SalesModuleServices s, kh::VKBelegUmgebung u, int settleMs, QSize size)
{
    m = std::make_unique<kh::TDMBelegVK>(db(), std::move(s));
    u.context = [this] { return ctx(); };
    w = std::make_unique<kh::TFrm_VKBeleg>(*m, std::move(u));
    if (size.isValid())
        w->resize(size);
    w->show();
    QApplication::setActiveWindow(w.get());
    QTest::qWait(settleMs);
    w->FormActivate();
}

} // namespace kh::test
