/*
 * Creates the address-article module through a start-up factory and registers three windows that
 * look up their modules only when they are opened. Registration may therefore run before the
 * modules exist. A window opened while its module is still missing ends in an exception instead of
 * using a null pointer.
 */
#include "program/AdrArtWiring.h"
#include "program/ModalWindowRegistration.h"
#include "program/ModuleHolder.h"
#include "program/PartieWiring.h"
#include "program/WindowHooks.h"

#include "core/app/TDM_DB.h"
#include "core/ui/MainMenuDefinition.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/UiServices.h"
#include "masterdata/TDMADRART.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/ui/TFrm_AdrArt.h"
#include "masterdata/ui/TFrm_ArtAdr.h"
#include "masterdata/ui/TFrm_Artikel.h"
#include "stock/ui/TFrm_Partie.h"

#include <memory>
#include <stdexcept>

namespace kh {

namespace {

TDMADRART& adrArt()
{
    if (!DMADRART)
        throw std::runtime_error("Das Adress-Artikel-Datenmodul fehlt.");
    return *DMADRART;
}

} // namespace

void addAddressArticleWindows(QHash<QString, std::function<QObject*(QObject*)>>& factories)
{
    factories.insert(QStringLiteral("TDMADRART"), [](QObject* owner) {
        // The connection is fetched when the factory runs, not when it is added, so the central
        // module must be there by then.
        return new ModuleHolder<TDMADRART>(owner, "DMADRART", &DMADRART, centralModule().DB());
    });
    openModal(QStringLiteral("TFrm_AdrArt"), QStringLiteral("AA-(1) "),
              [](QWidget* owner) { return reported(QStringLiteral("TFrm_AdrArt"), std::make_unique<TFrm_AdrArt>(adrArt(), owner)); });
    openModal(QStringLiteral("TFrm_ArtAdr"), QStringLiteral("AAD-(1) "),
              [](QWidget* owner) { return reported(QStringLiteral("TFrm_ArtAdr"), std::make_unique<TFrm_ArtAdr>(adrArt(), owner)); });
    openModal(QStringLiteral("TFrm_Artikel"), QStringLiteral("LAG-(2)"), [](QWidget* owner) {
        // This window works on DMSTAMM rather than on the address-article module, so it has its
        // own check.
        if (!DMSTAMM)
            throw std::runtime_error("Das Stammdatenmodul fehlt.");
        auto window = std::make_unique<TFrm_Artikel>(*DMSTAMM, owner);
        // "Zusatzinformationen": the lot window on the current lot, without document lines.
        window->ShowPartie = [](kh::db::DataSet& partie) { zeigePartie(partie, nullptr); };
        // ShowPartie is set before this call, so reported() receives the window with its hook in
        // place.
        return reported(QStringLiteral("TFrm_Artikel"), std::move(window));
    });
}

} // namespace kh
