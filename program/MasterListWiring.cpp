/*
 * Wires the windows of the master-data lists: every window gets its print, search, export or
 * settings callbacks here, is passed through reported() and is then handed to openModal for its
 * menu entry. Registering creates neither the module nor a window; the lambdas run later, when the
 * module is due or the entry is opened. They take their data from the global module pointers
 * DMSTDRUCK, DMQUERY and DMSTAMM, which need() checks at that moment. A module must therefore have
 * been created before an entry that reads it is opened.
 */
#include "program/MasterListWiring.h"
#include "program/ListPrint.h"
#include "program/ModalWindowRegistration.h"
#include "program/ModuleHolder.h"

#include "core/app/TDM_DB.h"
#include "core/base/IniFile.h"
#include "core/ui/GridExport.h"
#include "core/ui/Picklisten.h"
#include "core/ui/TDMGRID.h"
#include "masterdata/TDMQUERY.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/ui/TFrm_Belegsuche.h"
#include "stock/TDMSTDRUCK.h"
#include "stock/ui/TFrm_HASockel.h"
#include "stock/ui/TFrm_Preislisten.h"
#include "stock/ui/TFrm_Stammdaten.h"
#include "stock/ui/TFrm_Tourenliste.h"
#include "stock/ui/Tfrm_Stammdruck.h"

#include <QInputDialog>

#include <memory>
#include <stdexcept>

namespace kh {

// Called by reported() on the wired window. It takes the callbacks as they stand at that call, so
// they have to be assigned beforehand.
HookList hooksOf(const Tfrm_Stammdruck& w)
{
    HookList l(QStringLiteral("Tfrm_Stammdruck"), 0);
    l.required("Drucken", w.Drucken);
    return l;
}

HookList hooksOf(const TFrm_Stammdaten& w)
{
    HookList l(QStringLiteral("TFrm_Stammdaten"), 0);
    l.required("Drucken", w.Drucken).required("Stammdatenliste", w.Stammdatenliste).required("Suche", w.Suche);
    return l;
}

HookList hooksOf(const TFrm_Tourenliste& w)
{
    HookList l(QStringLiteral("TFrm_Tourenliste"), 0);
    l.required("SucheTour", w.SucheTour).required("Drucken", w.Drucken).required("BelegInfoZeigen", w.BelegInfoZeigen);
    return l;
}

HookList hooksOf(const TFrm_Preislisten& w)
{
    HookList l(QStringLiteral("TFrm_Preislisten"), 0);
    l.required("Drucken", w.Drucken)
        .required("ExcelExport", w.ExcelExport)
        .required("Suche", w.Suche)
        .required("Einstellung", w.Einstellung)
        .required("EinstellungSpeichern", w.EinstellungSpeichern);
    return l;
}

HookList hooksOf(const TFrm_HASockel& w)
{
    HookList l(QStringLiteral("TFrm_HASockel"), 0);
    l.required("Drucken", w.Drucken).required("Suchen", w.Suchen);
    return l;
}

namespace {

// Turns a null module pointer into an exception instead of a null reference. With DMQUERY null,
// need(DMQUERY, "TDMQUERY") throws "Das Datenmodul fehlt: TDMQUERY"; during the creation of a
// window this happens inside runTagged, under the tag of the menu entry.
template<class T>
T& need(T* module, const char* what)
{
    if (!module)
        throw std::runtime_error(std::string("Das Datenmodul fehlt: ") + what);
    return *module;
}

// Fits the print hooks that carry no values: the second and third argument of druckenMitWerten go
// in empty.
void drucken(kh::db::DataSet& data, const QString& mask, const QString& title)
{
    druckenMitWerten(data, {}, {}, mask, title);
}

// The pick lists of the list windows by name; true with the picked value.
bool suche(const QString& liste, QVariant& wert)
{
    QVariant v;
    if (liste == u"Kunden") PG_SucheKunden(v);
    else if (liste == u"Liefer") PG_SucheLiefer(v);
    else if (liste == u"ADGR") PG_SucheADGR(v);
    else if (liste == u"EGS") PG_SucheEGS(v);
    else if (liste == u"Artikel") PG_SucheArtikel(v);
    else if (liste == u"WGR") PG_SucheWGR(v);
    // A list name that matches no branch leaves v null and ends here with false, just as a pick
    // list that sets nothing.
    if (v.isNull() || v.toString().isEmpty())
        return false;
    // Assigned after the check, so the caller's old value survives when nothing was picked.
    wert = v;
    return true;
}

// Shared by the reading and the writing hook of the price lists, so both address the same section.
const QString preislisteSektion = QStringLiteral("PLISTE\\PREISLISTE");

std::unique_ptr<Tfrm_Stammdruck> stammdruck(QWidget* owner)
{
    auto w = std::make_unique<Tfrm_Stammdruck>(need(DMSTDRUCK, "TDMSTDRUCK"), owner);
    w->Drucken = drucken;
    return reported(QStringLiteral("Tfrm_Stammdruck"), std::move(w));
}

} // namespace

void addMasterListWindows(QHash<QString, std::function<QObject*(QObject*)>>& factories)
{
    // The holder belongs to the owner and keeps DMSTDRUCK set as long as it lives. centralModule()
    // throws without the central module, so that one has to be created first.
    factories.insert(QStringLiteral("TDMSTDRUCK"), [](QObject* owner) {
        return new ModuleHolder<TDMSTDRUCK>(owner, "DMSTDRUCK", &DMSTDRUCK, centralModule().DB());
    });

    openModal(QStringLiteral("TFrm_Stammdaten"), QStringLiteral("STDR-(0) "), [](QWidget* owner) {
        auto w = std::make_unique<TFrm_Stammdaten>(need(DMSTDRUCK, "TDMSTDRUCK"), owner);
        w->Drucken = druckenMitWerten;
        w->Suche = suche;
        // The raw pointer stays valid when w is moved out below, because only the ownership moves.
        // The lambda is stored in the window itself and so does not outlive it.
        QWidget* parent = w.get();
        // The lists with stored selections have no menu entry of their own.
        w->Stammdatenliste = [parent] {
            std::unique_ptr<Tfrm_Stammdruck> form = stammdruck(parent);
            form->setWindowTitle(QStringLiteral("Stammdatendruck"));
            form->exec();
        };
        // Comes after the last assignment, since reported() reads the hooks from the window.
        return reported(QStringLiteral("TFrm_Stammdaten"), std::move(w));
    });
    openModal(QStringLiteral("TFrm_Tourenliste"), QStringLiteral("TO-(0) "), [](QWidget* owner) {
        auto w = std::make_unique<TFrm_Tourenliste>(need(DMSTDRUCK, "TDMSTDRUCK"), owner);
        w->SucheTour = [](QVariant& tour) {
            QVariant v;
            PG_SucheTOUR(v);
            if (v.isNull() || v.toString().isEmpty())
                return false;
            tour = v;
            return true;
        };
        w->Drucken = drucken;
        w->BelegInfoZeigen = [](const QString& kz, const QString& art, qint64 nummer) {
            BelegInfoZeigen(centralModule().DB(), kz, art, nummer);
        };
        return reported(QStringLiteral("TFrm_Tourenliste"), std::move(w));
    });
    openModal(QStringLiteral("TFrm_Preislisten"), QStringLiteral("PRL-(0) "), [](QWidget* owner) {
        auto w = std::make_unique<TFrm_Preislisten>(need(DMQUERY, "TDMQUERY").Qy_Preisliste, owner);
        w->Drucken = druckenMitWerten;
        w->Suche = suche;
        w->ExcelExport = [](QTableView* grid) {
            if (!DMGRID)
                throw std::runtime_error("Der Grid-Export fehlt");
            // Export receives just the format, so the grid has to be set first.
            DMGRID->InitExportGrid(grid);
            DMGRID->Export(GridExportFormat::Excel);
        };
        // Held by both lambdas, so the file object lives as long as one of them does, and a value
        // written through one hook is in the object the other reads.
        auto ini = std::make_shared<IniFile>(centralModule().KHIniFileStorage);
        w->Einstellung = [ini](const QString& key, const QString& def) { return ini->readString(preislisteSektion, key, def); };
        w->EinstellungSpeichern = [ini](const QString& key, const QString& value) {
            ini->writeString(preislisteSektion, key, value);
            ini->save();
        };
        return reported(QStringLiteral("TFrm_Preislisten"), std::move(w));
    });
    openModal(QStringLiteral("TFrm_HASockel"), QStringLiteral("SOCK-(0) "), [](QWidget* owner) {
        auto w = std::make_unique<TFrm_HASockel>(need(DMSTAMM, "TDMSTAMM").TB_Hauptartikel, owner);
        w->Drucken = drucken;
        QWidget* parent = w.get();
        w->Suchen = [parent](const QString& prompt) {
            // No ok flag is asked for, so the window sees a cancelled input simply as an empty
            // text.
            return QInputDialog::getText(parent, QStringLiteral("Suchen"), prompt);
        };
        return reported(QStringLiteral("TFrm_HASockel"), std::move(w));
    });
}

} // namespace kh
