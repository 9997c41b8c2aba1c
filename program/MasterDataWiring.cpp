/*
 * Creates the master-data and code-list modules and opens their windows from the menu. The
 * factories wrap each module in a QObject holder over the central module, which must therefore
 * exist first. Each menu callback builds its window on the stack, fills in paths and hooks,
 * reports the hooks and then runs it modally. Closing hooks shut the central module's datasets,
 * and some read the parameters again, so the program picks up what was changed.
 */
#include "program/MasterDataWiring.h"

#include "core/app/TDM_DB.h"
#include "core/db/DbError.h"
#include "program/HookList.h"
#include "program/MailWiring.h"
#include "program/ProgramSession.h"
#include "program/WindowHooks.h"
#include "core/ui/MainMenuDefinition.h"
#include "core/ui/ShowADSError.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/TFrm_Daten.h"
#include "core/ui/UiServices.h"
#include "documents/StockRules.h"
#include "masterdata/DmDbUmgebung.h"
#include "masterdata/TDMBASIS.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/PriceProcedures.h"
#include "masterdata/ui/TFrm_Artikelpreise.h"
#include "masterdata/ui/TFrm_Basisdaten.h"
#include "program/AddressWindowWiring.h"
#include "program/ModuleHolder.h"
#include "masterdata/ui/TFrm_Hauptartikel.h"
#include "masterdata/ui/TFrm_Hauptsuche.h"
#include "masterdata/ui/TFrm_NEUHauptartikel.h"
#include "masterdata/ui/TFrm_Para.h"
#include "core/db/StoredProc.h"

#include <QDir>
#include <QFileDialog>

#include <stdexcept>

namespace kh {

namespace {

// The modules are no QObjects; the application owns each through a holder
// like every other module.
class StammModule : public QObject
{
public:
    StammModule(QObject* owner, TDM_DB& dm)
        : QObject(owner)
        , umgebung(dm)
        , stamm(umgebung)
    {
        // The hook also receives the dataset, but the message is built from the error alone.
        stamm.ShowADSError = [](const kh::db::DbError& error, kh::db::DataSet&) { kh::ShowADSError(error); };
        wireStockRules(stamm);
    }
    // Must stay declared before stamm: members are built in this order and destroyed in reverse,
    // and stamm is constructed on umgebung.
    DmDbUmgebung umgebung;
    TDMSTAMM stamm;
};

class BasisModule : public QObject
{
public:
    BasisModule(QObject* owner, TDM_DB& dm)
        : QObject(owner)
        , basis(dm.DB())
    {
        // Only the path is set here; a program directory "/prog" gives "/prog/KISTENHOF.KEY".
        basis.SchluesselDatei = QDir(dm.ProgrammVerzeichnis).filePath(QStringLiteral("KISTENHOF.KEY"));
    }
    TDMBASIS basis;
};


} // namespace

// The holder is handed to owner as its QObject parent, which deletes it; callers must not delete
// it while the owner lives.
QObject* createStammModule(QObject* owner, TDM_DB& dm)
{
    return new StammModule(owner, dm);
}

QObject* createBasisModule(QObject* owner, TDM_DB& dm)
{
    return new BasisModule(owner, dm);
}

void addMasterDataModules(QHash<QString, std::function<QObject*(QObject*)>>& factories)
{
    // The central module is looked up inside the lambda, so adding the factories does not need it
    // yet.
    factories.insert(QStringLiteral("TDMSTAMM"), [](QObject* owner) { return createStammModule(owner, centralModule()); });
    factories.insert(QStringLiteral("TDMBASIS"), [](QObject* owner) { return createBasisModule(owner, centralModule()); });
}

// The callback keeps references to all four arguments, so they must live as long as the menu
// registration.
void registerParameterWindow(TDMSTAMM& stamm, TDMBASIS& basis, TDM_DB& dm, ProgramSession& session)
{
    TFRM_MENUE::registerWindow(QStringLiteral("TFrm_Para"), [&stamm, &basis, &dm, &session](QWidget* owner,
                                                                                          const MenuEntryDef& entry) {
        TFrm_Para window(stamm, basis, owner);
        window.setWindowTitle(entry.windowCaption);
        window.BenutzerVerzeichnis = dm.UserVerzeichnis;
        // The window leaves its rows behind in the program's copies only
        // after they are read again; the reports' company row is one of the
        // datasets closed here.
        window.NachSchliessen = [&dm, &session] {
            // The order counts: closing comes first so that the following reads fetch fresh rows,
            // and the company data comes last because an earlier read would be closed again here.
            dm.CloseAllADSDatasets();
            dm.ParameterDatenLesen();
            session.FirmendatenLesen();
        };
        // Host, port and login arrive as arguments, so the test does not depend on the stored mail
        // row.
        window.VerbindungTesten = mailVerbindungTesten();
        // Reported after the last hook is set and before exec, which blocks until the window
        // closes.
        reportHooks(entry.windowClass, hooksOf(window));
        window.exec();
    });
}

// Sets the two callbacks of the article search and registers three windows. All of them refer to
// the modules passed in, which must outlive the registrations.
void registerMasterDataWindows(TDMSTAMM& stamm, TDMBASIS& basis, TDM_DB& dm)
{
    // The main-article search's F6 (lot chooser) and F8 (new-article mask).
    setPartieWahl([](kh::db::DataSet& haupt, kh::db::DataSet& partien, qint64& partie) {
        // A cancelled chooser or an empty lot list returns 0 and leaves partie untouched.
        // Otherwise the number comes from the row the chooser left current, and 1 reports success.
        if (SuchePartie(haupt, partien) != QDialog::Accepted || partien.IsEmpty())
            return 0;
        partie = partien.FieldByName(QStringLiteral("PA_NUMMER")).asInteger();
        return 1;
    });
    setNeuerHauptartikel([&stamm, &basis](kh::db::DataSet& haupt) {
        // The callback is given no owner, so the mask is placed over the main window; its dialog
        // result goes back to the search.
        TFrm_NEUHauptartikel maske(stamm, basis, haupt, applicationMainWindow());
        return maske.exec();
    });
    TFRM_MENUE::registerWindow(QStringLiteral("TFrm_Hauptartikel"),
                               [&stamm, &basis, &dm](QWidget* owner, const MenuEntryDef& entry) {
                                   TFrm_Hauptartikel window(stamm, basis, owner);
                                   window.setWindowTitle(entry.windowCaption);
                                   window.IniDatei = dm.KHIniFileStorage;
                                   window.Benutzer = dm.Benutzer.name;
                                   // Only closes the datasets; unlike the base-data window, this
                                   // one does not have the parameters read again.
                                   window.AlleSchliessen = [&dm] { dm.CloseAllADSDatasets(); };
                                   reportHooks(entry.windowClass, hooksOf(window));
                                   window.exec();
                               });
    TFRM_MENUE::registerWindow(QStringLiteral("TFrm_Basisdaten"), [&basis, &dm](QWidget* owner, const MenuEntryDef& entry) {
        TFrm_Basisdaten window(basis, owner);
        window.setWindowTitle(entry.windowCaption);
        window.IniDatei = dm.KHIniFileStorage;
        window.ImportVerzeichnis = dm.ImportVerzeichnis;
        window.ReportVerzeichnis = dm.ReportVerzeichnis;
        window.SQLVerzeichnis = dm.SQLVerzeichnis;
        window.SprachVerzeichnis = dm.SprachVerzeichnis;
        // The hook is stored in the window itself and captures this pointer by value, so it is
        // valid exactly as long as the window that calls it.
        TFrm_Basisdaten* w = &window;
        window.DateiWaehlen = [w](const QString& dir, const QString& filter) {
            // A cancelled file dialog returns an empty string, which the window receives as the
            // chosen name.
            return QFileDialog::getOpenFileName(w, QString(), dir, dialogFilter(filter));
        };
        // Changed texts and lists take effect at once.
        window.NachSchliessen = [&dm] {
            // Closed before the parameters are read, so that the read does not work on rows still
            // open from before the change. The company data is not read again here, as it is after
            // the parameter window.
            dm.CloseAllADSDatasets();
            dm.ParameterDatenLesen();
        };
        reportHooks(entry.windowClass, hooksOf(window));
        window.exec();
    });
    TFRM_MENUE::registerWindow(QStringLiteral("TFrm_Artikelpreise"),
                               [&stamm, &dm](QWidget* owner, const MenuEntryDef& entry) {
                                   TFrm_Artikelpreise window(stamm, owner);
                                   window.setWindowTitle(entry.windowCaption);
                                   // Hands the window a way to close the central module's
                                   // datasets; when that happens is up to the window.
                                   window.AlleSchliessen = [&dm] { dm.CloseAllADSDatasets(); };
                                   reportHooks(entry.windowClass, hooksOf(window));
                                   window.exec();
                               });
}

// Fills the process-wide registry and needs no module, so it can run before any is created.
void registerMasterDataProcedures()
{
    registerArticlePriceProcedures(kh::db::ProcedureRegistry::global());
}

} // namespace kh
