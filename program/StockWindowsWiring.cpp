/*
 * Registers the stock procedures, the factories of three stock modules and the openers of nine
 * modal windows for bookings, accounts, stock lists, evaluations and the inventory. The factories
 * have to run before the windows open, because each opener fetches its modules through global
 * pointers, mostly checked by need(). Windows reach tables, searches, printing and progress
 * through callbacks set before they are handed on. The master data tables belong to the shared
 * TDMSTAMM module: openers open them when closed and leave them open.
 */
#include "program/StockWindowsWiring.h"
#include "program/DocumentRulesWiring.h"
#include "program/ListPrint.h"
#include "program/ModalWindowRegistration.h"
#include "program/ModuleHolder.h"
#include "program/WindowHooks.h"

#include "core/app/StatementRunner.h"
#include "core/app/TDM_DB.h"
#include "core/base/IniFile.h"
#include "core/db/MemTable.h"
#include "core/db/Query.h"
#include "core/report/TDMGLOBAL.h"
#include "core/db/StoredProc.h"
#include "core/dbmaint/TDMREORG.h"
#include "core/report/DataSetSource.h"
#include "core/ui/Picklisten.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/TFrm_Daten.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/ui/Tfrm_Passwort.h"
#include "core/ui/TFrm_SQL.h"
#include "documents/ui/EntryDialogs.h"
#include "documents/TDMPROCS.h"
#include "masterdata/TDMQUERY.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/ui/TFrm_Adresssuche.h"
#include "masterdata/ui/TFrm_Belegsuche.h"
#include "masterdata/ui/TFrm_Hauptsuche.h"
#include "masterdata/ui/TFrm_Pfandsuche.h"
#include "stock/DepositStatement.h"
#include "stock/StockProcedures.h"
#include "stock/TDMBESTAND.h"
#include "stock/TDMLAGER.h"
#include "stock/TDMLAGERST.h"
#include "stock/lists/ui/TFrm_Bestandg.h"
#include "stock/lists/ui/TFrm_Bestanddatum.h"
#include "stock/lists/ui/TFrm_IndAusw.h"
#include "stock/ui/TFrm_Inventur.h"
#include "stock/ui/TFrm_Konto.h"
#include "stock/ui/TFrm_KontoauszugPfand.h"
#include "stock/ui/TFrm_LagerStapel.h"
#include "stock/ui/TFrm_Lagerwerte.h"
#include "stock/ui/TFrm_PfandStapel.h"
#include "stock/ui/TFrm_Verfuegbarkeit.h"

#include <QAction>
#include <QInputDialog>

#include <memory>
#include <stdexcept>

namespace kh {

namespace {


// Checks a global module pointer at the moment of use and throws with the module's name when it is
// null, so no window is built around a missing module.
template<class T>
T& need(T* module, const char* what)
{
    if (!module)
        throw std::runtime_error(std::string("Das Datenmodul fehlt: ") + what);
    return *module;
}

// Prints one data set without a value row, as the null second source shows. The source object
// lives only for this call, so the dialog has to finish with it before returning.
void drucken(kh::db::DataSet& data, const QString& mask, const QString& title)
{
    report::DataSetSource source(data);
    ZeigeDruckDialog(&source, nullptr, mask, title);
}

// The lambdas read the globals at each call and not while wiring, so changed options and a
// TDMREORG created later are seen. Without DM_DB the three text hooks return an empty string,
// while reorg passes its pointer on as it is, null included.
void wireBatch(TDMLAGERST& m)
{
    m.ekOptionen = [] { return DM_DB ? DM_DB->Parameter.ekOptionen : QString(); };
    m.heute = [] { return QDate::currentDate(); };
    m.reorg = [] { return DMREORG; };
    m.programmVerzeichnis = [] { return DM_DB ? DM_DB->ProgrammVerzeichnis : QString(); };
    m.datenVerzeichnis = [] { return DM_DB ? DM_DB->DatenVerzeichnis : QString(); };
}

} // namespace

void addStockWindows(QHash<QString, std::function<QObject*(QObject*)>>& factories)
{
    // The procedures are registered at once, in the global registry, whereas the factories and
    // openers below only store lambdas for later.
    registerStockProcedures(kh::db::ProcedureRegistry::global());
    factories.insert(QStringLiteral("TDMLAGER"), [](QObject* owner) {
        return new ModuleHolder<TDMLAGER>(owner, "DMLAGER", &DMLAGER, centralModule().DB());
    });
    factories.insert(QStringLiteral("TDMLAGERST"), [](QObject* owner) {
        // The hooks are set before the factory returns the holder, so its caller receives a module
        // that is already wired.
        auto* h = new ModuleHolder<TDMLAGERST>(owner, "DMLAGERST", &DMLAGERST, centralModule().DB());
        wireBatch(h->module);
        return h;
    });
    factories.insert(QStringLiteral("TDMBESTAND"), [](QObject* owner) {
        auto* h = new ModuleHolder<TDMBESTAND>(owner, "DMBESTAND", &DMBESTAND, centralModule().DB());
        // A null DM_DB makes the option count as off; the && keeps the options from being read in
        // that case.
        h->module.ekOption19 = [] { return DM_DB && optionOn(DM_DB->Parameter.ekOptionen, 19); };
        return h;
    });

    openModal(QStringLiteral("TFrm_LagerStapel"), QStringLiteral("LBU-(2) "), [](QWidget* owner) {
        TDMSTAMM& stamm = need(DMSTAMM, "TDMSTAMM");
        // need() has checked DMLAGERST here, which is why the pointer can be dereferenced directly
        // a few steps below.
        auto w = std::make_unique<TFrm_LagerStapel>(need(DMLAGERST, "TDMLAGERST"), owner);
        // The index is set even when the table is already open, because the table is shared and
        // may stand on another order.
        stamm.TB_Hauptartikel.setIndexFieldNames(QStringLiteral("HA_Artikelnummer"));
        if (!stamm.TB_Hauptartikel.Active())
            stamm.TB_Hauptartikel.Open();
        w->Hauptartikel = &stamm.TB_Hauptartikel;
        // The lots the article search shows are those of the main article it stands on.
        TDMLAGERST& batches = *DMLAGERST;
        // Ties PA_ARTIKEL of the lots to HA_ARTIKELNUMMER of the article table. Whatever moves the
        // article table therefore also changes which lots can be found, on which the search hook
        // below relies.
        batches.Tb_HAPartie.setMasterSource(&stamm.TB_Hauptartikel, QStringLiteral("HA_ARTIKELNUMMER"),
                                            QStringLiteral("PA_ARTIKEL"));
        if (!batches.Tb_HAPartie.Active())
            batches.Tb_HAPartie.Open();
        // Returns true only when the search ends with 1. On any other result lotChosen keeps the
        // value the caller gave it, so it may be read only after true. The text passed in is not
        // used.
        w->SucheHauptArtikel = [&stamm, &batches](const QString&, bool& lotChosen) {
            TDM_DB& d = centralModule();
            // The options are read anew for each search, so a change applies without reopening the
            // window.
            SuchOptionen o{d.Parameter.stOptionen, d.Parameter.vkOptionen, optionOn(d.Parameter.ekOptionen, 4)};
            // Cleared before the search; otherwise a lot from an earlier search would pass for one
            // chosen now.
            d.Beleg.gewaehltePartie = 0;
            if (!stamm.TB_Artikel.Active())
                stamm.TB_Artikel.Open();
            if (SucheHauptArtikel(stamm.TB_Hauptartikel, stamm.TB_Artikel, &batches.Tb_HAPartie, o, d.Beleg) != 1)
                return false;
            // Two conditions must hold: a lot number was set, and that lot is found among those of
            // the current main article. With 0 the && stops before Locate and the lot table is not
            // moved. With 512 the result depends on Locate; if it fails, lotChosen is false but
            // the article is still accepted.
            lotChosen = d.Beleg.gewaehltePartie != 0 &&
                        batches.Tb_HAPartie.Locate(QStringLiteral("PA_NUMMER"), d.Beleg.gewaehltePartie);
            return true;
        };
        // The line kinds are fetched once, when the window is built; options 25 and 13 below are
        // read at each call.
        w->setPosArten(posArten(centralModule()));
        w->Drucken = drucken;
        w->vkOption25 = [] { return DM_DB && optionOn(DM_DB->Parameter.vkOptionen, 25); };
        w->ekOption13 = [] { return DM_DB && optionOn(DM_DB->Parameter.ekOptionen, 13); };
        w->ZeigeBelegPosInfo = [](kh::db::DataSet& row) { ZeigeBelegPosInfo(row); };
        // The booking's progress text goes to the progress window under its present caption.
        w->Fortschritt = [](bool show, const QString& text) {
            // Frm_Abbruch can be null, and the caption is then empty.
            if (show)
                ShowAbbruch(Frm_Abbruch ? Frm_Abbruch->windowTitle() : QString(), text, QString());
            else
                HideAbbruch();
        };
        return reported(QStringLiteral("TFrm_LagerStapel"), std::move(w));
    });
    openModal(QStringLiteral("TFrm_PfandStapel"), QStringLiteral("LBU-(2) "), [](QWidget* owner) {
        TDMSTAMM& stamm = need(DMSTAMM, "TDMSTAMM");
        auto w = std::make_unique<TFrm_PfandStapel>(need(DMLAGERST, "TDMLAGERST"), owner);
        // The loop runs over pointers, so the shared tables themselves are opened. This happens
        // before the window receives them.
        for (kh::db::Table* t : {&stamm.TB_Kunden, &stamm.TB_Liefer, &stamm.TB_Pfandart})
            if (!t->Active())
                t->Open();
        w->Kunden = &stamm.TB_Kunden;
        w->Lieferanten = &stamm.TB_Liefer;
        w->Pfandarten = &stamm.TB_Pfandart;
        // Only the result 1 counts as a choice; any other result becomes false.
        w->SucheKunden = [&stamm](const QString& preset) { return SucheKunden(stamm, preset) == 1; };
        w->SucheLiefer = [&stamm](const QString& preset) { return SucheLiefer(stamm, preset) == 1; };
        w->SuchePfandkiste = [&stamm] { return SuchePfandkiste(stamm) == 1; };
        w->Drucken = drucken;
        w->Fortschritt = [](bool show, const QString& text) {
            if (show)
                ShowAbbruch(QStringLiteral("Pfandstapel"), text, QString());
            else
                HideAbbruch();
        };
        return reported(QStringLiteral("TFrm_PfandStapel"), std::move(w));
    });
    openModal(QStringLiteral("TFrm_Konto"), QStringLiteral("KA-(2) "), [](QWidget* owner) {
        auto w = std::make_unique<TFrm_Konto>(need(DMLAGER, "TDMLAGER"), owner);
        // The second source, which carries the value row in other prints, is the article here. The
        // third data set of the hook stays unnamed because this print does not use it.
        w->Drucken = [](kh::db::DataSet& movements, kh::db::DataSet& article, kh::db::DataSet&) {
            report::DataSetSource source(movements), second(article);
            ZeigeDruckDialog(&source, &second, QStringLiteral("KTAA_*.rtm"), QStringLiteral("Kontoauszug Artikel"));
        };
        QWidget* parent = w.get();
        // The stock value window is a local object on top of the account window: exec() blocks
        // until it is closed, and it is destroyed right after.
        w->Lagerwerte = [parent](const QString& artikel) {
            TFrm_Lagerwerte werte(centralModule().DB(), artikel, parent);
            werte.exec();
        };
        w->BelegInfoZeigen = [](const QString& kz, const QString& art, qint64 nummer) {
            BelegInfoZeigen(centralModule().DB(), kz, art, nummer);
        };
        return reported(QStringLiteral("TFrm_Konto"), std::move(w));
    });
    openModal(QStringLiteral("TFrm_KontoauszugPfand"), QStringLiteral("KTP-(00)"), [](QWidget* owner) {
        auto w = std::make_unique<TFrm_KontoauszugPfand>(need(DMLAGER, "TDMLAGER"), owner);
        // The statement is computed afresh for each print into a table in memory. The rows are
        // declared before the source that refers to them, so they are destroyed after it. Only "K"
        // gives the customer title; any other type gives the supplier title.
        w->Drucken = [](const QString& typ, qint64 adresse, const QDate& von, const QDate& bis) {
            kh::db::MemTable rows;
            depositStatement(centralModule().DB(), typ, adresse, von, bis, rows);
            report::DataSetSource source(rows);
            ZeigeDruckDialog(&source, nullptr, QStringLiteral("KTAP_*.rtm"),
                             typ == u"K" ? QStringLiteral("Kontoauszug Pfand Kunden")
                                         : QStringLiteral("Kontoauszug Pfand Lieferanten"));
        };
        return reported(QStringLiteral("TFrm_KontoauszugPfand"), std::move(w));
    });
    openModal(QStringLiteral("TFrm_Verfuegbarkeit"), QStringLiteral("VF-(0) "), [](QWidget* owner) {
        auto w = std::make_unique<TFrm_Verfuegbarkeit>(need(DMQUERY, "TDMQUERY"), owner);
        w->Drucken = drucken;
        return reported(QStringLiteral("TFrm_Verfuegbarkeit"), std::move(w));
    });
    openModal(QStringLiteral("TFrm_Bestandg"), QStringLiteral("BSG-(1) "), [](QWidget* owner) {
        auto w = std::make_unique<TFrm_Bestandg>(need(DMQUERY, "TDMQUERY"), owner);
        w->Drucken = [](kh::db::DataSet& daten, const QVariantList& names, const QVariantList& values, const QString& mask,
                        const QString& title) {
            // the stock list by date's templates ("BSLZ_") begin with this list's prefix
            druckenMitWertenOhne(daten, names, values, mask, title, QStringLiteral("BSLZ_*.rtm"));
        };
        // An untouched variant stays invalid, which the window receives as its result.
        w->SucheWGR = [] { QVariant v; PG_SucheWGR(v); return v; };
        QWidget* parent = w.get();
        // Cancelling gives a null string and confirming an empty field gives an empty one;
        // isEmpty() is true for both, so it cannot tell them apart.
        w->Suchtext = [parent](const QString& caption, const QString& prompt) {
            bool ok = false;
            const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, QString(), &ok);
            return ok ? text : QString();
        };
        w->Fortschritt = [](bool show) {
            if (show)
                ShowAbbruch(QStringLiteral("Bestandliste"), QStringLiteral("Aufbereitung Bestandsliste"), QString());
            else
                HideAbbruch();
        };
        // the list by date has no menu entry of its own, only the main window's action
        w->NachDatum = [owner] {
            // Does nothing when the owner is not the main menu window or when it has no action
            // under this name; value() then yields null. Triggering the action opens the list the
            // same way as the main window does.
            if (auto* menu = qobject_cast<TFRM_MENUE*>(owner))
                if (QAction* a = menu->ActionList1.value(QStringLiteral("Bestandsliste_Zeit")))
                    a->trigger();
        };
        return reported(QStringLiteral("TFrm_Bestandg"), std::move(w));
    });
    openModal(QStringLiteral("TFrm_Bestanddatum"), QStringLiteral("BLD-(1) "), [](QWidget* owner) {
        auto w = std::make_unique<TFrm_Bestanddatum>(need(DMQUERY, "TDMQUERY"), owner);
        w->ekOption19 = [] { return DM_DB && optionOn(DM_DB->Parameter.ekOptionen, 19); };
        w->Fortschritt = [](bool show) {
            if (show)
                ShowAbbruch(QString(), QStringLiteral("Datenaufbereitung KISTENHOF 2000"), QString());
            else
                HideAbbruch();
        };
        // The print function fits the hook as it is and needs no lambda around it.
        w->Drucken = druckenMitWerten;
        return reported(QStringLiteral("TFrm_Bestanddatum"), std::move(w));
    });
    openModal(QStringLiteral("TFrm_IndAusw"), QStringLiteral("IAW-(2) "), [](QWidget* owner) {
        TDM_DB& d = centralModule();
        // The time limit is read from the ini file on each opening, and the runner then moves into
        // the window, which owns it from there on.
        auto runner = std::make_unique<StatementRunner>(d.DB());
        runner->setTimeLimitSeconds(StatementRunner::timeLimitFrom(IniFile(d.IniDatei)));
        auto w = std::make_unique<TFrm_IndAusw>(std::move(runner), owner);
        w->SqlVerzeichnis = [] { return centralModule().SQLVerzeichnis; };
        w->Editor = [](const QStringList& zeilen, const QString& name, QString& result) { GetSQLScript(zeilen, name, result); };
        w->Daten = [](kh::db::DataSet& daten) { GetDaten(daten); };
        w->Passwort = [] { return GetPasswortDialog(QStringLiteral("Passwort"), QStringLiteral("system")); };
        w->Benutzer = [] { return centralModule().Benutzer.name; };
        w->Formate = [](kh::db::DataSet& ds) {
            // Formatting is optional: it is skipped when the module is missing or its
            // SetFieldFormat hook is not set.
            if (DMQUERY && DMQUERY->SetFieldFormat)
                DMQUERY->SetFieldFormat(ds);
        };
        w->Fortschritt = [](bool show) {
            if (show)
                ShowAbbruch(QStringLiteral("Individuelle Auswertungen"), QString(), QString());
            else
                HideAbbruch();
        };
        // Chooses the second print source by whether the evaluation has parameters. With none, the
        // PARAMETER row is queried; with, say, two names and two values, the shared value row is
        // filled and printed.
        w->DruckDialog = [](kh::db::DataSet& daten, const QVariantList& names, const QVariantList& values,
                            const QString& mask, const QString& title) {
            report::DataSetSource source(daten);
            if (names.isEmpty()) {
                // without parameters the value row is the company's parameter row
                kh::db::Query firma(centralModule().DB());
                firma.setSQL(QStringLiteral("SELECT * FROM PARAMETER"));
                firma.Open();
                report::DataSetSource werte(firma);
                // The dialog has to run inside this block, since the query and its source end with
                // it.
                ZeigeDruckDialog(&source, &werte, mask, title);
                return;
            }
            // Needed only on this path, so an evaluation without parameters does not fail here
            // when TDMGLOBAL is missing.
            TDMGLOBAL& global = need(DMGLOBAL, "TDMGLOBAL");
            global.SetSQLWerte(names, values);
            ZeigeDruckDialog(&source, &global.Qy_Werte, mask, title);
        };
        return reported(QStringLiteral("TFrm_IndAusw"), std::move(w));
    });
    openModal(QStringLiteral("TFrm_Inventur"), QStringLiteral("INV-(2)"), [](QWidget* owner) {
        // This window needs two modules; a missing TDMPROCS is noticed first, before TDMBESTAND is
        // checked.
        TDMPROCS& procs = need(DMPROCS, "TDMPROCS");
        auto w = std::make_unique<TFrm_Inventur>(need(DMBESTAND, "TDMBESTAND"), procs.SP_INVDATEN, procs.SP_INVBUCHEN, owner);
        w->CheckBelegdatum = [](const QDate& d) { return centralModule().CheckBelegdatum(d); };
        w->SucheArtikel = [] { QVariant v; PG_SucheArtikel(v); return v; };
        w->SucheWGR = [] { QVariant v; PG_SucheWGR(v); return v; };
        QWidget* parent = w.get();
        // The field name completes the prompt: "Menge" gives "Suchen nach : Menge". Cancelling
        // returns a null string.
        w->Suchtext = [parent](const QString& field) {
            bool ok = false;
            const QString text = QInputDialog::getText(parent, QStringLiteral("Suchen"), QStringLiteral("Suchen nach : ") + field,
                                                       QLineEdit::Normal, QString(), &ok);
            return ok ? text : QString();
        };
        w->Drucken = drucken;
        // The path is copied when the window is built, so reads and writes of one window go to the
        // same file. Both hooks must keep the same section name.
        const QString ini = centralModule().KHIniFileStorage;
        w->iniLesen = [ini](const QString& key, const QString& fallback) {
            return iniReadString(ini, QStringLiteral("Frm_Inventur"), key, fallback);
        };
        w->iniSchreiben = [ini](const QString& key, const QString& value) {
            iniWriteString(ini, QStringLiteral("Frm_Inventur"), key, value);
        };
        // All hooks must be set by now: after the move w is empty, though the plain parent pointer
        // still refers to the same window.
        return reported(QStringLiteral("TFrm_Inventur"), std::move(w));
    });
}

} // namespace kh
