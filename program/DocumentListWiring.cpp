/*
 * Holds the document list module inside a QObject, so that it lives as long as its start-up owner
 * keeps it. Its rules context is fetched anew from the central module on each request.
 */
#include "program/DocumentListWiring.h"

#include "core/app/TDM_DB.h"
#include "program/DocumentRulesWiring.h"
#include "program/ModuleHolder.h"
#include "documents/TDMBELEG.h"
#include "masterdata/TDMSTAMM.h"

#include <stdexcept>

namespace kh {

namespace {

// The document list module, fed from the central module's options.
class BelegListeModule : public QObject
{
public:
    BelegListeModule(QObject* owner, TDM_DB& dm)
        : QObject(owner)
        , beleg(dm.DB(), [&dm] { return documentRulesContext(dm); })
    {
        // Published in the constructor body, when the member is already built.
        DMBELEG = &beleg;
    }
    TDMBELEG beleg;
};

} // namespace

void addDocumentListModules(QHash<QString, std::function<QObject*(QObject*)>>& factories)
{
    factories.insert(QStringLiteral("TDMBELEG"), [](QObject* owner) -> QObject* {
        return new BelegListeModule(owner, centralModule());
    });
}

} // namespace kh
