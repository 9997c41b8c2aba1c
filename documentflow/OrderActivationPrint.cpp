/*
 * Stores and reads the activation dialog's choices, finds the template name for a form key and
 * prints the order with that template. Printing lends the order module's datasets to the report
 * module's pipelines for one run: load, bind, generate, print, unbind. The loader and the printer
 * are handed in by the caller.
 */
#include "documentflow/OrderActivationPrint.h"

#include "documentflow/TDMAUFTRAG.h"
#include "documentflow/TDMREPORT.h"

#include "core/base/IniFile.h"
#include "core/report/DataSetSource.h"
#include "core/report/Report.h"
#include "core/report/ReportError.h"

#include <QFileInfo>

namespace kh {

namespace {

const QString Sektion = QStringLiteral("AUFTRAGAKTIV");

// Both ends are included. A stored 4 for RG_EK exceeds its maximum of 3 and becomes the default 2.
int inRange(int value, int max, int def)
{
    return value >= 0 && value <= max ? value : def;
}

} // namespace

AktivAuswahl ladeAktivAuswahl(const QString& iniDatei)
{
    AktivAuswahl a;
    a.ek = inRange(iniReadInteger(iniDatei, Sektion, QStringLiteral("RG_EK"), a.ek), 3, a.ek);
    a.vk = inRange(iniReadInteger(iniDatei, Sektion, QStringLiteral("RG_VK"), a.vk), 2, a.vk);
    a.ekDrucken = iniReadInteger(iniDatei, Sektion, QStringLiteral("CB_EKDruck"), 1) != 0;
    a.vkDrucken = iniReadInteger(iniDatei, Sektion, QStringLiteral("CB_VKDruck"), 1) != 0;
    return a;
}

void speichereAktivAuswahl(const QString& iniDatei, const AktivAuswahl& a)
{
    iniWriteInteger(iniDatei, Sektion, QStringLiteral("RG_EK"), a.ek);
    iniWriteInteger(iniDatei, Sektion, QStringLiteral("RG_VK"), a.vk);
    iniWriteInteger(iniDatei, Sektion, QStringLiteral("CB_EKDruck"), a.ekDrucken ? 1 : 0);
    iniWriteInteger(iniDatei, Sektion, QStringLiteral("CB_VKDruck"), a.vkDrucken ? 1 : 0);
}

// The report is loaded just to learn its template path and is then discarded. An empty loader, a
// failed load and an empty path all give the fallback text.
QString aktivFormularName(const QString& key, const AktivReportLader& lade)
{
    report::Report r;
    if (lade && lade(key, r) && !r.TemplateFile.isEmpty())
        return QFileInfo(r.TemplateFile).fileName();
    return QStringLiteral("REPORT nicht vorhanden");
}

bool druckeAuftrag(TDMREPORT& dm, TDMAUFTRAG& auftrag, const QString& key, const AktivReportLader& lade,
                   PrinterAccess& drucker)
{
    const bool kunde = key == AktivDruckVK;
    report::Report r;
    r.DeviceType = report::DevicePrinter;
    dm.addPipelines(r.Pipelines);
    // A null dataset clears the pipeline, so no source from an earlier print remains; a closed
    // dataset is opened before it is bound.
    const auto put = [](report::Pipeline& p, kh::db::DataSet* ds) {
        if (!ds) {
            p.setSource(nullptr);
            return;
        }
        if (!ds->Active())
            ds->Open();
        p.setOwnedSource(std::make_shared<report::DataSetSource>(*ds));
    };
    // The module keeps its pipelines hidden unless a print uses them.
    const ShownPipelines shown(dm);
    // The pipelines belong to the module and outlive this report. Sources or the current-record
    // limit left behind would carry over into the next print.
    const auto unbind = [&dm] {
        for (report::Pipeline* p : {&dm.BDEP_Beleg, &dm.BDEP_BelegPos, &dm.BDEP_Auftrag, &dm.BDEP_AdrArt})
            p->setSource(nullptr);
        dm.BDEP_Beleg.setRange(report::PipelineRange::AllRecords);
    };
    try {
        // Leaves before anything is bound, so there is nothing to release on this path.
        if (!lade || !lade(key, r))
            return false;
        put(dm.BDEP_Beleg, &auftrag.Tb_Beleg);
        dm.BDEP_Beleg.setRange(report::PipelineRange::CurrentRecord);
        put(dm.BDEP_BelegPos, &auftrag.Tb_BelegPos);
        put(dm.BDEP_Auftrag, &auftrag.Tb_Auftrag);
        // Without a customer copy the pipeline is explicitly emptied.
        put(dm.BDEP_AdrArt, kunde ? &auftrag.Qy_KdArtikel : nullptr);
        dm.OpenDruckDaten();
        const report::ReportDocument doc = r.Generate();
        if (!drucker.print)
            throw report::ReportError(QStringLiteral("kein Drucker verfügbar"));
        drucker.print(doc, DruckJob{});
    } catch (...) {
        unbind();
        throw;
    }
    unbind();
    return true;
}

} // namespace kh
