/*
 * Registers two data module factories and the openers of five modal list windows, and gives each
 * window the callbacks for its searches, printing, progress display and settings. The factories
 * and openers are lambdas, so a module or window is built only when its lambda runs; a window
 * whose module pointer is still null at that moment ends in the exception from need(). Most
 * printing here shares one value row in TDMGLOBAL, which has to be filled before the print dialog
 * reads it.
 */
#include "program/StatisticsListWiring.h"
#include "program/ModalWindowRegistration.h"
#include "program/ModuleHolder.h"

#include "core/app/StatementRunner.h"
#include "core/app/TDM_DB.h"
#include "core/base/IniFile.h"
#include "core/report/DataSetSource.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/Picklisten.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/TFrm_Daten.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/ui/TFrm_SQL.h"
#include "masterdata/TDMQUERY.h"
#include "masterdata/ui/TFrm_Belegsuche.h"
#include "stock/lists/TDMKLUMSATZ.h"
#include "stock/lists/TDMSTATISTIK.h"
#include "stock/lists/ui/TFrm_Beleglisten.h"
#include "stock/lists/ui/TFrm_KundenUmsatz.h"
#include "stock/lists/ui/TFrm_UStatistik.h"
#include "stock/lists/ui/TFrm_erloese.h"

#include <QCursor>
#include <QFileDialog>
#include <QMenu>

#include <memory>
#include <stdexcept>
#include <type_traits>

namespace kh {

// The hooks of the windows built here.
HookList hooksOf(const TFrm_Beleglisten& w)
{
    // The hook names are written out by hand, so a new callback member of the window shows up in
    // the report only after it is added here. The second argument is 0, where the lists in
    // WindowHooks.cpp pass the size of their struct.
    HookList l(QStringLiteral("TFrm_Beleglisten"), 0);
    l.required("Drucken", w.Drucken)
        .required("Werte", w.Werte)
        .required("Fortschritt", w.Fortschritt)
        .required("SucheKunden", w.SucheKunden)
        .required("SucheLiefer", w.SucheLiefer)
        .required("Adressart", w.Adressart)
        .required("BelegInfo", w.BelegInfo)
        .required("Editor", w.Editor)
        .required("Lesen", w.Lesen)
        .required("iniLesen", w.iniLesen)
        .required("iniSchreiben", w.iniSchreiben);
    return l;
}

HookList hooksOf(const TFrm_UStatistik& w)
{
    HookList l(QStringLiteral("TFrm_UStatistik"), 0);
    l.required("SqlVerzeichnis", w.SqlVerzeichnis)
        .required("Drucken", w.Drucken)
        .required("Werte", w.Werte)
        .required("Editor", w.Editor)
        .required("Daten", w.Daten)
        .required("DateiWaehlen", w.DateiWaehlen)
        .required("Fortschritt", w.Fortschritt)
        .required("Suche", w.Suche);
    return l;
}

// Takes the base class, so the customer and the supplier window share this one list.
HookList hooksOf(const AdressUmsatzForm& w)
{
    HookList l(QStringLiteral("AdressUmsatzForm"), 0);
    l.required("Suche", w.Suche).required("BelegInfo", w.BelegInfo).required("Drucken", w.Drucken);
    return l;
}

HookList hooksOf(const TFrm_erloese& w)
{
    HookList l(QStringLiteral("TFrm_erloese"), 0);
    l.required("SucheArtikel", w.SucheArtikel).required("Werte", w.Werte).required("Drucken", w.Drucken);
    return l;
}

namespace {

// Turns a module pointer into a reference, or throws with the module's name in the message. A
// window opened before its module exists therefore stops here and does not dereference null.
template<class T>
T& need(T* module, const char* what)
{
    if (!module)
        throw std::runtime_error(std::string("Das Datenmodul fehlt: ") + what);
    return *module;
}

using Pick = void (*)(QVariant&);

// Adapts the PG_ searches, which write through a reference, to hooks that return their result. The
// variant starts out invalid, so a search that leaves it untouched yields an invalid QVariant.
QVariant pick(Pick p)
{
    QVariant v;
    p(v);
    return v;
}

// Names and values are parallel lists: the first value belongs to the first name. This has to run
// before drucken, which prints Qy_Werte as it stands.
void werte(const QVariantList& names, const QVariantList& values) { need(DMGLOBAL, "TDMGLOBAL").SetSQLWerte(names, values); }

// The second source is the shared value row, so the template sees whatever was set last. The data
// source is a local object and ends with this call; the dialog must not keep its address.
void drucken(kh::db::DataSet& data, const QString& mask, const QString& title)
{
    report::DataSetSource source(data);
    ZeigeDruckDialog(&source, &need(DMGLOBAL, "TDMGLOBAL").Qy_Werte, mask, title);
}

void belegInfo(const QString& kz, const QString& art, qint64 nummer) { BelegInfoZeigen(centralModule().DB(), kz, art, nummer); }

// Builds a new runner for each window. The time limit is read from the ini file once, at this
// point, and not again for each statement.
std::unique_ptr<StatementRunner> leser()
{
    TDM_DB& d = centralModule();
    auto runner = std::make_unique<StatementRunner>(d.DB());
    runner->setTimeLimitSeconds(StatementRunner::timeLimitFrom(IniFile(d.IniDatei)));
    return runner;
}

// The current address with its documents and lines, through the report
// module's spare pipelines, which go back to their standard afterwards.
void adresseDrucken(TDMKLUMSATZ& m, bool kunden, const QString& von, const QString& bis)
{
    TDMGLOBAL& g = need(DMGLOBAL, "TDMGLOBAL");
    // The reset sits in a destructor so that it also happens when a later step or the dialog
    // throws.
    struct Standard
    {
        TDMGLOBAL& g;
        ~Standard() { g.SetBDEPStandard(); }
    } standard{g};
    report::DataSetSource adressen(m.adressen(kunden)), belege(m.belege(kunden)), positionen(m.positionen(kunden));
    // The order of names and sources must agree, since the loop pairs them by index: 0 is the
    // address, 1 the documents, 2 the lines. With kunden false, index 0 is called "Lieferanten"
    // and the sources come from the supplier side.
    const QString namen[] = {kunden ? QStringLiteral("Kunden") : QStringLiteral("Lieferanten"), QStringLiteral("Belege"),
                             QStringLiteral("Belegpositionen")};
    report::DataSource* quellen[] = {&adressen, &belege, &positionen};
    for (int i = 0; i < 3; ++i) {
        g.BDEPDaten[size_t(i)].setUserName(namen[i]);
        g.BDEPDaten[size_t(i)].setVisible(true);
        g.BDEPDaten[size_t(i)].setSource(quellen[i]);
    }
    // Only the address pipeline is narrowed to the current record, which limits the print to the
    // address the window stands on.
    g.BDEPDaten[0].setRange(report::PipelineRange::CurrentRecord);
    g.SetSQLWerte({QStringLiteral("VonDatum"), QStringLiteral("BisDatum")}, {von, bis});
    // the supplier print gets the value row too, so both templates read the period
    ZeigeDruckDialog(&belege, &g.Qy_Werte, kunden ? QStringLiteral("KDU*.rtm") : QStringLiteral("LIU*.rtm"),
                     kunden ? QStringLiteral("Kundenumsatz") : QStringLiteral("Lieferantenumsatz"));
}

// Registers one of the two address turnover windows. The window type alone decides which search is
// wired, so both share the same construction and printing.
template<class Window>
void adressUmsatz(const char* windowClass, const char* tag)
{
    const QString name = QString::fromLatin1(windowClass);
    // The name is captured by value because the lambda can run after this function has returned.
    openModal(name, QString::fromLatin1(tag), [name](QWidget* owner) {
        auto w = std::make_unique<Window>(need(DMKLUMSATZ, "TDMKLUMSATZ"), owner);
        // Any type other than TFrm_KundenUmsatz counts as the supplier side.
        const bool kunden = std::is_same_v<Window, TFrm_KundenUmsatz>;
        w->Suche = [kunden] { return pick(kunden ? &PG_SucheKunden : &PG_SucheLiefer); };
        w->BelegInfo = belegInfo;
        w->Drucken = adresseDrucken;
        // The cast selects the overload for the common base class.
        reportHooks(name, hooksOf(static_cast<const AdressUmsatzForm&>(*w)));
        return w;
    });
}

} // namespace

// QHash::insert replaces an entry with the same key, so a factory added later under one of these
// names would win.
void addStatisticsListWindows(QHash<QString, std::function<QObject*(QObject*)>>& factories)
{
    // The holder gets the address of the global pointer that need() later checks for the windows.
    factories.insert(QStringLiteral("TDMSTATISTIK"), [](QObject* owner) {
        return new ModuleHolder<TDMSTATISTIK>(owner, "DMSTATISTIK", &DMSTATISTIK, centralModule().DB());
    });
    factories.insert(QStringLiteral("TDMKLUMSATZ"), [](QObject* owner) {
        return new ModuleHolder<TDMKLUMSATZ>(owner, "DMKLUMSATZ", &DMKLUMSATZ, centralModule().DB());
    });

    openModal(QStringLiteral("TFrm_Beleglisten"), QStringLiteral("BL-(2) "), [](QWidget* owner) {
        auto w = std::make_unique<TFrm_Beleglisten>(need(DMQUERY, "TDMQUERY"), owner);
        w->Drucken = drucken;
        w->Werte = werte;
        w->Fortschritt = [](bool show) {
            if (show)
                ShowAbbruch(QStringLiteral("Belegjournal"), QStringLiteral("Start Journal"), QString());
            else
                HideAbbruch();
        };
        w->SucheKunden = [] { return pick(&PG_SucheKunden); };
        w->SucheLiefer = [] { return pick(&PG_SucheLiefer); };
        // The hooks are stored in the window itself and need its plain address; it stays valid
        // when the unique_ptr is moved out at the end.
        QWidget* parent = w.get();
        // Returns 1 for customers, 2 for suppliers and 0 when the menu is closed without a choice,
        // because exec() then returns null.
        w->Adressart = [parent] {
            QMenu menu(parent);
            QAction* k = menu.addAction(QStringLiteral("Kunden"));
            QAction* l = menu.addAction(QStringLiteral("Lieferanten"));
            QAction* chosen = menu.exec(QCursor::pos());
            return chosen == k ? 1 : chosen == l ? 2 : 0;
        };
        w->BelegInfo = belegInfo;
        w->Editor = [](const QStringList& lines, const QString& name, QString& result) { GetSQLScript(lines, name, result); };
        // Shared ownership keeps the runner alive as long as the hook that reads through it.
        std::shared_ptr<StatementRunner> runner = leser();
        w->Lesen = [runner](const QString& sql) { return runner->read(sql); };
        const QString ini = centralModule().KHIniFileStorage;
        // Reading and writing must use the same section, "Frm_Beleglisten" without the leading T,
        // or saved settings are not found again.
        w->iniLesen = [ini](const QString& key, const QString& fallback) {
            return iniReadString(ini, QStringLiteral("Frm_Beleglisten"), key, fallback);
        };
        w->iniSchreiben = [ini](const QString& key, const QString& value) {
            iniWriteString(ini, QStringLiteral("Frm_Beleglisten"), key, value);
        };
        return reported(QStringLiteral("TFrm_Beleglisten"), std::move(w));
    });

    openModal(QStringLiteral("TFrm_UStatistik"), QStringLiteral("UST-(3) "), [](QWidget* owner) {
        auto w = std::make_unique<TFrm_UStatistik>(need(DMSTATISTIK, "TDMSTATISTIK"), leser(), owner);
        w->SqlVerzeichnis = [] { return centralModule().SQLVerzeichnis; };
        // Passes no value row, unlike the shared drucken above.
        w->Drucken = [](kh::db::DataSet& data, const QString& mask, const QString& title) {
            report::DataSetSource source(data);
            ZeigeDruckDialog(&source, nullptr, mask, title);
        };
        w->Werte = werte;
        w->Editor = [](const QStringList& lines, const QString& name, QString& result) { GetSQLScript(lines, name, result); };
        w->Daten = [](kh::db::DataSet& data) { GetDaten(data); };
        QWidget* parent = w.get();
        w->DateiWaehlen = [parent](const QString& dir) {
            return QFileDialog::getOpenFileName(parent, QStringLiteral("Externes SQL"), dir, QStringLiteral("SQL-Dateien (*.SQL)"));
        };
        w->Fortschritt = [](bool show, const QString& text) {
            if (show)
                ShowAbbruch(QStringLiteral("Umsatzstatistik"), text, QString());
            else
                HideAbbruch();
        };
        // Chooses the search by a key contained in the field name, ignoring case; the first match
        // wins, so the order matters for names holding two keys. "edKdNr" becomes "EDKDNR",
        // contains "KDNR" and opens the customer search. A name without a key gives an invalid
        // QVariant.
        w->Suche = [](const QString& edit) {
            const QString e = edit.toUpper();
            if (e.contains(u"KDNR")) return pick(&PG_SucheKunden);
            if (e.contains(u"LFNR")) return pick(&PG_SucheLiefer);
            if (e.contains(u"ARNR")) return pick(&PG_SucheArtikel);
            if (e.contains(u"ADGR")) return pick(&PG_SucheADGR);
            if (e.contains(u"LAND")) return pick(&PG_SucheEGS);
            if (e.contains(u"WGR")) return pick(&PG_SucheWGR);
            return QVariant();
        };
        return reported(QStringLiteral("TFrm_UStatistik"), std::move(w));
    });

    openModal(QStringLiteral("TFrm_erloese"), QStringLiteral("EST-(0) "), [](QWidget* owner) {
        auto w = std::make_unique<TFrm_erloese>(need(DMSTATISTIK, "TDMSTATISTIK"), owner);
        w->SucheArtikel = [] { return pick(&PG_SucheArtikel); };
        w->Werte = werte;
        w->Drucken = drucken;
        return reported(QStringLiteral("TFrm_erloese"), std::move(w));
    });

    adressUmsatz<TFrm_KundenUmsatz>("TFrm_KundenUmsatz", "UK-(2) ");
    adressUmsatz<TFrm_UmsatzLieferanten>("TFrm_UmsatzLieferanten", "UL-(1) ");
}

} // namespace kh
