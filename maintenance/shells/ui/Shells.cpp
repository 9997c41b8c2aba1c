#include "maintenance/shells/ui/Shells.h"

#include "core/app/ErrorTags.h"
#include "core/app/TDM_DB.h"
#include "core/base/GlobalText.h"
#include "core/dbmaint/TDMREORG.h"
#include "core/ui/StatusBar.h"
#include "core/ui/TFrm_Reorg.h"
#include "core/ui/UiServices.h"
#include "documentflow/ui/TFrm_AUBeleg.h"
#include "maintenance/common/TDMABSCHLUSS.h"
#include "maintenance/common/TDMCHECK.h"
#include "maintenance/common/ui/TFrm_Auslagerung.h"
#include "maintenance/common/ui/TFrm_Datencheck.h"
#include "program/OrderWiring.h"

#include <QGuiApplication>
#include <QScreen>

namespace kh::shells {

namespace {

std::shared_ptr<ShellStartup> started(TDM_DB& dm, ShellProgram program, const QStringList& arguments,
                                      const ShellHooks& hooks)
{
    auto start = std::make_shared<ShellStartup>(dm, std::move(program), arguments, hooks);
    if (!start->Erstellen())
        return nullptr;
    return start;
}

void sizeableAndCentred(QDialog& w)
{
    w.setSizeGripEnabled(true);
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        QRect frame = w.frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        w.move(frame.topLeft());
    }
}

} // namespace

std::unique_ptr<QDialog> createPruefungWindow(TDM_DB& dm, TDMCHECK& check, const QStringList& arguments,
                                              const ShellHooks& hooks)
{
    std::shared_ptr<ShellStartup> start = started(dm, pruefungProgram(), arguments, hooks);
    if (!start)
        return nullptr;
    std::unique_ptr<TFrm_Datencheck> w;
    if (!runTagged(QStringLiteral("CHECK-(1) "), [&] {
            w = std::make_unique<TFrm_Datencheck>(check, start->user());
            sizeableAndCentred(*w);
            w->setWindowTitle(formCaption(QStringLiteral("Datenprüfung "), start->mandantName(), start->user()));
            TDM_DB* d = &dm;
            TFrm_Datencheck* window = w.get();
            w->closeAll = [d] { d->CloseAllADSDatasets(); };
            w->eigenstaendig.oeffnen = [start, d, window] {
                if (!start->Aktivieren())
                    return false;
                window->datenVerzeichnis = d->DatenVerzeichnis;
                window->SB1->setPanelText(0, start->user());
                return true;
            };
            w->eigenstaendig.trennen = [start] { start->Beenden(); };
        }))
        return nullptr;
    return w;
}

std::unique_ptr<QDialog> createIndexWindow(TDM_DB& dm, TDMREORG& reorg, const QStringList& arguments,
                                           const ShellHooks& hooks)
{
    std::shared_ptr<ShellStartup> start = started(dm, indexProgram(), arguments, hooks);
    if (!start)
        return nullptr;
    std::unique_ptr<TFrm_Reorg> w;
    if (!runTagged(QStringLiteral("IDX-(03)"), [&] {
            TDM_DB* d = &dm;
            w = std::make_unique<TFrm_Reorg>(reorg, [d] { d->CloseAllADSDatasets(); }, QString());
            TFrm_Reorg* window = w.get();
            w->eigenstaendig.oeffnen = [start, d, window] {
                if (!start->Aktivieren())
                    return false;
                window->setLogDirectory(d->LogVerzeichnis);
                return true;
            };
            w->eigenstaendig.trennen = [start] { start->Beenden(); };
            w->Programm(start->mandantVerzeichnis());
        }))
        return nullptr;
    return w;
}

std::unique_ptr<QDialog> createAbschlussWindow(TDM_DB& dm, TDMABSCHLUSS& abschluss, const QStringList& arguments,
                                               const ShellHooks& hooks)
{
    std::shared_ptr<ShellStartup> start = started(dm, abschlussProgram(), arguments, hooks);
    if (!start)
        return nullptr;
    std::unique_ptr<TFrm_Auslagerung> w;
    if (!runTagged(QStringLiteral("ABS-(2)"), [&] {
            w = std::make_unique<TFrm_Auslagerung>(abschluss);
            sizeableAndCentred(*w);
            w->JahresabschlussTexte();
            w->setWindowTitle(QStringLiteral("Jahresabschluss ") + QStringLiteral("-[") + start->mandantName()
                              + QLatin1Char(']'));
            TDM_DB* d = &dm;
            TDMABSCHLUSS* ab = &abschluss;
            w->closeAll = [d] { d->CloseAllADSDatasets(); };
            w->eigenstaendig.oeffnen = [start, d, ab] {
                if (!start->Aktivieren())
                    return false;
                ab->BackupVerzeichnis = d->BackupVerzeichnis;
                ab->DatenVerzeichnis = d->DatenVerzeichnis;
                ab->ParameterDatenLesen = [d] { d->ParameterDatenLesen(); };
                return true;
            };
            w->eigenstaendig.trennen = [start] { start->Beenden(); };
        }))
        return nullptr;
    return w;
}

std::unique_ptr<QDialog> createAgenturWindow(TDM_DB& dm, const QStringList& arguments, const ShellHooks& hooks)
{
    std::shared_ptr<ShellStartup> start = started(dm, agenturProgram(), arguments, hooks);
    if (!start)
        return nullptr;
    // The order window is built over the order module's open tables, so the
    // database and the user come before it; a refusal ends the program with
    // no window.
    if (!start->Aktivieren())
        return nullptr;
    std::unique_ptr<QDialog> w;
    if (!runTagged(QStringLiteral("AU-(0) "), [&] {
            w = createOrderWindow(nullptr);
            auto* order = qobject_cast<TFrm_AUBeleg*>(w.get());
            if (!order)
                throw TaggedError(QStringLiteral("Das Auftragsfenster fehlt."));
            order->setWindowTitle(QStringLiteral("Agentur/Auftragsverwaltung") + QStringLiteral("-[")
                                  + start->mandantName() + QLatin1Char(']') + QStringLiteral(" [User: ")
                                  + start->user() + QLatin1Char(']'));
            order->SB1->setPanelText(0, start->user());
            order->eigenstaendig.trennen = [start] { start->Beenden(); };
        })) {
        start->Beenden();
        return nullptr;
    }
    return w;
}

} // namespace kh::shells
