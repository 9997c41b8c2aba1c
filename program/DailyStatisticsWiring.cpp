/*
 * Registers the statistics procedures, the factory of the data module and the builders of two
 * windows. Both windows work on the same data module and receive everything from outside as hooks:
 * the date, progress display and printing, and for the daily window also pick lists and document
 * info. A builder sets the hooks first and then passes the window to reported(). Printing hands
 * names and values to the report globals before the print dialog opens on the window's dataset.
 */
#include "program/DailyStatisticsWiring.h"
#include "program/ModalWindowRegistration.h"
#include "program/ModuleHolder.h"

#include "core/app/TDM_DB.h"
#include "core/db/StoredProc.h"
#include "core/report/DataSetSource.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/Picklisten.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/TFrm_Drucken.h"
#include "masterdata/ui/TFrm_Belegsuche.h"
#include "stock/lists/TDMTGSTAT.h"
#include "stock/lists/ui/TFrm_Monat.h"
#include "stock/lists/ui/TFrm_TgStatistik.h"

#include <memory>
#include <stdexcept>

namespace kh {

// Pairs each hook with its name, all of them as required. A new hook of the window needs its entry
// here as well as its assignment in the builder.
HookList hooksOf(const TFrm_TgStatistik& w)
{
    HookList l(QStringLiteral("TFrm_TgStatistik"), 0);
    l.required("Partieverwaltung", w.Partieverwaltung)
        .required("Heute", w.Heute)
        .required("Fortschritt", w.Fortschritt)
        .required("SucheLiefer", w.SucheLiefer)
        .required("SucheKunden", w.SucheKunden)
        .required("SucheArtikel", w.SucheArtikel)
        .required("BelegInfoZeigen", w.BelegInfoZeigen)
        .required("Drucken", w.Drucken);
    return l;
}

// The month window gets no pick lists and no document info, so three hooks are enough.
HookList hooksOf(const TFrm_Monat& w)
{
    HookList l(QStringLiteral("TFrm_Monat"), 0);
    l.required("Heute", w.Heute).required("Fortschritt", w.Fortschritt).required("Drucken", w.Drucken);
    return l;
}

namespace {

TDMTGSTAT& module()
{
    if (!DMTGSTAT)
        throw std::runtime_error("Das Datenmodul fehlt: TDMTGSTAT");
    return *DMTGSTAT;
}

// Asked on each print and not while the window is built: a window opens without the report module,
// and only printing throws.
TDMGLOBAL& global()
{
    if (!DMGLOBAL)
        throw std::runtime_error("Das Datenmodul fehlt: TDMGLOBAL");
    return *DMGLOBAL;
}

QVariant pick(void (*liste)(QVariant&))
{
    QVariant v;
    liste(v);
    return v;
}

} // namespace

void addDailyStatistics(QHash<QString, std::function<QObject*(QObject*)>>& factories)
{
    // Runs at once, not inside the factory, so the procedures are registered before the data
    // module is created.
    registerStatisticsProcedures(kh::db::ProcedureRegistry::global());
    factories.insert(QStringLiteral("TDMTGSTAT"), [](QObject* owner) {
        return new ModuleHolder<TDMTGSTAT>(owner, "DMTGSTAT", &DMTGSTAT, centralModule().DB());
    });

    openModal(QStringLiteral("TFrm_TgStatistik"), QStringLiteral("TGST-(1) "), [](QWidget* owner) {
        auto w = std::make_unique<TFrm_TgStatistik>(module(), owner);
        // DM_DB is tested first, so without the central module the answer is no instead of a read
        // through a null pointer.
        w->Partieverwaltung = [] { return DM_DB && optionOn(DM_DB->Parameter.ekOptionen, 4); };
        w->Heute = [] { return QDate::currentDate(); };
        w->Fortschritt = [](bool show, const QString& text) {
            if (show)
                ShowAbbruch(QStringLiteral("Tagesstatistik"), QString(), text);
            else
                HideAbbruch();
        };
        w->SucheLiefer = [] { return pick(PG_SucheLiefer); };
        w->SucheKunden = [] { return pick(PG_SucheKunden); };
        w->SucheArtikel = [] { return pick(PG_SucheArtikel); };
        w->BelegInfoZeigen = [](const QString& kz, const QString& art, qint64 nummer) {
            BelegInfoZeigen(centralModule().DB(), kz, art, nummer);
        };
        w->Drucken = [](kh::db::DataSet& daten, kh::db::DataSet* zahlungen, const QVariantList& names,
                        const QVariantList& values, const QString& mask, const QString& title) {
            TDMGLOBAL& g = global();
            // Has to precede the dialog, which receives Qy_Werte as its second source.
            g.SetSQLWerte(names, values);
            report::DataSetSource source(daten);
            // Without payments one source is enough, and the global pipelines stay as they are.
            if (!zahlungen) {
                ZeigeDruckDialog(&source, &g.Qy_Werte, mask, title);
                return;
            }
            // The day summary: documents and payments as two pipelines of their own.
            report::DataSetSource second(*zahlungen);
            g.BDEPDaten[0].setSource(&source);
            g.BDEPDaten[0].setUserName(QStringLiteral("BDEPDaten_1"));
            g.BDEPDaten[0].setVisible(true);
            g.BDEPDaten[1].setSource(&second);
            g.BDEPDaten[1].setUserName(QStringLiteral("BDEPDaten_2"));
            g.BDEPDaten[1].setVisible(true);
            // Declared after both sources and therefore destroyed before them: the pipelines
            // return to their standard while source and second still exist, even when the dialog
            // throws.
            struct Standard
            {
                TDMGLOBAL& g;
                ~Standard() { g.SetBDEPStandard(); }
            } standard{g};
            ZeigeDruckDialog(&source, &g.Qy_Werte, mask, title);
        };
        return reported(QStringLiteral("TFrm_TgStatistik"), std::move(w));
    });

    openModal(QStringLiteral("TFrm_Monat"), QStringLiteral("MOST-(2) "), [](QWidget* owner) {
        auto w = std::make_unique<TFrm_Monat>(module(), owner);
        w->Heute = [] { return QDate::currentDate(); };
        w->Fortschritt = [](bool show, const QString& text) {
            if (show)
                ShowAbbruch(QStringLiteral("Monatsstatistik"), QStringLiteral("Bitte warten"), text);
            else
                HideAbbruch();
        };
        w->Drucken = [](kh::db::DataSet& daten, const QVariantList& names, const QVariantList& values, const QString& mask,
                        const QString& title) {
            TDMGLOBAL& g = global();
            g.SetSQLWerte(names, values);
            // The source lives only until this hook returns, so nothing may keep a pointer to it
            // after the dialog.
            report::DataSetSource source(daten);
            ZeigeDruckDialog(&source, &g.Qy_Werte, mask, title);
        };
        return reported(QStringLiteral("TFrm_Monat"), std::move(w));
    });
}

} // namespace kh
