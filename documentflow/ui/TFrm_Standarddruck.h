#pragma once
// The document print dialog "Druckdialog": one sales, purchase or order
// document goes to the printer (marked as printed, sales delivery notes also
// into the PDF archive), the preview, a PDF or tab-separated text file in
// EXPORT, or an e-mail with the PDF. The templates are those of the
// document's kind in REPORTS, the preset the kind's print form.
//
// One instance serves the program; StandarddruckDialog shows it.

#include "core/report/Report.h"
#include "core/ui/TFrm_Drucken.h"

#include <QDate>
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace kh::db { class DataSet; }

namespace kh {

class ShownPipelines;
class TDMREPORT;
struct BelegDruckDaten;

// What the dialog takes from the program; the wiring fills the program's,
// tests their own.
struct StandarddruckServices
{
    std::function<QString()> reportVerzeichnis;
    std::function<QString()> exportVerzeichnis;
    std::function<QString()> archivVerzeichnis;
    std::function<QString()> vkOptionen; // PA_VK
    // Shows "Sie haben nicht genügend Rechte" itself when the right is missing.
    std::function<bool(int right)> checkRight;
    // Reads the print forms of the tenant afresh (each activation: another
    // window or user may have changed them, and the first print of a session
    // must not find the list empty).
    std::function<void()> ladeFormulare;
    // The template file of a print-form key ("" when none).
    std::function<QString(const QString& key)> formularDatei;
    // Loads the print form of a key into the report (device "Screen", no
    // print dialog); false when it cannot.
    std::function<bool(const QString& key, report::Report& report, const QString& reportDir)> ladeDruckReport;
    // The template designer, modal, on the report's template at path.
    std::function<void(report::Report& report, const QString& path, const QString& caption)> designer;
    // Opens a written PDF with the desktop's viewer; false when none took it.
    std::function<bool(const QString& file)> pdfOeffnen;
    // Writes the archive PDF of a document; returns its path.
    std::function<QString(const QString& name, const report::ReportDocument& doc)> archivieren;
    std::function<QDate()> heute;
};
StandarddruckServices& standarddruckServices();

// The mail of a document written to pdfFile.
ReportMail belegMail(const QString& pdfFile, const QString& exportDirectory, const QString& recipient,
                     const QString& nummer, const QDate& today);

// Where "In PDF-File" put the file, for a desktop without a PDF viewer.
QString pdfAblageHinweis(const QString& file);

class TFrm_Standarddruck : public QDialog
{
    Q_OBJECT
public:
    TFrm_Standarddruck(TDMREPORT& dm, StandarddruckServices services, QWidget* parent = nullptr);
    ~TFrm_Standarddruck() override;

    QLabel* Label1 = nullptr;
    QComboBox* CB_Drucker = nullptr;
    QListWidget* LB_Formulare = nullptr;
    QLabel* ReportLabel = nullptr;
    QLabel* DruckerLabel = nullptr;
    QComboBox* Cb_PageMode = nullptr;
    QLabel* ST3 = nullptr;
    QCheckBox* CB_Pfand = nullptr;
    QSpinBox* SE_Kopien = nullptr;
    QGroupBox* PN_KOPIE = nullptr;
    QCheckBox* CB_KOPIE = nullptr;
    QListWidget* LB_BIN = nullptr;
    QPushButton* BB_Start = nullptr;
    QPushButton* BB_Bildschirm = nullptr;
    QPushButton* BB_PDF = nullptr;
    QPushButton* BB_Text = nullptr;
    QPushButton* SB_MAIL = nullptr;
    QPushButton* BB_Designer = nullptr;
    QPushButton* SB_Config = nullptr;
    QPushButton* BB_Abbruch = nullptr;

    report::Report ppReport1;

    // The document (set before showing).
    QString Richtung;
    QString Belegart;
    QString Nummer = QStringLiteral("0");
    // Derived on activation.
    QString ReportPfad;
    QString ReportMaske;
    QString Empfaenger;
    int KopieNummer = 0;
    QString ArchivName;
    QString AusgabeName;

    // The document and its datasets for this print request.
    void setBeleg(const QString& richtung, const QString& art, const QString& nummer);

    // Handlers (the window's events call them; tests call them directly).
    void FormActivate();
    void FormClose();
    void LB_FormulareClick();
    void DruckerDaten();
    void BB_StartClick();
    void BB_BildschirmClick();
    void BB_PDFClick();
    void BB_TextClick();
    void SB_MAILClick();
    void BB_DesignerClick();
    void SB_ConfigClick();
    void CB_PfandClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FillFormulare();
    void LoadTemplate();
    void bind(const BelegDruckDaten& daten, bool verkauf);
    void unbindAll();
    // The header table of the document's module, nullptr when absent.
    kh::db::DataSet* kopfTabelle() const;
    QString currentPrinter() const;
    // Writes the PDF; opening it is the caller's.
    void printToFile(const QString& file);

    TDMREPORT& m_dm;
    StandarddruckServices m_services;
    bool m_pfandGefiltert = false;
    bool m_closed = true;
    // The pipelines are shown from activation to close.
    std::unique_ptr<ShownPipelines> m_shown;
};

// The program's dialog; created on first use when no document form made one.
TFrm_Standarddruck* standarddruckInstanz();
// Frees the program's dialog (a document form that owned it closes).
void freeStandarddruck();

// Shows the print dialog for the document the header dataset stands on.
void StandarddruckDialog(kh::db::DataSet& kopf);

} // namespace kh
