#pragma once
// The report data module of document printing: the pipelines every document
// template reads by their fixed user names, the company information, and
// the document texts (staff member, dispatch kind, payment terms, payment
// kind, tour, users, amount in words) prepared for the current document.
// The print dialog binds the document module's datasets to the pipelines;
// the text, company, deposit-type and main-article pipelines are bound here.

#include "core/base/Currency.h"
#include "core/db/MemTable.h"
#include "core/db/Query.h"
#include "core/db/Table.h"
#include "core/report/DataPipeline.h"
#include "core/report/DataSetSource.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kh {

// What the module takes from the program; tests fill it by hand.
struct ReportModuleServices
{
    // Language code of the program ("PLK" prints Polish amounts in words).
    std::function<QString()> sprachCode;
    // Directory of the program (where ZW_POLEN.INI lives).
    std::function<QString()> programmVerzeichnis;
    // Login name and full name of the logged-in user.
    std::function<QString()> benutzer;
    std::function<QString()> benutzerName;
    // The program's user lists: login names and full names at the same position.
    std::function<QStringList()> userListe;
    std::function<QStringList()> userNamenListe;
    // The clock of the printed mark.
    std::function<QDateTime()> jetzt;
};

class TDMREPORT
{
public:
    TDMREPORT(kh::db::Connection& conn, ReportModuleServices services);
    ~TDMREPORT();
    TDMREPORT(const TDMREPORT&) = delete;
    TDMREPORT& operator=(const TDMREPORT&) = delete;

    // --- pipelines (user names as the templates know them) ---------------------
    report::Pipeline BDEP_Beleg{QStringLiteral("BDEP_Beleg")};
    report::Pipeline BDEP_BelegPos{QStringLiteral("BDEP_BelegPos")};
    report::Pipeline BDEP_Kunden{QStringLiteral("BDEP_Kunden")};
    report::Pipeline BDEP_Lieferanten{QStringLiteral("BDEP_Lieferanten")};
    report::Pipeline BDEP_AdrArt{QStringLiteral("BDEP_AdrArt")};
    report::Pipeline BDEP_OPListe{QStringLiteral("BDEP_OPListe")};
    report::Pipeline BDEP_BelegPosPF{QStringLiteral("BDEP_BelegPosPF")};
    report::Pipeline BDEP_AdrPfand{QStringLiteral("BDEP_AdrPfand")};
    report::Pipeline BDEP_Auftrag{QStringLiteral("BDEP_Auftrag")};
    report::Pipeline BDEP_Firma{QStringLiteral("BDEP_Firma")};
    report::Pipeline BDEP_BelegZ{QStringLiteral("BDEP_BelegZ")};
    report::Pipeline BDEP_BelegText{QStringLiteral("BDEP_BelegText")};
    report::Pipeline BDEP_BelegFirma{QStringLiteral("BDEP_BelegFirma")};
    report::Pipeline BDEP_Pfandkisten{QStringLiteral("BDEP_Pfandkisten")};
    report::Pipeline BDEP_Hauptartikel{QStringLiteral("BDEP_Hauptartikel")};

    // --- datasets ------------------------------------------------------------------
    kh::db::Query Qy_Firma;      // SELECT * FROM PARAMETER
    kh::db::Query Qy_B_Firma;    // company information (KHBASIS "FI"/"1"/"INFO")
    kh::db::Query Qy_BelegText;  // the code-list rows of the document's texts
    kh::db::MemTable MD_BelegText;
    kh::db::Table Tb_Pfandkisten;
    kh::db::Table Tb_Hauptartikel;

    // --- texts of the current document ----------------------------------------------
    QString Mitarbeiter, Versandart, Zahlungsbedingung, Zahlart, Tour, BelegUser;
    // The amount in words of the current document; "***" when there is none.
    QString BruttoZahlwort = QStringLiteral("***");

    // All fifteen pipelines.
    QList<report::Pipeline*> pipelines();
    // Puts every pipeline into a report's set.
    void addPipelines(report::PipelineSet& set);

    // BE_KENNZEICHEN + BE_BELEGART + "_" + BE_NUMMER ("VL_4711").
    QString GetArchivFileName(kh::db::DataSet& kopf);
    // Templates find only visible pipelines, and the designer offers only
    // those. Every window or run that prints through them shows them while it
    // does (ShownPipelines); they are hidden again when the last one is done,
    // so closing one window never hides them under another one's print.
    void ShowPipelines();
    void HidePipelines();
    bool PipelinesShown() const { return m_shownBy > 0; }
    // Marks the current document as printed: BE_AUSGEDRUCKT, BE_DRUCKDATUM
    // now and BE_DRUCKZAHL + 1 where the table has it. Errors: "DMR-(0) ".
    void SetBelegDruckdatum(kh::db::DataSet& kopf);
    // Takes the texts and the amount in words of the current document; opening
    // Qy_BelegText afterwards fills MD_BelegText. Errors: "DMR-(2) ".
    void SetBelegTexte(kh::db::DataSet& kopf);

    // Opens/closes the module's own print data (texts, company information,
    // deposit types, main articles).
    void OpenDruckDaten();
    void CloseDruckDaten();

private:
    void fillBelegText();
    void SetVisible(bool visible);

    ReportModuleServices m_services;
    int m_shownBy = 0;
    std::vector<std::unique_ptr<report::DataSetSource>> m_sources;
};

// Shows the module's pipelines for as long as it lives.
class ShownPipelines
{
public:
    explicit ShownPipelines(TDMREPORT& dm) : m_dm(dm) { m_dm.ShowPipelines(); }
    ~ShownPipelines() { m_dm.HidePipelines(); }
    ShownPipelines(const ShownPipelines&) = delete;
    ShownPipelines& operator=(const ShownPipelines&) = delete;

private:
    TDMREPORT& m_dm;
};

// The module of the running program (null until created).
extern TDMREPORT* DMREPORT;

} // namespace kh
