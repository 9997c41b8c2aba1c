/*
 * Registers start-up factories for the three collective modules and builders for the two invoice
 * windows. A factory takes the central module, passes its connection and a set of callbacks to the
 * new module, and gives the holder the address of the module's global pointer. The window builders
 * work on what those pointers refer to, so a module has to exist before its window opens. The
 * callbacks hold the central module by reference, so it must outlive them.
 */
#include "program/CollectiveWiring.h"
#include "program/DocumentRulesWiring.h"
#include "program/ModalWindowRegistration.h"
#include "program/ModuleHolder.h"

#include "core/app/TDM_DB.h"
#include "core/base/GlobalUserFiles.h"
#include "program/WindowHooks.h"
#include "core/ui/Picklisten.h"
#include "documentflow/TDMSAMMEL.h"
#include "documentflow/TDMSAMMELEK.h"
#include "documentflow/TDMWANDELN.h"
#include "documentflow/ui/TFrm_SammelREEK.h"
#include "documentflow/ui/TFrm_Sammelrechnung.h"

#include <memory>
#include <stdexcept>

namespace kh {

namespace {

// Each callback asks dm at the moment of the call, so a changed option or log directory takes
// effect without rebuilding the module.
DocumentFlowServices flowServices(TDM_DB& dm)
{
    DocumentFlowServices s;
    // The runs set their own direction and type; the rest is the documents' one context.
    s.context = [&dm] { return documentRulesContext(dm); };
    // The new number comes back through n; the return value is passed on from NeueBelegNUMMER.
    s.neueBelegNummer = [&dm](const QString& t, const QString& a, qint64& n) { return dm.NeueBelegNUMMER(t, a, n); };
    s.abgBis = [&dm] { return dm.Parameter.abgBis; };
    s.logVerzeichnis = [&dm] { return dm.LogVerzeichnis; };
    return s;
}

// A pick list's choice; null when none was made.
QVariant pickListChoice(void (*pickList)(QVariant&))
{
    QVariant chosen;
    pickList(chosen);
    return chosen;
}

SammelrechnungUmgebung sammelUmgebung(TDM_DB& dm)
{
    SammelrechnungUmgebung u;
    // Assigned once while the window is being built, unlike the callbacks below, which ask dm on
    // every call.
    u.iniDatei = dm.KHIniFileStorage;
    u.vkOptionen = [&dm] { return dm.Parameter.vkOptionen; };
    u.werImWarenausgang = [&dm] { return IsUserInDummy(dm.UserVerzeichnis, QStringLiteral("WA")); };
    u.titelZusatz = [&dm] { return QStringLiteral(" - ") + dm.MandantName + QStringLiteral(" - ") + dm.Benutzer.name; };
    u.systembericht = [&dm] {
        dm.DBSystembericht();
        return dm.SH_SYSTEMBERICHT;
    };
    u.sucheKunde = [] { return pickListChoice(PG_SucheKunden); };
    return u;
}

// A collective module on the central module's connection and services.
template<class Module>
QObject* collectiveModule(QObject* owner, Module** global, const char* name)
{
    // Resolved when the factory runs, not when it is registered, so the central module has to
    // exist only by then.
    TDM_DB& dm = centralModule();
    return new ModuleHolder<Module>(owner, name, global, dm.DB(), flowServices(dm));
}

} // namespace

void addCollectiveModules(QHash<QString, std::function<QObject*(QObject*)>>& factories)
{
    factories.insert(QStringLiteral("TDMWANDELN"), [](QObject* owner) -> QObject* {
        return collectiveModule<TDMWANDELN>(owner, &DMWANDELN, "DMWANDELN");
    });
    factories.insert(QStringLiteral("TDMSAMMEL"), [](QObject* owner) -> QObject* {
        return collectiveModule<TDMSAMMEL>(owner, &DMSAMMEL, "DMSAMMEL");
    });
    factories.insert(QStringLiteral("TDMSAMMELEK"), [](QObject* owner) -> QObject* {
        return collectiveModule<TDMSAMMELEK>(owner, &DMSAMMELEK, "DMSAMMELEK");
    });
    openModal(QStringLiteral("TFrm_Sammelrechnung"), QStringLiteral("SR-(0) "), [](QWidget* owner) {
        if (!DMSAMMEL)
            throw std::runtime_error("Das Sammelrechnungs-Datenmodul fehlt.");
        SammelrechnungUmgebung u = sammelUmgebung(centralModule());
        // The hooks are reported before u is moved into the window; afterwards its callbacks may
        // be empty.
        reportHooks(QStringLiteral("TFrm_Sammelrechnung"), hooksOf(u));
        return std::make_unique<TFrm_Sammelrechnung>(*DMSAMMEL, std::move(u), owner);
    });
    openModal(QStringLiteral("TFrm_SammelREEK"), QStringLiteral("SREK-(0) "), [](QWidget* owner) {
        if (!DMSAMMELEK)
            throw std::runtime_error("Das Sammelrechnungs-Datenmodul (Wareneingang) fehlt.");
        auto window = std::make_unique<TFrm_SammelREEK>(*DMSAMMELEK, owner);
        // Set before reported() takes the window, so that the hook is already in place there.
        window->SucheLiefer = [] { return pickListChoice(PG_SucheLiefer); };
        return reported(QStringLiteral("TFrm_SammelREEK"), std::move(window));
    });
}

} // namespace kh
