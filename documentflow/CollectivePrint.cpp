/*
 * Prints, previews and reprints collective and deposit invoices and opens their forms in the
 * designer. An entry such as "S-4711/200" goes through finde, which moves the module's tables to
 * customer and document; DruckeBeleg then prints the current rows, and markiere marks the same
 * header row. The customer query must be open before finde is called, which AlleDrucken and
 * Nachdrucken see to. Report pipelines are shared and only borrow their data sources, so each user
 * detaches them before the sources are destroyed.
 */
#include "documentflow/CollectivePrint.h"

#include "documentflow/DocumentPrintRun.h"
#include "documentflow/TDMREPORT.h"
#include "documentflow/TDMSAMMEL.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/report/DataSetSource.h"
#include "core/report/ReportError.h"
#include "masterdata/TDMBASIS.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <vector>

namespace kh {

CollectivePrint::CollectivePrint(TDMSAMMEL& sammel, TDMREPORT& report, TDMBASIS& basis,
                                 std::function<QString()> reportVerzeichnis)
    : m_sammel(sammel)
    , m_report(report)
    , m_basis(basis)
    , m_reportVerzeichnis(std::move(reportVerzeichnis))
{
    // The preview used until the window puts in its own viewer.
    vorschau = [](report::Report& r) {
        r.DeviceType = report::DeviceScreen;
        r.Print();
    };
}

QStringList CollectivePrint::FormulareLaden()
{
    m_basis.LadeDruckFormulare();
    m_formulare = {{QStringLiteral("FO_SRGE"), QStringLiteral("G: "), {}},
                   {QStringLiteral("FO_SRKO"), QStringLiteral("K: "), {}},
                   {QStringLiteral("FO_SRPF"), QStringLiteral("P: "), {}}};
    QStringList out;
    // Each form is loaded into a throwaway report just to learn whether it loads and which file it
    // comes from. DruckeBeleg loads the form again for the print itself.
    for (SammelFormular& f : m_formulare) {
        report::Report r;
        bool ok = false;
        try {
            ok = m_basis.LadeDruckReport(f.key, r, false, report::DevicePrinter, m_reportVerzeichnis());
        } catch (const std::exception&) {
            // A template that does not load counts as missing.
            ok = false;
        }
        if (ok)
            f.datei = QFileInfo(r.TemplateFile).fileName();
        // The prefix already ends in a blank, so a missing deposit form reads "P:  nicht vorhanden
        // !" with two.
        out << (ok ? f.prefix + f.datei : QStringLiteral("%1 nicht vorhanden !").arg(f.prefix));
    }
    return out;
}

bool CollectivePrint::FormularFehlt() const
{
    for (const SammelFormular& f : m_formulare)
        if (f.datei.isEmpty())
            return true;
    // Before FormulareLaden has run the list is empty and counts as missing, so Nachdrucken
    // refuses until then.
    return m_formulare.isEmpty();
}

bool CollectivePrint::DruckeBeleg(bool pfand, bool sammelDruck, bool drucker)
{
    return withTag(QStringLiteral("SR-(26) "), [&]() -> bool {
        kh::db::Table& kopf = pfand ? m_sammel.Tb_BelegPF : m_sammel.Tb_BelegRE;
        kh::db::Table& pos = pfand ? m_sammel.TB_BelegPosPF : m_sammel.Tb_BelegPosRE;
        // Owns the sources while the pipelines hold plain pointers to them; unique_ptr keeps those
        // addresses stable as the vector grows. It must stay declared before the guard ende:
        // locals are destroyed in reverse order, so the pipelines are detached while the sources
        // still exist.
        std::vector<std::unique_ptr<report::DataSetSource>> sources;
        const auto bind = [&](report::Pipeline& p, kh::db::DataSet& ds) {
            sources.push_back(std::make_unique<report::DataSetSource>(ds));
            p.setSource(sources.back().get());
            p.setRange(report::PipelineRange::AllRecords);
        };
        // The pipelines must not keep pointing at the sources of this print.
        struct Ende
        {
            TDMSAMMEL& s;
            TDMREPORT& rep;
            bool pfand;
            ~Ende()
            {
                // An exception leaving a destructor would end the program. Errors in closing are
                // therefore dropped here, and the pipelines are detached afterwards in either
                // case.
                try {
                    rep.CloseDruckDaten();
                    s.Qy_Firma.Close();
                } catch (const std::exception&) {
                }
                rep.BDEP_Beleg.setSource(nullptr);
                rep.BDEP_BelegPos.setSource(nullptr);
                rep.BDEP_Firma.setSource(nullptr);
                // Only a collective invoice binds this pipeline, so a deposit invoice leaves it
                // alone.
                if (!pfand)
                    rep.BDEP_BelegPosPF.setSource(nullptr);
            }
        } ende{m_sammel, m_report, pfand};

        // The deposit lines are copied with the filter off; PfandExtra switches it on only after
        // the copy. It then stays on after this method, and AlleDrucken and Nachdrucken switch it
        // off at their end.
        if (!pfand)
            m_sammel.SetPfandFilter(false);
        bind(m_report.BDEP_Beleg, kopf);
        bind(m_report.BDEP_BelegPos, pos);
        if (!pfand) {
            m_sammel.CopyBelegPosPFToMT();
            bind(m_report.BDEP_BelegPosPF, m_sammel.MT_belegPosPF);
        }
        // The deposit invoice reads the company the collective invoice bound;
        // binding the same query again keeps that without a stale source.
        bind(m_report.BDEP_Firma, m_sammel.Qy_Firma);
        m_report.SetBelegTexte(kopf);
        if (!pfand && PfandExtra)
            m_sammel.SetPfandFilter(true);
        // For a deposit invoice sammelDruck plays no part. Otherwise it chooses between the two
        // collective forms: true gives FO_SRGE, false FO_SRKO.
        const QString key = pfand        ? QStringLiteral("FO_SRPF")
                            : sammelDruck ? QStringLiteral("FO_SRGE")
                                          : QStringLiteral("FO_SRKO");
        report::Report r;
        m_report.addPipelines(r.Pipelines);
        r.MainPipeline = QStringLiteral("BDEP_Beleg");
        if (!m_basis.LadeDruckReport(key, r, false, drucker ? report::DevicePrinter : report::DeviceScreen,
                                     m_reportVerzeichnis()))
            return false;
        // bind set this pipeline to all records; narrowing it to the current one keeps the print
        // to the document that finde located.
        m_report.BDEP_Beleg.setRange(report::PipelineRange::CurrentRecord);
        m_report.OpenDruckDaten();
        if (!m_sammel.Qy_Firma.Active())
            m_sammel.Qy_Firma.Open();
        r.Copies = 1;
        r.DocumentName.clear();
        // A count below 1 still gives one print. With Kopien at 3 the document names are empty, "
        // 1.Kopie" and " 2.Kopie". Each copy is generated anew after its name is set, which is why
        // Copies stays at 1.
        for (int k = 1; k <= std::max(1, Kopien); ++k) {
            if (k > 1)
                r.DocumentName = QStringLiteral(" %1.Kopie").arg(k - 1);
            if (drucker) {
                DruckJob job;
                job.printer = Drucker;
                job.documentName = r.DocumentName;
                if (!printerAccess().print)
                    throw report::ReportError(QStringLiteral("kein Drucker verfügbar"));
                printerAccess().print(r.Generate(), job);
            } else {
                vorschau(r);
            }
        }
        return true;
    });
}

bool CollectivePrint::finde(const QString& eintrag, bool& pfand, bool& sammelDruck)
{
    // In "S-4711/200" the slash is at index 6, so mid(2, 4) gives document 4711 and the rest gives
    // customer 200. Without a slash the whole entry becomes kunde and is what the message shows.
    pfand = eintrag.startsWith(QStringLiteral("P-"));
    const qsizetype slash = eintrag.indexOf(u'/');
    const QString nummer = eintrag.mid(2, slash - 2);
    const QString kunde = eintrag.mid(slash + 1);
    if (slash < 0 || !m_sammel.Tb_Kunden.Locate(QStringLiteral("KD_NUMMER"), kunde.toLongLong())) {
        showInformation(QStringLiteral("Kundennummer %1 nicht gefunden").arg(kunde));
        return false;
    }
    // Reads the customer's own setting, which later decides the form. On success the customer and
    // header tables stay on the found rows, and the print and the mark rely on that.
    sammelDruck = m_sammel.Qy_Kunden
                      .Lookup(QStringLiteral("KD_NUMMER"), {kunde.toLongLong()}, QStringLiteral("KD_SAMMELREDRUCK"))
                      .toBool();
    kh::db::Table& kopf = pfand ? m_sammel.Tb_BelegPF : m_sammel.Tb_BelegRE;
    if (!kopf.Locate(QStringLiteral("BE_NUMMER"), nummer.toLongLong())) {
        showInformation(QStringLiteral("Belegnummer %1 nicht gefunden").arg(nummer));
        return false;
    }
    return true;
}

void CollectivePrint::markiere(bool pfand)
{
    kh::db::Table& kopf = pfand ? m_sammel.Tb_BelegPF : m_sammel.Tb_BelegRE;
    // The module's switch decides who sets the mark: its own SetDruckKZ or the markiereGedruckt
    // that the batch print also uses. Both get the header row the print has just used.
    if (m_sammel.setBelegDruckdatum)
        m_sammel.SetDruckKZ(kopf);
    else
        withTag(QStringLiteral("DASR-(1) "), [&] { markiereGedruckt(m_report, kopf); });
}

void CollectivePrint::AlleDrucken(const QStringList& belege)
{
    withTag(QStringLiteral("SR-(3) "), [&] { m_sammel.Qy_Kunden.Open(); });
    // Called on the normal way out and before the rethrow, so an error leaves neither the query
    // open nor the filter on.
    const auto ende = [&] {
        m_sammel.Qy_Kunden.Close();
        m_sammel.SetPfandFilter(false);
    };
    try {
        withTag(QStringLiteral("SR-(11) "), [&] {
            for (const QString& e : belege) {
                bool pfand = false, sammelDruck = false;
                // finde has already told the user, so the run just goes on to the next entry. An
                // exception instead ends the run, and documents marked before it are not unmarked
                // here.
                if (!finde(e, pfand, sammelDruck))
                    continue;
                if (DruckeBeleg(pfand, sammelDruck, true))
                    markiere(pfand);
            }
        });
    } catch (...) {
        ende();
        throw;
    }
    ende();
}

bool CollectivePrint::Nachdrucken(const QString& eintrag, bool drucker)
{
    if (FormularFehlt()) {
        showInformation(QStringLiteral("Korrigieren Sie die Formulareinstellungen !"));
        return false;
    }
    withTag(QStringLiteral("SR-(20) "), [&] { m_sammel.Qy_Kunden.Open(); });
    const auto ende = [&] {
        m_sammel.SetPfandFilter(false);
        m_sammel.Qy_Kunden.Close();
    };
    try {
        withTag(QStringLiteral("SR-(22) "), [&] {
            const QString nummer = eintrag.mid(2, eintrag.indexOf(u'/') - 2);
            // The returns in this lambda leave only the lambda. Declining the question or naming
            // an unknown document therefore still makes Nachdrucken answer true; false is kept for
            // missing forms.
            if (!askYesNo(QStringLiteral("Wollen Sie den Beleg %1 nochmal drucken !").arg(nummer)))
                return;
            bool pfand = false, sammelDruck = false;
            if (!finde(eintrag, pfand, sammelDruck))
                return;
            if (DruckeBeleg(pfand, sammelDruck, drucker))
                markiere(pfand);
        });
    } catch (...) {
        ende();
        throw;
    }
    ende();
    return true;
}

void CollectivePrint::Designer(int item, const DesignerAufruf& designer)
{
    static const char* const keys[] = {"FO_SRGE", "FO_SRKO", "FO_SRPF"};
    // The items follow the order of the list from FormulareLaden, so item 1 opens FO_SRKO. An
    // index outside 0 to 2 must stop here, before it is used on keys.
    if (item < 0 || item > 2) {
        showInformation(QStringLiteral("Formular auswählen !"));
        return;
    }
    // These sources live on the stack while the pipelines outlast the call, so each way out from
    // here on has to run ende first.
    report::DataSetSource kopf(m_sammel.Tb_BelegRE);
    report::DataSetSource pos(m_sammel.Tb_BelegPosRE);
    m_report.BDEP_Beleg.setSource(&kopf);
    m_report.BDEP_BelegPos.setSource(&pos);
    const auto ende = [&] {
        m_report.BDEP_Beleg.setSource(nullptr);
        m_report.BDEP_BelegPos.setSource(nullptr);
    };
    try {
        report::Report r;
        m_report.addPipelines(r.Pipelines);
        r.MainPipeline = QStringLiteral("BDEP_Beleg");
        bool geladen = false;
        try {
            geladen = m_basis.LadeDruckReport(QString::fromLatin1(keys[item]), r, false, report::DeviceScreen,
                                              m_reportVerzeichnis());
        } catch (const std::exception&) {
            geladen = false;
        }
        if (!geladen) {
            if (!askYesNo(QStringLiteral("Report nicht vorhanden - neu erstellen?"))) {
                ende();
                return;
            }
            // Drops whatever the failed load left behind, so that the designer starts on an empty
            // template without a file name.
            r.Clear();
            r.TemplateFile.clear();
        }
        if (designer)
            designer(r, m_reportVerzeichnis());
    } catch (...) {
        ende();
        throw;
    }
    ende();
}

} // namespace kh
