/*
 * Ties the small information windows to their window classes in the menu. Each callback builds its
 * window afresh and reports its hooks before the window runs. Those passed to openModal return the
 * finished window, while those passed to registerWindow open it themselves.
 */
#include "program/InfoWindowsWiring.h"
#include "program/ModalWindowRegistration.h"
#include "program/WindowHooks.h"

#include "core/app/TDM_DB.h"
#include "core/dbmaint/TDMREORG.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/TFrm_ExtProg.h"
#include "core/ui/TFrm_Fehlerjournal.h"
#include "core/ui/TFrm_Info.h"
#include "core/ui/TFrm_System.h"
#include "core/ui/TFrm_Termin.h"
#include "core/ui/Tfrm_Webinfo.h"

#include <memory>

namespace kh {

void registerInfoWindows(TDM_DB& dm, TDMREORG& reorg)
{
    // The callbacks run after this function has returned and keep these pointers, so both modules
    // must live as long as the registrations.
    TDM_DB* d = &dm;
    TDMREORG* r = &reorg;
    TFRM_MENUE::registerWindow(QStringLiteral("TFrm_Termin"),
                               [d](QWidget*, const MenuEntryDef&) {
                                   // Built once per opening, so the hooks reported are those of
                                   // the very object the appointment list is given.
                                   const TerminUmgebung umgebung = terminUmgebung(*d);
                                   reportHooks(QStringLiteral("TFrm_Termin"), hooksOf(umgebung));
                                   Terminverwaltung(umgebung);
                               });
    openModal(QStringLiteral("TFrm_System"), QString(), [d, r](QWidget* owner) {
        reportHooks(QStringLiteral("TFrm_System"), noHooks(QStringLiteral("TFrm_System")));
        return std::make_unique<TFrm_System>(*d, *r, owner);
    });
    openModal(QStringLiteral("TFrm_Fehlerjournal"), QString(), [d](QWidget* owner) {
        // The log directory is read when the window opens, not at registration.
        return reported(QStringLiteral("TFrm_Fehlerjournal"), std::make_unique<TFrm_Fehlerjournal>(d->LogVerzeichnis, owner));
    });
    openModal(QStringLiteral("TFrm_Info"), QString(), [](QWidget* owner) {
        reportHooks(QStringLiteral("TFrm_Info"), noHooks(QStringLiteral("TFrm_Info")));
        return std::make_unique<TFrm_Info>(owner);
    });
    // The web information keeps its own caption.
    TFRM_MENUE::registerWindow(QStringLiteral("Tfrm_Webinfo"), [](QWidget* owner, const MenuEntryDef&) {
        reportHooks(QStringLiteral("Tfrm_Webinfo"), noHooks(QStringLiteral("Tfrm_Webinfo")));
        std::unique_ptr<Tfrm_Webinfo> window;
        // The pointer is declared outside the lambda so that the window outlives the tagged call.
        // Only the construction runs inside runTagged; exec follows only if that returned true.
        if (runTagged(QString(), [&] { window = std::make_unique<Tfrm_Webinfo>(owner); }))
            window->exec();
    });
    openModal(QStringLiteral("TFrm_ExtProg"), QString(), [d](QWidget* owner) {
        // Paths and client name are taken from the central module at each opening, so a later
        // change there reaches the next window.
        return reported(QStringLiteral("TFrm_ExtProg"),
                        std::make_unique<TFrm_ExtProg>(d->IniDatei, d->ProgrammVerzeichnis, d->DatenVerzeichnis,
                                                       d->MandantName, owner));
    });
}

} // namespace kh
