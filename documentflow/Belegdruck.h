#pragma once
// Printing documents again in batches: the document kinds the batch window
// offers, and the two runs over the marked documents of the document list
// module. A run prints (or writes as PDF) one marked document after the
// other; a document another user holds in edit is reported and skipped, a
// cancel request stops the run after the current document.

#include "documentflow/PrinterAccess.h"

#include "core/report/ReportDocument.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kh::db { class DataSet; }

namespace kh {

class TDMBELEG;
class TDMREPORT;

// One entry of "Belegarten".
struct BelegdruckArt
{
    QString eintrag;   // "EK_BESTELLUNG"
    QString richtung;  // "E" or "V"
    QString belegArt;  // type letter
    QString maske;     // "EKB*.rtm"
};
// The eleven kinds in the order of the combo box.
const QList<BelegdruckArt>& belegdruckArten();
// "Pfand extra" may be used from the purchase complaint on.
inline bool pfandExtraMoeglich(int artIndex) { return artIndex >= 4; }

// What a run needs from its window.
struct BelegdruckDienste
{
    // Lays out the current document of TB_Beleg with the chosen template
    // (the per-document preparation has run). Throws when it cannot.
    std::function<report::ReportDocument()> erzeugen;
    // A notice to the user.
    std::function<void(const QString& text)> meldung;
    // Progress: the running count and the document number; true when the
    // user asked to stop.
    std::function<bool(int position, const QString& nummer)> schritt;
};

// A marked document: its row (BE_LFDNR) and its number as it was marked.
struct BelegMarke
{
    qint64 lfdnr = 0;
    qint64 nummer = 0;
};

struct BelegdruckErgebnis
{
    QList<qint64> gedruckt;       // BE_NUMMER of the documents done
    QList<qint64> uebersprungen;  // BE_NUMMER of the documents skipped
    bool abgebrochen = false;
};

class Belegdruck
{
public:
    Belegdruck(TDMBELEG& belege, TDMREPORT& report, BelegdruckDienste dienste);

    // Per document, before each print: the deposit-line copy, the line filter
    // by "Pfand extra", the document texts.
    void Vorbereiten(bool pfandExtra);

    // Prints each marked document (in marking order) with the jobs
    // given; each header is held in edit from before its first copy until it
    // is marked printed once after the last. pfandExtra: the line filter.
    // mitDruckdialog: the print dialog comes up before each document; the
    // printer chosen there takes all its copies, and a document whose dialog
    // was cancelled is skipped unmarked.
    BelegdruckErgebnis Drucken(const QList<BelegMarke>& markiert, const QList<DruckJob>& jobs, bool pfandExtra,
                               bool mitDruckdialog = false);

    // Writes each marked document as archiveDir/<GetArchivFileName>.pdf; marks
    // nothing. A write failure ends the run with "BD-(6) " + message.
    BelegdruckErgebnis PdfExport(const QList<BelegMarke>& markiert, const QString& archivVerzeichnis, bool pfandExtra);

private:
    // Moves to the marked document; false when it is not in the list.
    bool gehe(qint64 lfdnr);
    qint64 nummer();

    TDMBELEG& m_belege;
    TDMREPORT& m_report;
    BelegdruckDienste m_dienste;
};

// The search of F3 in the document list: walks the documents from the first
// and stops at each whose field equals the answer (text without regard to
// case; a date field compares dates), asking weiter whether to go on. True
// when it stands on a match. For a date field an answer that is no date
// finds nothing and *keinDatum is set.
bool BelegSuchen(kh::db::DataSet& belege, const QString& field, const QString& answer,
                 const std::function<bool()>& weiter, bool* keinDatum = nullptr);

// The notice of a document another user is editing.
QString belegInBearbeitung(qint64 nummer);

} // namespace kh
