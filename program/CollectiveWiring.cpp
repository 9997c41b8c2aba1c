#include "program/CollectiveWiring.h"
#include "program/DocumentRulesWiring.h"
#include "program/ModalWindowRegistration.h"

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

DocumentFlowServices flowServices(TDM_DB& dm)
{
    DocumentFlowServices s;
    // The runs set their own direction and type; the rest is the documents' one context.
    s.context = [&dm] { return documentRulesContext(dm); };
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

TDM_DB& central()
{
    if (!DM_DB)
        throw std::runtime_error("Das zentrale Datenmodul fehlt.");
    return *DM_DB;
}

// The modules are no QObjects; the application owns each through a holder.
template<class Module>
class Holder : public QObject
{
public:
    Holder(QObject* owner, TDM_DB& dm, Module*& global, const char* name)
        : QObject(owner)
        , module(dm.DB(), flowServices(dm))
        , m_global(global)
    {
        setObjectName(QString::fromLatin1(name));
        global = &module;
    }
    ~Holder() override
    {
        if (m_global == &module)
            m_global = nullptr;
    }
    Module module;

private:
    Module*& m_global;
};

} // namespace

void addCollectiveModules(QHash<QString, std::function<QObject*(QObject*)>>& factories)
{
    factories.insert(QStringLiteral("TDMWANDELN"), [](QObject* owner) -> QObject* {
        return new Holder<TDMWANDELN>(owner, central(), DMWANDELN, "DMWANDELN");
    });
    factories.insert(QStringLiteral("TDMSAMMEL"), [](QObject* owner) -> QObject* {
        return new Holder<TDMSAMMEL>(owner, central(), DMSAMMEL, "DMSAMMEL");
    });
    factories.insert(QStringLiteral("TDMSAMMELEK"), [](QObject* owner) -> QObject* {
        return new Holder<TDMSAMMELEK>(owner, central(), DMSAMMELEK, "DMSAMMELEK");
    });
    openModal(QStringLiteral("TFrm_Sammelrechnung"), QStringLiteral("SR-(0) "), [](QWidget* owner) {
        if (!DMSAMMEL)
            throw std::runtime_error("Das Sammelrechnungs-Datenmodul fehlt.");
        SammelrechnungUmgebung u = sammelUmgebung(central());
        reportHooks(QStringLiteral("TFrm_Sammelrechnung"), hooksOf(u));
        return std::make_unique<TFrm_Sammelrechnung>(*DMSAMMEL, std::move(u), owner);
    });
    openModal(QStringLiteral("TFrm_SammelREEK"), QStringLiteral("SREK-(0) "), [](QWidget* owner) {
        if (!DMSAMMELEK)
            throw std::runtime_error("Das Sammelrechnungs-Datenmodul (Wareneingang) fehlt.");
        auto window = std::make_unique<TFrm_SammelREEK>(*DMSAMMELEK, owner);
        window->SucheLiefer = [] { return pickListChoice(PG_SucheLiefer); };
        return reported(QStringLiteral("TFrm_SammelREEK"), std::move(window));
    });
}

} // namespace kh
