/*
 * Creates a first tenant with nobody at the screen. createDemoTenant puts a self-answering Prompts
 * object in place, looks into the register, runs the creation on a prepared record and appends
 * that record only when the creation reported success. The register opened at the start is
 * discarded or closed before each return that follows.
 */
#include "core/program/DemoTenant.h"

#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/dbmaint/NeuerMandant.h"
#include "core/dbmaint/TDMREORG.h"
#include "core/ui/TenantDialogRules.h"

#include <QDir>

namespace kh {

namespace {
// Nobody sits in front of the set-up: every question is answered with yes,
// messages go to the protocol.
class SetupPrompts : public Prompts
{
public:
    explicit SetupPrompts(QStringList* protocol) : m_protocol(protocol) {}
    int show(PromptKind, const QString&, const QString& text, int buttons) override
    {
        if (m_protocol)
            m_protocol->append(text);
        // Yes goes before OK; a message offering neither gets 0.
        if (buttons & PromptYes)
            return PromptYes;
        return buttons & PromptOk ? PromptOk : 0;
    }

private:
    QStringList* m_protocol;
};

class PromptsScope
{
public:
    explicit PromptsScope(Prompts* p) : m_saved(&prompts()) { setPrompts(p); }
    ~PromptsScope() { setPrompts(m_saved); }

private:
    Prompts* m_saved;
};
} // namespace

DemoTenantResult createDemoTenant(TDM_DB& dm, TDMREORG& reorg, const QString& tenantDirectory,
                                  QStringList* protocol)
{
    SetupPrompts setupPrompts(protocol);
    // Declared after setupPrompts, so it is destroyed first and the old prompts are back before
    // setupPrompts goes away.
    PromptsScope scope(&setupPrompts);

    TenantList& list = dm.MD_MAND();
    if (!list.open())
        return DemoTenantResult::Failed;
    if (list.count() > 0) {
        list.discard();
        return DemoTenantResult::AlreadyThere;
    }
    TenantRecord entry = list.prepareNew();
    entry.name = QStringLiteral("Demo");
    // Made absolute and ended with a slash: with /srv as working directory, "data/demo" becomes
    // "/srv/data/demo/".
    entry.verz = QDir::cleanPath(QDir(tenantDirectory).absolutePath()) + QLatin1Char('/');
    entry.uncPfad = localDataPath(entry.verz);
    entry.serverTyp = ServerLocal;

    reorg.ProgrammVerzeichnis = dm.ProgrammVerzeichnis;
    NeuerMandant creation(reorg, dm);
    bool created = false;
    try {
        created = creation.NeuAnlegen(entry);
    } catch (const std::exception& e) {
        creation.Protokoll << QString::fromUtf8(e.what());
    }
    // Handed over before the result is checked, so a failed creation reports its messages too.
    if (protocol)
        *protocol << creation.Protokoll;
    if (!created) {
        list.discard();
        return DemoTenantResult::Failed;
    }
    list.append(entry);
    list.close();
    return DemoTenantResult::Created;
}

} // namespace kh
