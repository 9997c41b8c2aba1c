/*
 * Runs a batch over marked documents, to the printer or into PDF files. For each mark both runs
 * move the shared header table TB_Beleg to its row, ask the progress callback whether to stop,
 * prepare lines and texts, and let the window lay out the document. The layout works on the
 * current row, so these steps must keep their order. Printing also holds the header in edit until
 * the printed mark is set; the PDF run does neither.
 */
#include "documentflow/Belegdruck.h"

#include "documentflow/DocumentPrintRun.h"
#include "documentflow/PdfArchive.h"
#include "documentflow/TDMREPORT.h"

#include "documents/TDMBELEG.h"

#include "core/app/ErrorTags.h"
#include "core/db/DataSet.h"
#include "core/db/DbError.h"

namespace kh {

const QList<BelegdruckArt>& belegdruckArten()
{
    static const QList<BelegdruckArt> arten{
        {QStringLiteral("EK_BESTELLUNG"), QStringLiteral("E"), QStringLiteral("B"), QStringLiteral("EKB*.rtm")},
        {QStringLiteral("EK_LIEFERSCHEIN"), QStringLiteral("E"), QStringLiteral("L"), QStringLiteral("EKL*.rtm")},
        {QStringLiteral("EK_RECHNUNG"), QStringLiteral("E"), QStringLiteral("R"), QStringLiteral("EKR*.rtm")},
        {QStringLiteral("EK_GUTSCHRIFT"), QStringLiteral("E"), QStringLiteral("G"), QStringLiteral("EKG*.rtm")},
        {QStringLiteral("EK_REKLAMATION"), QStringLiteral("E"), QStringLiteral("K"), QStringLiteral("EKK*.rtm")},
        {QStringLiteral("VK_AUFTRAG"), QStringLiteral("V"), QStringLiteral("F"), QStringLiteral("VKA*.rtm")},
        {QStringLiteral("VK_LIEFERSCHEIN"), QStringLiteral("V"), QStringLiteral("L"), QStringLiteral("VKL*.rtm")},
        {QStringLiteral("VK_RECHNUNG"), QStringLiteral("V"), QStringLiteral("R"), QStringLiteral("VKR*.rtm")},
        {QStringLiteral("VK_GUTSCHRIFT"), QStringLiteral("V"), QStringLiteral("G"), QStringLiteral("VKG*.rtm")},
        {QStringLiteral("VK_ANGEBOTE"), QStringLiteral("V"), QStringLiteral("N"), QStringLiteral("VKN*.rtm")},
        {QStringLiteral("VK_REKLAMATION"), QStringLiteral("V"), QStringLiteral("K"), QStringLiteral("VKK*.rtm")},
    };
    return arten;
}

bool BelegSuchen(kh::db::DataSet& belege, const QString& field, const QString& answer,
                 const std::function<bool()>& weiter, bool* keinDatum)
{
    const bool datum = field.compare(QLatin1String("BE_DATUM"), Qt::CaseInsensitive) == 0
        || field.compare(QLatin1String("BE_LIEFDAT"), Qt::CaseInsensitive) == 0;
    QDate gesucht;
    if (datum) {
        // The day-first form is tried before the ISO form: "5.3.2024" is read by the first,
        // "2024-03-05" is refused by it and read by the second.
        for (const char* format : {"d.M.yyyy", "yyyy-MM-dd"})
            if (!gesucht.isValid())
                gesucht = QDate::fromString(answer.trimmed(), QLatin1String(format));
        // Written for date fields only; with a text field the caller's flag keeps the value it
        // had.
        if (keinDatum)
            *keinDatum = !gesucht.isValid();
        if (!gesucht.isValid())
            return false;
    }
    for (belege.First(); !belege.Eof(); belege.Next()) {
        const kh::db::Field& f = belege.FieldByName(field);
        const bool treffer = datum ? f.asDate() == gesucht
                                   : f.asString().trimmed().compare(answer.trimmed(), Qt::CaseInsensitive) == 0;
        // A match ends the search when there is no weiter or when it answers false. When it
        // answers true the walk goes on, and if no further match is accepted the data set is left
        // at its end, not on the row where the search began.
        if (treffer && !(weiter && weiter()))
            return true;
    }
    return false;
}

QString belegInBearbeitung(qint64 nummer)
{
    return QStringLiteral("Beleg %1 gerade in Bearbeitung !").arg(nummer);
}

Belegdruck::Belegdruck(TDMBELEG& belege, TDMREPORT& report, BelegdruckDienste dienste)
    : m_belege(belege)
    , m_report(report)
    , m_dienste(std::move(dienste))
{
}

void Belegdruck::Vorbereiten(bool pfandExtra)
{
    // The deposit lines are copied with the filter off, and only then is the filter set as this
    // run wants it. Without the first call the setting left by the previous document would still
    // be in force during the copy.
    m_belege.SetPosFilter(false);
    if (m_belege.TB_BELEGPOS.Active())
        m_belege.CopyBelegPosPFToMT();
    m_belege.SetPosFilter(pfandExtra);
    m_report.SetBelegTexte(m_belege.TB_Beleg);
}

bool Belegdruck::gehe(qint64 lfdnr)
{
    return m_belege.TB_Beleg.Locate(QStringLiteral("BE_LFDNR"), lfdnr);
}

qint64 Belegdruck::nummer()
{
    return m_belege.TB_Beleg.FieldByName(QStringLiteral("BE_NUMMER")).asInteger();
}

BelegdruckErgebnis Belegdruck::Drucken(const QList<BelegMarke>& markiert, const QList<DruckJob>& jobs, bool pfandExtra,
                                       bool mitDruckdialog)
{
    BelegdruckErgebnis ergebnis;
    kh::db::DataSet& kopf = m_belege.TB_Beleg;
    int position = 0;
    for (const BelegMarke& marke : markiert) {
        if (!gehe(marke.lfdnr)) {
            // The document left the list (deleted or changed by someone else).
            m_dienste.meldung(belegInBearbeitung(marke.nummer));
            ergebnis.uebersprungen << marke.nummer;
            continue;
        }
        const qint64 nr = nummer();
        // Asked before the header is taken into edit, so a stop leaves this document untouched and
        // in neither result list. The count is 0 at the first call; marks whose row was not found
        // do not raise it, locked documents do.
        if (m_dienste.schritt && m_dienste.schritt(position, QString::number(nr))) {
            ergebnis.abgebrochen = true;
            break;
        }
        ++position;
        try {
            // Held from before the first copy: nobody changes the document
            // while its copies go out, and a second batch run skips it.
            kopf.Edit();
        } catch (const kh::db::DbError& e) {
            // Only a lock skips the document. Any other database error ends the whole run and
            // reaches the caller.
            if (!e.isLockError())
                throw;
            m_dienste.meldung(belegInBearbeitung(nr));
            ergebnis.uebersprungen << nr;
            continue;
        }
        try {
            Vorbereiten(pfandExtra);
            const report::ReportDocument doc = m_dienste.erzeugen();
            // This throw lands in the handler below, so without a printer each document is
            // reported and skipped and its edit is undone.
            if (!printerAccess().print)
                throw TaggedError(QStringLiteral("kein Drucker verfügbar"));
            QList<DruckJob> dokumentJobs = jobs;
            if (mitDruckdialog && printerAccess().printDialog && !dokumentJobs.isEmpty()) {
                // The dialog works on a copy of the first job. Only the printer is carried over to
                // the jobs, which keep their other settings.
                DruckJob gewaehlt = dokumentJobs.first();
                if (!printerAccess().printDialog(gewaehlt)) {
                    // Not printed, so not marked either.
                    kopf.Cancel();
                    ergebnis.uebersprungen << nr;
                    continue;
                }
                for (DruckJob& job : dokumentJobs)
                    job.printer = gewaehlt.printer;
            }
            for (const DruckJob& job : dokumentJobs)
                printerAccess().print(doc, job);
            // Comes after the last job, so an error in any copy leaves the document unmarked, even
            // when earlier copies have already gone to the printer.
            markiereGedruckt(m_report, kopf);
            ergebnis.gedruckt << nr;
        } catch (const std::exception& e) {
            // The error may arrive after the edit has ended, so Cancel runs only while it is still
            // open. The run then goes on with the next document.
            if (kopf.isEditing())
                kopf.Cancel();
            m_dienste.meldung(QStringLiteral("Beleg %1 - Druckerfehler").arg(nr) + QLatin1Char('\n')
                              + QString::fromUtf8(e.what()));
            ergebnis.uebersprungen << nr;
        }
    }
    return ergebnis;
}

BelegdruckErgebnis Belegdruck::PdfExport(const QList<BelegMarke>& markiert, const QString& archivVerzeichnis, bool pfandExtra)
{
    BelegdruckErgebnis ergebnis;
    int position = 0;
    for (const BelegMarke& marke : markiert) {
        if (!gehe(marke.lfdnr)) {
            m_dienste.meldung(belegInBearbeitung(marke.nummer));
            ergebnis.uebersprungen << marke.nummer;
            continue;
        }
        const qint64 nr = nummer();
        if (m_dienste.schritt && m_dienste.schritt(position, QString::number(nr))) {
            ergebnis.abgebrochen = true;
            break;
        }
        ++position;
        // Nothing in this loop catches the tagged error, so unlike in Drucken one failing document
        // ends the run.
        withTag(QStringLiteral("BD-(6) "), [&] {
            Vorbereiten(pfandExtra);
            const QString name = m_report.GetArchivFileName(m_belege.TB_Beleg);
            // The return leaves only the lambda: a document without an archive name is not written
            // and appears in neither list, and the run goes on.
            if (name.isEmpty())
                return;
            archiveReportPdf(archivVerzeichnis, name, m_dienste.erzeugen());
            ergebnis.gedruckt << nr;
        });
    }
    return ergebnis;
}

} // namespace kh
