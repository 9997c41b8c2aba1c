#pragma once
// The list print dialog "Drucken": the templates matching a mask, and the
// outputs screen, printer, text file, PDF file and e-mail; templates can be
// created, renamed, deleted and edited from here. ZeigeDruckDialog opens it.

#include "core/report/DataPipeline.h"
#include "core/ui/TFrm_Standard.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace kh {

class TDMGLOBAL;

// What the mail composer gets from the "E-Mail" button. The composer of the
// program registers itself in mailComposer(); until then "E-Mail" says that
// no mail composer is available.
struct ReportMail
{
    QString subject;
    QString attachmentDirectory;
    QString attachmentMask;
    QStringList recipients;
    QStringList body;
    QStringList attachments;
};
std::function<void(const ReportMail&)>& mailComposer();
// The mail of a list written to pdfFile on the given day.
ReportMail listMail(const QString& pdfFile, const QString& exportDirectory, const QDate& today);

class TFrm_Drucken : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_Drucken(TDMGLOBAL& dm, report::DataSource* data, const QString& mask, const QString& caption,
                 QWidget* parent = nullptr);

    // The second dataset: the templates' "BDEPWerte" while the dialog is open
    // (null: the value row of the report globals).
    report::DataSource* Werte = nullptr;

    QLabel* ST_Maske = nullptr;
    QListWidget* LB_Formulare = nullptr;
    QComboBox* CB_Drucker = nullptr;
    QSpinBox* SE_Kopien = nullptr;
    QPushButton* BB_Bildschirm = nullptr;
    QPushButton* BB_Drucker = nullptr;
    QPushButton* BB_Designer = nullptr;
    QPushButton* BB_NeuerReport = nullptr;
    QPushButton* BB_Textdatei = nullptr;
    QPushButton* BB_PDF = nullptr;
    QPushButton* BB_EMail = nullptr;
    QPushButton* BB_Druckereinstellungen = nullptr;

    QString Maske;
    QString Ausgenommen;  // templates matching Maske that this list does not offer
    QString Verzeichnis;  // the template directory, with a trailing "/"
    QString AusgabeName;  // export directory + "LISTE_"

    // Dialog services; tests put in their own. ask: icon 1 an error, 2 a
    // question, others a notice; buttons and answer as with ShowMyMessage.
    std::function<std::int16_t(const QString& text, std::uint8_t icon, std::uint8_t buttons)> ask;
    std::function<QString(const QString& title, const QString& prompt, const QString& preset)> askText;
    std::function<QString(const QString& directory, const QString& preset)> askPdfFile;
    std::function<QStringList()> installedPrinters;
    // The template editor, shown modally with the module's current template path.
    std::function<void(TDMGLOBAL& dm, const QString& caption)> designer;

    void FormActivate() override;
    void FormClose() override;
    void FillTemplates();

    void BB_BildschirmClick();
    void BB_DruckerClick();
    void BB_TextdateiClick();
    void BB_PDFClick();
    void BB_EMailClick();
    void BB_DesignerClick();
    void BB_NeuerReportClick();
    void UmbenennenClick();
    void LoeschenClick();
    void BB_DruckereinstellungenClick();

private:
    // The common first steps of the output buttons; false: stop.
    bool prepareOutput(int right);
    void showDesigner();

    TDMGLOBAL& m_dm;
    report::DataSource* m_data;
    bool m_prepared = false;
};

// Shows the list print dialog for a dataset and a template mask, modally.
// Values: a second dataset, the templates' "BDEPWerte" while the dialog is
// open (null: the value row of the report globals). Errors: "SDR-(0) " + message.
void ZeigeDruckDialog(report::DataSource* data, report::DataSource* values, const QString& mask, const QString& caption);
// The same without the templates that match exceptMask.
void ZeigeDruckDialog(report::DataSource* data, report::DataSource* values, const QString& mask, const QString& caption,
                      const QString& exceptMask);

} // namespace kh
