/*
 * Registers five list and batch windows and supplies what they need from outside: pick lists,
 * document info, printing and progress. Each opener fetches its modules through need(), connects
 * the hooks and hands the window to openModal. The hooksOf overloads name the hooks of each window
 * so that they can be reported before it is used. Printing from four of the windows runs through
 * druckDialog, which sets values and a flag on the shared TDMGLOBAL module before the dialog
 * opens.
 */
#include "program/BatchListWiring.h"
#include "program/HookList.h"
#include "program/ModalWindowRegistration.h"
#include "program/ModuleHolder.h"
#include "program/PartieWiring.h"

#include "core/app/TDM_DB.h"
#include "core/report/DataSetSource.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/Picklisten.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/ui/TFrm_SQL.h"
#include "documentflow/TDMOP.h"
#include "documentflow/TDMREPORT.h"
#include "documentflow/ui/TFrm_Archiv.h"
#include "documentflow/ui/TFrm_Belegdruck.h"
#include "documentflow/ui/TFrm_ZTDruck.h"
#include "documents/TDMBELEG.h"
#include "masterdata/TDMBASIS.h"
#include "masterdata/TDMQUERY.h"
#include "masterdata/ui/TFrm_Belegsuche.h"
#include "stock/TDMPOS.h"
#include "stock/ui/TFrm_OPListen.h"
#include "stock/ui/TFrm_Positionsverwaltung.h"
#include "stock/ui/TFrm_QSManagement.h"

#include <QApplication>
#include <QInputDialog>

#include <memory>
#include <stdexcept>

namespace kh {

// The hooks of the windows built here.
HookList hooksOf(const TFrm_OPListen& w)
{
    // These lists are written by hand: a hook added to a window is reported only if it also gets a
    // line here.
    HookList l(QStringLiteral("TFrm_OPListen"), 0);
    l.required("Drucken", w.Drucken);
    l.required("SucheKunden", w.SucheKunden);
    l.required("SucheLiefer", w.SucheLiefer);
    l.required("BelegInfoZeigen", w.BelegInfoZeigen);
    return l;
}

HookList hooksOf(const TFrm_QSManagement& w)
{
    HookList l(QStringLiteral("TFrm_QSManagement"), 0);
    l.required("Drucken", w.Drucken);
    l.required("SucheLiefer", w.SucheLiefer);
    l.required("SucheKunden", w.SucheKunden);
    l.required("SucheArtikel", w.SucheArtikel);
    l.required("BelegInfoZeigen", w.BelegInfoZeigen);
    return l;
}

HookList hooksOf(const TFrm_Positionsverwaltung& w)
{
    HookList l(QStringLiteral("TFrm_Positionsverwaltung"), 0);
    l.required("CheckUserRecht", w.CheckUserRecht);
    l.required("SucheLiefer", w.SucheLiefer);
    l.required("SucheArtikel", w.SucheArtikel);
    l.required("Drucken", w.Drucken);
    l.required("InfoText", w.InfoText);
    l.required("ZeigePartie", w.ZeigePartie);
    l.required("PartieArchivieren", w.PartieArchivieren);
    l.required("ParameterLaden", w.ParameterLaden);
    return l;
}

HookList hooksOf(const TFrm_ZTDruck& w)
{
    HookList l(QStringLiteral("TFrm_ZTDruck"), 0);
    l.required("Drucken", w.Drucken);
    l.required("SucheLiefer", w.SucheLiefer);
    l.required("SucheZArt", w.SucheZArt);
    // Optional because the window can do without it; the opener below leaves it unset.
    l.optional("Bearbeiten", w.Bearbeiten, "unset, the window opens its own edit dialog");
    return l;
}

HookList hooksOf(const BelegdruckFensterDienste& d)
{
    // This window takes its hooks as a struct in its constructor, so the struct is listed here
    // instead of the window.
    HookList l(QStringLiteral("BelegdruckFensterDienste"), sizeof(BelegdruckFensterDienste));
    l.required("reportVerzeichnis", d.reportVerzeichnis);
    l.required("archivVerzeichnis", d.archivVerzeichnis);
    l.required("vkOptionen", d.vkOptionen);
    l.required("sucheKunden", d.sucheKunden);
    l.required("sucheLiefer", d.sucheLiefer);
    l.required("belegInfo", d.belegInfo);
    l.required("fortschrittStart", d.fortschrittStart);
    l.required("fortschritt", d.fortschritt);
    l.required("fortschrittEnde", d.fortschrittEnde);
    l.required("suchtext", d.suchtext);
    return l;
}

namespace {

template<class T>
T& need(T* module, const char* what)
{
    // Turns a missing module into an exception that names it, before a reference to it is formed.
    // Openers call this at each opening, so a module created after registration is still found.
    if (!module)
        throw std::runtime_error(std::string("Das Datenmodul fehlt: ") + what);
    return *module;
}

QVariant pick(void (*list)(QVariant&))
{
    // Adapts a pick list that fills a reference to a hook that returns a value. If the list writes
    // nothing, the caller gets an invalid QVariant.
    QVariant v;
    list(v);
    return v;
}

void belegInfo(const QString& kz, const QString& art, qint64 nummer)
{
    // The connection is looked up on each call, so this plain function can serve several windows
    // without capturing anything.
    BelegInfoZeigen(centralModule().DB(), kz, art, nummer);
}

// The list print dialog with the values a list hands over; an empty value
// row where it hands none, so no list prints the criteria of the one before.
void druckDialog(kh::db::DataSet& data, const QVariantList& names, const QVariantList& values, const QString& mask,
                 const QString& title, bool aktuelle = false)
{
    TDMGLOBAL& global = need(DMGLOBAL, "TDMGLOBAL");
    try {
        // If the values cannot be set, the list still prints, but with an empty value row. Should
        // clearing fail as well, that exception leaves the function before the dialog opens.
        global.SetSQLWerte(names, values);
    } catch (...) {
        global.SetSQLWerte({}, {});
    }
    report::DataSetSource source(data);
    // The flag lives on the shared module, not in the dialog. It is therefore reset on both ways
    // out, after a normal return and before an exception is passed on; otherwise the next list
    // would inherit it.
    global.SetCurrentRecord(aktuelle);
    try {
        ZeigeDruckDialog(&source, &global.Qy_Werte, mask, title);
    } catch (...) {
        global.SetCurrentRecord(false);
        throw;
    }
    global.SetCurrentRecord(false);
}

// The progress window of a batch: a run from start to end.
struct BatchProgress
{
    // Null while no batch is running; fortschritt checks this before it touches the window.
    std::unique_ptr<AbbruchLauf> lauf;
    int maximum = 0;
};

} // namespace

// Nothing is added to the start-up factories here. The windows use modules that are created
// elsewhere and must exist by the time a menu entry is chosen.
void addBatchListWindows(QHash<QString, std::function<QObject*(QObject*)>>&)
{
    openModal(QStringLiteral("TFrm_Belegdruck"), QStringLiteral("BD-(1) "), [](QWidget* owner) {
        TDM_DB& dm = centralModule();
        // Shared ownership, because three separate lambdas work on the same run and are copied
        // along with the service struct. The state lives until the last of them is gone.
        auto progress = std::make_shared<BatchProgress>();
        BelegdruckFensterDienste d;
        // The directories and options are read from the central module at each call, so a change
        // made while the window is open is seen.
        d.reportVerzeichnis = [&dm] { return dm.ReportVerzeichnis; };
        d.archivVerzeichnis = [&dm] { return dm.ArchivVerzeichnis; };
        d.vkOptionen = [&dm] { return dm.Parameter.vkOptionen; };
        d.sucheKunden = [] { return pick(PG_SucheKunden); };
        d.sucheLiefer = [] { return pick(PG_SucheLiefer); };
        d.belegInfo = belegInfo;
        d.fortschrittStart = [progress](const QString& caption, int maximum) {
            // Ends a run that is still open before the next one is built. The assignment below
            // alone would construct the new run while the old one still existed.
            progress->lauf.reset();
            progress->maximum = maximum;
            progress->lauf = std::make_unique<AbbruchLauf>(caption, QStringLiteral("BITTE WARTEN - Daten werden geladen !"));
        };
        d.fortschritt = [progress](int position, const QString& text) {
            // Steps reported before the start or after the end have no run to show them and return
            // false.
            if (!progress->lauf)
                return false;
            progress->lauf->Text(text);
            // Converts the position to whole percent, rounding down: position 3 of 8 gives 300 / 8
            // = 37. With a maximum of 0 or less there is nothing to divide by, and -1 is passed
            // instead.
            return progress->lauf->Schritt(progress->maximum > 0 ? 100 * position / progress->maximum : -1);
        };
        d.fortschrittEnde = [progress] { progress->lauf.reset(); };
        d.suchtext = [owner](const QString& prompt) {
            bool ok = false;
            // The prompt belongs to the modal window on top, if there is one, so that it does not
            // open behind it; owner is only the fallback.
            const QString text = QInputDialog::getText(QApplication::activeModalWidget() ? QApplication::activeModalWidget() : owner,
                                                       QStringLiteral("Suchen"), prompt, QLineEdit::Normal, QString(), &ok);
            // Cancelling gives a null string. isEmpty() is also true for a confirmed empty entry,
            // so a caller testing that way treats both alike.
            return ok ? text : QString();
        };
        reportHooks(QStringLiteral("TFrm_Belegdruck"), hooksOf(d));
        // The services are copied or passed on only after all of them are set; the modules are
        // checked here, after the hooks have been reported.
        return std::make_unique<TFrm_Belegdruck>(need(DMBELEG, "TDMBELEG"), need(DMREPORT, "TDMREPORT"), d, owner);
    });

    openModal(QStringLiteral("TFrm_OPListen"), QStringLiteral("OPL-(0) "), [](QWidget* owner) {
        TDMBASIS& basis = need(DMBASIS, "TDMBASIS");
        // The window gets a data set that belongs to the TDMBASIS module, so that module is needed
        // as well as TDMQUERY.
        auto w = std::make_unique<TFrm_OPListen>(need(DMQUERY, "TDMQUERY"), basis.Qy_B_Za, owner);
        w->Drucken = [](kh::db::DataSet& data, const QVariantList& names, const QVariantList& values, const QString& mask,
                        const QString& title) { druckDialog(data, names, values, mask, title); };
        w->SucheKunden = [] { return pick(PG_SucheKunden); };
        w->SucheLiefer = [] { return pick(PG_SucheLiefer); };
        w->BelegInfoZeigen = belegInfo;
        return reported(QStringLiteral("TFrm_OPListen"), std::move(w));
    });

    openModal(QStringLiteral("TFrm_ZTDruck"), QStringLiteral("ZTD-(2)"), [](QWidget* owner) {
        auto w = std::make_unique<TFrm_ZTDruck>(need(DMOP, "TDMOP"), owner);
        w->Drucken = [](kh::db::DataSet& data, bool aktuelle, const QString& mask, const QString& title) {
            // This list has no criteria to print. The empty lists overwrite the values left by an
            // earlier list, and aktuelle is passed through to the current-record flag.
            druckDialog(data, {}, {}, mask, title, aktuelle);
        };
        w->SucheLiefer = [] { return pick(PG_SucheLiefer); };
        w->SucheZArt = [] { return pick(PG_SucheZArt); };
        return reported(QStringLiteral("TFrm_ZTDruck"), std::move(w));
    });

    openModal(QStringLiteral("TFrm_Positionsverwaltung"), QStringLiteral("POS-(0) "), [](QWidget* owner) {
        TDMPOS& pos = need(DMPOS, "TDMPOS");
        auto w = std::make_unique<TFrm_Positionsverwaltung>(pos, owner);
        w->CheckUserRecht = [](int right) { return centralModule().CheckUserRecht(right); };
        w->SucheLiefer = [] { return pick(PG_SucheLiefer); };
        w->SucheArtikel = [] { return pick(PG_SucheArtikel); };
        w->Drucken = [](kh::db::DataSet& data, bool aktuelle, const QString& mask, const QString& title) {
            druckDialog(data, {}, {}, mask, title, aktuelle);
        };
        w->InfoText = [](const QStringList& lines) { GetInfoText(lines); };
        w->ZeigePartie = [](kh::db::DataSet& partie) { zeigePartie(partie, nullptr); };
        // A plain pointer, because the hook is stored in the window itself and must not own it. It
        // stays valid when w is moved out below, since the move transfers ownership and not the
        // object.
        QWidget* parent = w.get();
        w->PartieArchivieren = [&pos, parent] {
            TDM_DB& dm = centralModule();
            ArchivDienste d;
            d.archivVerzeichnis = [&dm] { return dm.ArchivVerzeichnis; };
            d.reportVerzeichnis = [&dm] { return dm.ReportVerzeichnis; };
            d.oeffnen = [](const QString& file) { OpenDokument(file); };
            // The archive dialog works on the module's own lot query, not on a copy, and has the
            // lot window as its parent. exec() blocks, so the local dialog and the references in
            // its services last until it is closed.
            TFrm_Archiv archiv(need(DMGLOBAL, "TDMGLOBAL"), pos.Qy_Partie, d, parent);
            archiv.exec();
        };
        w->ParameterLaden = [] { centralModule().ParameterDatenLesen(); };
        return reported(QStringLiteral("TFrm_Positionsverwaltung"), std::move(w));
    });

    openModal(QStringLiteral("TFrm_QSManagement"), QStringLiteral("QS-(0) "), [](QWidget* owner) {
        // Uses the same TDMPOS module as the lot window, but prints with criteria: names and
        // values go through to druckDialog.
        auto w = std::make_unique<TFrm_QSManagement>(need(DMPOS, "TDMPOS"), owner);
        w->Drucken = [](kh::db::DataSet& data, const QVariantList& names, const QVariantList& values, const QString& mask,
                        const QString& title) { druckDialog(data, names, values, mask, title); };
        w->SucheLiefer = [] { return pick(PG_SucheLiefer); };
        w->SucheKunden = [] { return pick(PG_SucheKunden); };
        w->SucheArtikel = [] { return pick(PG_SucheArtikel); };
        w->BelegInfoZeigen = belegInfo;
        return reported(QStringLiteral("TFrm_QSManagement"), std::move(w));
    });
}

} // namespace kh
