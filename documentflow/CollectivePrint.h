#pragma once
// Printing the collective and deposit invoices of the sales collective run:
// the three print forms, one document printed or previewed in its copies,
// every document of a run, a reprint. One print path: the report module's
// pipelines and texts, the program's printer access, and the printed mark
// set once per document after its jobs were accepted.

#include "documentflow/PrinterAccess.h"

#include "core/report/Report.h"

#include <QList>

#include <QString>
#include <QStringList>

#include <functional>

namespace kh {

class TDMBASIS;
class TDMREPORT;
class TDMSAMMEL;

// The print forms of the collective invoices, in list order.
struct SammelFormular
{
    QString key;      // "FO_SRGE", "FO_SRKO", "FO_SRPF"
    QString prefix;   // "G: ", "K: ", "P: "
    QString datei;    // the template's file name, empty when missing
};

class CollectivePrint
{
public:
    CollectivePrint(TDMSAMMEL& sammel, TDMREPORT& report, TDMBASIS& basis, std::function<QString()> reportVerzeichnis);

    // Shows a report on screen; the window puts in the program's viewer.
    std::function<void(report::Report&)> vorschau;

    // Loads the three forms; answers the list entries ("G: VKGesamtdruck.rtm",
    // "P:  nicht vorhanden !").
    QStringList FormulareLaden();
    bool FormularFehlt() const;
    const QList<SammelFormular>& Formulare() const { return m_formulare; }

    // The print options of the window.
    QString Drucker;     // empty: the default printer
    int Kopien = 1;
    bool PfandExtra = false;

    // Prints (or previews) the current collective invoice (pfand false) or
    // deposit invoice of the module in its copies; false when its form did
    // not load and nothing was produced. Errors "SR-(26) ".
    bool DruckeBeleg(bool pfand, bool sammelDruck, bool drucker);
    // Prints every entry of a run ("S-<nr>/<kd>", "P-<nr>/<kd>") and marks
    // each document once, after all its copies were accepted. Errors "SR-(11) ".
    void AlleDrucken(const QStringList& belege);
    // A reprint of one entry after the question; false when a form is
    // missing ("Korrigieren Sie die Formulareinstellungen !"). Errors "SR-(22) ".
    bool Nachdrucken(const QString& eintrag, bool drucker);

    // The designer on form item 0, 1, 2 (FO_SRGE, FO_SRKO, FO_SRPF) with the
    // collective invoice bound to the pipelines; a form that does not load
    // starts an empty template when the user agrees. "Formular auswählen !"
    // without a form.
    using DesignerAufruf = std::function<void(report::Report& report, const QString& path)>;
    void Designer(int item, const DesignerAufruf& designer);

private:
    // Finds customer and document of an entry; false (with the message) when not found.
    bool finde(const QString& eintrag, bool& pfand, bool& sammelDruck);
    void markiere(bool pfand);

    TDMSAMMEL& m_sammel;
    TDMREPORT& m_report;
    TDMBASIS& m_basis;
    std::function<QString()> m_reportVerzeichnis;
    QList<SammelFormular> m_formulare;
};

} // namespace kh
