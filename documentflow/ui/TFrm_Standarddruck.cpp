/*
 * Prints a single document, to a printer, the screen, a PDF or text file or as a mail, from one
 * dialog that is kept and reused. StandarddruckDialog passes on the document's direction, kind and
 * number with setBeleg and then runs the dialog; showing it triggers FormActivate, which fetches
 * the data from the registered sources, binds it to the pipelines of TDMREPORT and loads the form.
 * The output buttons reload the chosen template before they work. The pipelines belong to the
 * shared report module, so FormClose has to undo the bindings, the record range and the deposit
 * filter before the dialog returns.
 */
#include "documentflow/ui/TFrm_Standarddruck.h"

#include "documentflow/DocumentPrintContent.h"
#include "documentflow/DocumentPrintKinds.h"
#include "documentflow/DocumentPrintRun.h"
#include "documentflow/DocumentPrintSources.h"
#include "documentflow/PdfArchive.h"
#include "documentflow/PrinterAccess.h"
#include "documentflow/TDMREPORT.h"

#include "core/app/ErrorTags.h"
#include "core/app/ParameterValues.h"
#include "core/app/Prompts.h"
#include "core/base/DwFiles.h"
#include "core/db/DataSet.h"
#include "core/report/DataSetSource.h"
#include "core/report/ReportError.h"
#include "core/report/ReportFileOutput.h"
#include "core/report/TemplateStore.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kh {

namespace {

// Numbers of the user rights passed to checkRight; PDF and text output share one of them.
constexpr int RightFileOutput = 18;
constexpr int RightMail = 19;
constexpr int RightDesigner = 20;
// Stands at index 0 of the printer box. currentPrinter turns it into an empty name, so this text
// is not taken for a real printer.
const QString StandardDrucker = QStringLiteral("<Standarddrucker>");

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// An open data set is left untouched, which keeps its cursor on the record to be printed.
void openIfClosed(kh::db::DataSet* ds)
{
    if (ds && !ds->Active())
        ds->Open();
}

} // namespace

// Handed out by reference so that the program can fill in its callbacks. The dialog takes a copy
// when it is built, so they have to be set before the first call of standarddruckInstanz; later
// changes do not reach an existing dialog.
StandarddruckServices& standarddruckServices()
{
    static StandarddruckServices services;
    return services;
}

// Takes the list mail as a base and replaces its body. A blank recipient, such as one of spaces
// only, leaves the recipients of listMail in place. The number is put into the sentence as it
// stands: "4711" gives "Im Anhang senden wir Ihnen 4711".
ReportMail belegMail(const QString& pdfFile, const QString& exportDirectory, const QString& recipient,
                     const QString& nummer, const QDate& today)
{
    // The mail of a list, addressed and naming the document.
    ReportMail mail = listMail(pdfFile, exportDirectory, today);
    if (!recipient.trimmed().isEmpty())
        mail.recipients = {recipient.trimmed()};
    mail.body = {QStringLiteral("Sehr geehrte Damen und Herren"), QStringLiteral("Im Anhang senden wir Ihnen ") + nummer,
                 QString(), QStringLiteral("Mit freundlichen Grüßen")};
    return mail;
}

QString pdfAblageHinweis(const QString& file)
{
    return QStringLiteral("Die PDF-Datei wurde gespeichert unter:\n") + QDir::toNativeSeparators(file);
}

// Builds the widgets and makes the pipelines known to the report once; the data of a particular
// document comes later, in FormActivate, because the same dialog serves many documents.
TFrm_Standarddruck::TFrm_Standarddruck(TDMREPORT& dm, StandarddruckServices services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_dm(dm)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("TFrm_Standarddruck"));
    setWindowTitle(QStringLiteral("Druckdialog"));
    setModal(true);

    auto* grid = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("Drucker"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    grid->addWidget(Label1, 0, 0);
    CB_Drucker = new QComboBox(this);
    CB_Drucker->setObjectName(QStringLiteral("CB_Drucker"));
    grid->addWidget(CB_Drucker, 1, 0);
    DruckerLabel = new QLabel(this);
    DruckerLabel->setObjectName(QStringLiteral("DruckerLabel"));
    grid->addWidget(DruckerLabel, 2, 0);
    Cb_PageMode = new QComboBox(this);
    Cb_PageMode->setObjectName(QStringLiteral("Cb_PageMode"));
    grid->addWidget(Cb_PageMode, 3, 0);
    ST3 = new QLabel(this);
    ST3->setObjectName(QStringLiteral("ST3"));
    grid->addWidget(ST3, 4, 0);
    LB_Formulare = new QListWidget(this);
    LB_Formulare->setObjectName(QStringLiteral("LB_Formulare"));
    grid->addWidget(LB_Formulare, 5, 0);
    ReportLabel = new QLabel(this);
    ReportLabel->setObjectName(QStringLiteral("ReportLabel"));
    grid->addWidget(ReportLabel, 6, 0);
    CB_Pfand = new QCheckBox(QStringLiteral("Pfand extra ausweisen"), this);
    CB_Pfand->setObjectName(QStringLiteral("CB_Pfand"));
    grid->addWidget(CB_Pfand, 7, 0);
    auto* kopien = new QHBoxLayout;
    kopien->addWidget(new QLabel(QStringLiteral("Kopien"), this));
    SE_Kopien = new QSpinBox(this);
    SE_Kopien->setObjectName(QStringLiteral("SE_Kopien"));
    SE_Kopien->setRange(1, 100);
    SE_Kopien->setValue(1);
    kopien->addWidget(SE_Kopien);
    grid->addLayout(kopien, 8, 0);
    PN_KOPIE = new QGroupBox(this);
    PN_KOPIE->setObjectName(QStringLiteral("PN_KOPIE"));
    auto* kopieLayout = new QVBoxLayout(PN_KOPIE);
    CB_KOPIE = new QCheckBox(QStringLiteral("Kopieausgabe auf "), PN_KOPIE);
    CB_KOPIE->setObjectName(QStringLiteral("CB_KOPIE"));
    LB_BIN = new QListWidget(PN_KOPIE);
    LB_BIN->setObjectName(QStringLiteral("LB_BIN"));
    kopieLayout->addWidget(CB_KOPIE);
    kopieLayout->addWidget(LB_BIN);
    PN_KOPIE->setEnabled(false);
    grid->addWidget(PN_KOPIE, 9, 0);

    auto* buttons = new QVBoxLayout;
    BB_Start = button(this, "BB_Start", QStringLiteral("&Drucker"));
    BB_Bildschirm = button(this, "BB_Bildschirm", QStringLiteral("&Bildschirm"));
    BB_PDF = button(this, "BB_PDF", QStringLiteral("&In PDF-File"));
    BB_Text = button(this, "BB_Text", QStringLiteral("&In Textdatei"));
    SB_MAIL = button(this, "SB_MAIL", QStringLiteral("&E-Mail"));
    BB_Designer = button(this, "BB_Designer", QStringLiteral("&Designer"));
    SB_Config = button(this, "SB_Config", QStringLiteral("&Einstellungen"));
    BB_Abbruch = button(this, "BB_Abbruch", QStringLiteral("&Abbruch"));
    // Push buttons in a QDialog are auto-default otherwise, and Enter in the copies field could
    // then set off a print.
    for (QPushButton* b : {BB_Start, BB_Bildschirm, BB_PDF, BB_Text, SB_MAIL, BB_Designer, SB_Config, BB_Abbruch}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 1, 10, 1);

    connect(LB_Formulare, &QListWidget::itemClicked, this, [this] { LB_FormulareClick(); });
    // activated fires for a choice by the user only. FormActivate can thus fill and set the box
    // without querying the printer each time, and calls DruckerDaten itself when the box is ready.
    connect(CB_Drucker, &QComboBox::activated, this, [this] { DruckerDaten(); });
    // The copy panel makes sense from two copies on: 1 disables it, 2 enables it, also when
    // FormActivate sets the value.
    connect(SE_Kopien, &QSpinBox::valueChanged, this, [this](int n) { PN_KOPIE->setEnabled(n > 1); });
    // clicked, unlike toggled, stays silent when FormActivate sets the box by code; the filter may
    // be applied only after the data is bound.
    connect(CB_Pfand, &QCheckBox::clicked, this, [this] { CB_PfandClick(); });
    connect(BB_Start, &QPushButton::clicked, this, [this] { BB_StartClick(); });
    connect(BB_Bildschirm, &QPushButton::clicked, this, [this] { BB_BildschirmClick(); });
    connect(BB_PDF, &QPushButton::clicked, this, [this] { BB_PDFClick(); });
    connect(BB_Text, &QPushButton::clicked, this, [this] { BB_TextClick(); });
    connect(SB_MAIL, &QPushButton::clicked, this, [this] { SB_MAILClick(); });
    connect(BB_Designer, &QPushButton::clicked, this, [this] { BB_DesignerClick(); });
    connect(SB_Config, &QPushButton::clicked, this, [this] { SB_ConfigClick(); });
    connect(BB_Abbruch, &QPushButton::clicked, this, &QDialog::reject);

    runTagged(QStringLiteral("SDD-(0) "), [this] {
        // The report as the documents print: A4, no print or cancel dialog.
        ppReport1.DeviceType = report::DevicePrinter;
        m_dm.addPipelines(ppReport1.Pipelines);
    });
}

// Covers a dialog that is deleted while open, for example through freeStandarddruck at the end of
// the program. It works on m_dm, so the report module has to outlive the dialog.
TFrm_Standarddruck::~TFrm_Standarddruck()
{
    runTagged(QStringLiteral("SDD-(3) "), [this] {
        if (!m_closed)
            FormClose();
    });
}

// Has to be called before the dialog is shown, since FormActivate reads these three values. Only
// the first letter counts, in upper case: "verkauf" becomes "V". An empty number becomes "0".
void TFrm_Standarddruck::setBeleg(const QString& richtung, const QString& art, const QString& nummer)
{
    Richtung = richtung.left(1).toUpper();
    Belegart = art.left(1).toUpper();
    Nummer = nummer.isEmpty() ? QStringLiteral("0") : nummer;
}

// Finds the header to be marked as printed. Orders use their own source if one is registered, else
// that of the sales documents, the same fallback FormActivate uses for the texts. The caller must
// expect null.
kh::db::DataSet* TFrm_Standarddruck::kopfTabelle() const
{
    switch (documentPrintContent(Richtung, Belegart).source) {
    case PrintSource::Order: return druckKopf(auftragDruckQuelle() ? auftragDruckQuelle() : verkaufDruckQuelle());
    case PrintSource::Sales: return druckKopf(verkaufDruckQuelle());
    case PrintSource::Purchase: return druckKopf(einkaufDruckQuelle());
    case PrintSource::None: break;
    }
    return nullptr;
}

// Index 0 (the standard printer) and -1 (nothing chosen) both give an empty name.
QString TFrm_Standarddruck::currentPrinter() const
{
    return CB_Drucker->currentIndex() > 0 ? CB_Drucker->currentText() : QString();
}

// Runs for each showing, so a reused dialog is set up afresh for the document last passed to
// setBeleg.
void TFrm_Standarddruck::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FixScreenSolution(this);
    FormActivate();
}

// Cancel, Escape and the close button of the window all end here. The shared data is released
// before QDialog::done, so the caller finds it free when exec returns.
void TFrm_Standarddruck::done(int result)
{
    FormClose();
    QDialog::done(result);
}

// The preset file is asked for only if this kind of document has a form key and the service
// exists. Refilling the list drops its selection, so both callers choose a row again afterwards.
void TFrm_Standarddruck::FillFormulare()
{
    const BelegDruckArt kind = belegDruckArt(Richtung, Belegart);
    ReportMaske = kind.maske;
    const QString dir = m_services.reportVerzeichnis ? m_services.reportVerzeichnis() : QString();
    const QString preset = !kind.formularKey.isEmpty() && m_services.formularDatei ? m_services.formularDatei(kind.formularKey)
                                                                                   : QString();
    LB_Formulare->clear();
    LB_Formulare->addItems(belegFormulare(dir, ReportMaske, preset));
    BB_Start->setEnabled(LB_Formulare->count() > 0);
    ReportLabel->setText(LB_Formulare->count() > 0 ? QFileInfo(ReportPfad).fileName()
                                                   : QStringLiteral("keine Formulare gefunden"));
}

// A null data set detaches its pipeline, so nothing of an earlier document is left in it. The
// others are opened if necessary and wrapped in a source owned by the pipeline. Only one of the
// two partner pipelines is set, customers or suppliers; the other is empty because unbindAll ran
// at the last close.
void TFrm_Standarddruck::bind(const BelegDruckDaten& d, bool verkauf)
{
    const auto put = [](report::Pipeline& p, kh::db::DataSet* ds) {
        if (!ds) {
            p.setSource(nullptr);
            return;
        }
        openIfClosed(ds);
        p.setOwnedSource(std::make_shared<report::DataSetSource>(*ds));
    };
    put(m_dm.BDEP_Beleg, d.kopf);
    put(m_dm.BDEP_BelegPos, d.positionen);
    put(verkauf ? m_dm.BDEP_Kunden : m_dm.BDEP_Lieferanten, d.partner);
    put(m_dm.BDEP_AdrArt, d.adrArtikel);
    put(m_dm.BDEP_OPListe, d.opListe);
    // The deposit positions are copied before their data set is bound in the next step.
    if (d.kopierePfandPositionen)
        d.kopierePfandPositionen();
    put(m_dm.BDEP_BelegPosPF, d.pfandPositionen);
    // An open table may still hold the state from before the copying and is refreshed; a closed
    // one is opened by put and so reads current data anyway.
    if (d.adrPfand) {
        if (d.adrPfand->Active())
            d.adrPfand->Refresh();
    }
    put(m_dm.BDEP_AdrPfand, d.adrPfand);
    // A module that keeps no orders leaves its order table closed.
    put(m_dm.BDEP_Auftrag, d.auftrag && d.auftrag->Active() ? d.auftrag : nullptr);
    put(m_dm.BDEP_Firma, d.firma);
    put(m_dm.BDEP_BelegZ, d.belegZ);
}

// Must name each pipeline that bind can set, both partner pipelines included. One missing here
// would keep pointing at the data of a closed document.
void TFrm_Standarddruck::unbindAll()
{
    for (report::Pipeline* p : {&m_dm.BDEP_Beleg, &m_dm.BDEP_BelegPos, &m_dm.BDEP_Kunden, &m_dm.BDEP_Lieferanten,
                                &m_dm.BDEP_AdrArt, &m_dm.BDEP_OPListe, &m_dm.BDEP_BelegPosPF, &m_dm.BDEP_AdrPfand,
                                &m_dm.BDEP_Auftrag, &m_dm.BDEP_Firma, &m_dm.BDEP_BelegZ})
        p->setSource(nullptr);
}

// The order of the steps matters: printers and forms are listed first, then the data is fetched,
// cut down to what this kind of document prints, and bound. Only after that come the deposit
// filter and the recipient, which need bound and open data, and last the template, whose printer,
// copies and file name are matched against the lists filled at the start.
void TFrm_Standarddruck::FormActivate()
{
    runTagged(QStringLiteral("SDD-(1) "), [this] {
        m_closed = false;
        // Another window may have hidden the pipelines since the last print.
        if (!m_shown)
            m_shown = std::make_unique<ShownPipelines>(m_dm);
        ArchivName.clear();
        CB_Drucker->clear();
        CB_Drucker->addItem(StandardDrucker);
        CB_Drucker->addItems(printerAccess().printers ? printerAccess().printers() : QStringList());
        CB_Drucker->setCurrentIndex(0);
        ppReport1.DeviceType = report::DevicePrinter;

        if (m_services.ladeFormulare)
            m_services.ladeFormulare();
        // Needed before the stored form is loaded below, which looks for its file name in this
        // list.
        FillFormulare();
        // Complete path without extension; BB_PDFClick and SB_MAILClick add ".pdf", BB_TextClick
        // ".TXT".
        AusgabeName = withTrailingSlash(m_services.exportVerzeichnis ? m_services.exportVerzeichnis() : QString())
            + archivName(Richtung, Belegart, Nummer);

        const QString vk = m_services.vkOptionen ? m_services.vkOptionen() : QString();
        // No texts of an earlier document when no module holds this one.
        for (QString* t : {&m_dm.Mitarbeiter, &m_dm.Versandart, &m_dm.Zahlungsbedingung, &m_dm.Zahlart, &m_dm.Tour,
                           &m_dm.BelegUser})
            t->clear();
        m_dm.BruttoZahlwort = QStringLiteral("***");
        const DocumentPrintContent inhalt = documentPrintContent(Richtung, Belegart);
        BelegDruckDaten daten;
        kh::db::DataSet* texte = nullptr;
        // Stays empty for kinds that are not archived, and BB_StartClick takes an empty name as
        // the sign to skip the archive.
        if (inhalt.archived)
            ArchivName = archivName(Richtung, Belegart, Nummer);
        switch (inhalt.source) {
        case PrintSource::Order:
            if (auftragDruckQuelle())
                daten = auftragDruckQuelle()();
            // The texts come from the order's own header, else from the sales header.
            texte = daten.kopf ? daten.kopf : verkaufDruckQuelle() ? verkaufDruckQuelle()().kopf : nullptr;
            break;
        case PrintSource::Sales:
            if (verkaufDruckQuelle())
                daten = verkaufDruckQuelle()();
            texte = daten.kopf;
            break;
        case PrintSource::Purchase:
            if (einkaufDruckQuelle())
                daten = einkaufDruckQuelle()();
            texte = daten.kopf;
            break;
        case PrintSource::None: break;
        }
        if (inhalt.source != PrintSource::None) {
            if (texte)
                m_dm.SetBelegTexte(*texte);
            // The counterpart is CloseDruckDaten in FormClose.
            m_dm.OpenDruckDaten();
        }
        // The fallback comes before the next test, which has the last word: a kind without company
        // data ends with null even if the fallback has just filled it in.
        if (!daten.firma && inhalt.companyFallback)
            daten.firma = &m_dm.Qy_Firma;
        if (!inhalt.companyData)
            daten.firma = nullptr;
        // Parts the document does not print are set to null, and bind then detaches their
        // pipelines. The copy function goes too, or bind would still copy deposit lines that are
        // not shown.
        if (!inhalt.depositLines) {
            daten.pfandPositionen = daten.adrPfand = nullptr;
            daten.kopierePfandPositionen = nullptr;
        }
        if (!inhalt.openItems)
            daten.opListe = nullptr;
        if (!inhalt.partnerArticles)
            daten.adrArtikel = nullptr;
        if (!inhalt.supplements)
            daten.belegZ = nullptr;
        switch (inhalt.depositChoice) {
        case DepositChoice::Offered:
            // Enabled explicitly because the dialog is reused and an earlier document may have
            // locked the box.
            CB_Pfand->setEnabled(true);
            CB_Pfand->setChecked(optionOn(vk, 14));
            break;
        case DepositChoice::Off: CB_Pfand->setChecked(false); break;
        case DepositChoice::Locked:
            CB_Pfand->setChecked(false);
            CB_Pfand->setEnabled(false);
            break;
        }
        const bool verkauf = inhalt.customer;
        bind(daten, verkauf);
        // Filtering waits until bind has copied and opened the deposit positions. The flag records
        // that a filter is set, so that FormClose lifts it.
        m_pfandGefiltert = false;
        if (CB_Pfand->isChecked() && daten.pfandFilter) {
            daten.pfandFilter(true);
            m_pfandGefiltert = true;
        }

        // The address is read from the partner that bind has just opened. A table without this
        // field throws, and the recipient then stays empty, which is no reason to refuse the
        // print.
        Empfaenger.clear();
        if (daten.partner && daten.partner->Active()) {
            try {
                Empfaenger = daten.partner->FieldByName(verkauf ? QStringLiteral("KD_EMAIL") : QStringLiteral("LI_EMAIL"))
                                 .asString().trimmed();
            } catch (const std::exception&) {
                Empfaenger.clear();
            }
        }

        // Limits the shared header pipeline to the record at the cursor, so one document is
        // printed and not the whole table. FormClose sets it back to all records.
        m_dm.BDEP_Beleg.setRange(report::PipelineRange::CurrentRecord);
        ppReport1.MainPipeline = m_dm.BDEP_Beleg.userName();

        const BelegDruckArt kind = belegDruckArt(Richtung, Belegart);
        const QString dir = m_services.reportVerzeichnis ? m_services.reportVerzeichnis() : QString();
        // The && chain calls the service only for a kind with a form key, and a service that is
        // not set counts as not loaded.
        const bool geladen = !kind.formularKey.isEmpty() && m_services.ladeDruckReport
            && m_services.ladeDruckReport(kind.formularKey, ppReport1, dir);
        if (geladen) {
            const QString name = QFileInfo(ppReport1.TemplateFile).fileName();
            // Row 0 is the answer if the loaded file is not in the list. The comparison ignores
            // case, so "Rechnung.rtm" finds "RECHNUNG.RTM".
            int row = 0;
            for (int i = 0; i < LB_Formulare->count(); ++i)
                if (!name.isEmpty() && LB_Formulare->item(i)->text().compare(name, Qt::CaseInsensitive) == 0)
                    row = i;
            if (LB_Formulare->count() > 0)
                LB_Formulare->setCurrentRow(row);
            // A template with 0 copies still prints once.
            SE_Kopien->setValue(std::max(1, ppReport1.Copies));
            // findText gives -1 for a printer that is not in the list, and std::max turns this
            // into index 0, the standard printer. A printer at index 2 shows as "Drucker (2)".
            const int printer = ppReport1.PrinterName.isEmpty() ? 0 : CB_Drucker->findText(ppReport1.PrinterName);
            CB_Drucker->setCurrentIndex(std::max(0, printer));
            Label1->setText(QStringLiteral("Drucker (%1)").arg(ppReport1.PrinterName.isEmpty() ? 0 : printer));
            DruckerDaten();
        } else {
            showInformation(QStringLiteral("Formular konnte nicht geladen werden - siehe Basisdaten !"));
            if (LB_Formulare->count() > 0 && LB_Formulare->currentRow() < 0)
                LB_Formulare->setCurrentRow(0);
        }
        // Called directly because setCurrentRow does not emit itemClicked. This sets ReportPfad,
        // which the output buttons need, and loads the template from there.
        if (LB_Formulare->count() > 0 && LB_Formulare->currentRow() >= 0)
            LB_FormulareClick();
        BB_Start->setFocus();
    });
}

// Reached from done and from the destructor; m_closed is set before the work starts, so the steps
// run once per showing. It undoes what FormActivate did to the shared module.
void TFrm_Standarddruck::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    runTagged(QStringLiteral("SDD-(2) "), [this] {
        m_dm.BDEP_Beleg.setRange(report::PipelineRange::AllRecords);
        // The source is asked again for the filter function, as the dialog keeps only the flag and
        // not the data.
        if (m_pfandGefiltert && verkaufDruckQuelle()) {
            const BelegDruckDaten d = verkaufDruckQuelle()();
            if (d.pfandFilter)
                d.pfandFilter(false);
        }
        m_pfandGefiltert = false;
        // Detached before the deposit tables are closed below, so no pipeline refers to a table
        // that is just closing.
        unbindAll();
        ppReport1.MainPipeline = m_dm.BDEP_Beleg.userName();
        if (Richtung == QLatin1String("V") && verkaufDruckQuelle()) {
            const BelegDruckDaten d = verkaufDruckQuelle()();
            for (kh::db::DataSet* ds : {d.pfandPositionen, d.adrPfand})
                if (ds && ds->Active())
                    ds->Close();
        }
        m_dm.CloseDruckDaten();
    });
    m_shown.reset();
}

// Reads the file anew each time, so a form changed since the last output is used in its current
// state. Errors go on to the caller: the output buttons stop there, and BB_DesignerClick catches
// them to offer a new form.
void TFrm_Standarddruck::LoadTemplate()
{
    withTag(QStringLiteral("SDD-(5) "), [&] {
        if (ReportPfad.isEmpty())
            throw report::ReportError(QStringLiteral("kein Formular ausgewählt"));
        ppReport1.LoadFromFile(ReportPfad);
    });
}

// Sets ReportPfad first, since LoadTemplate reads it. DruckerDaten follows the loading so that the
// printer chosen in the dialog is entered in the freshly loaded report.
void TFrm_Standarddruck::LB_FormulareClick()
{
    runTagged(QStringLiteral("SDD-(18) "), [this] {
        if (!LB_Formulare->currentItem())
            return;
        const QString dir = m_services.reportVerzeichnis ? m_services.reportVerzeichnis() : QString();
        ReportPfad = report::templatePath(dir, LB_Formulare->currentItem()->text());
        ReportLabel->setText(QFileInfo(ReportPfad).fileName());
        LoadTemplate();
        DruckerDaten();
    });
}

// Carries the chosen printer into the report and shows its papers, bins and size. Each function of
// the printer access may be unset and then gives an empty list or value. If the current paper is
// not among the papers, findText returns -1 and none is selected. The height is shown first: a
// width of 210 and a height of 297 read "297 x 210".
void TFrm_Standarddruck::DruckerDaten()
{
    runTagged(QStringLiteral("SDD-(4) "), [this] {
        if (CB_Drucker->currentIndex() < 0) {
            showInformation(QStringLiteral("kein Drucker ausgewählt !"));
            return;
        }
        const QString printer = currentPrinter();
        ppReport1.PrinterName = printer;
        const PrinterAccess& access = printerAccess();
        const QString paper = access.currentPaper ? access.currentPaper(printer) : QString();
        Cb_PageMode->clear();
        Cb_PageMode->addItems(access.papers ? access.papers(printer) : QStringList());
        LB_BIN->clear();
        LB_BIN->addItems(access.bins ? access.bins(printer) : QStringList());
        DruckerLabel->setText(CB_Drucker->currentText());
        Cb_PageMode->setCurrentIndex(Cb_PageMode->findText(paper));
        const QSizeF size = access.paperSize ? access.paperSize(printer) : QSizeF();
        ST3->setText(QStringLiteral("PaperSize : ") + QString::number(size.height()) + QStringLiteral(" x ")
                     + QString::number(size.width()));
    });
}

// The document is generated once and the same pages go out for each job, so the copies cannot
// differ from one another. The printer is set again after LoadTemplate, because the loaded
// template may bring its own.
void TFrm_Standarddruck::BB_StartClick()
{
    runTagged(QStringLiteral("SDD-(16) "), [this] {
        ppReport1.DeviceType = report::DevicePrinter;
        LoadTemplate();
        ppReport1.DocumentName.clear();
        ReportLabel->setText(QFileInfo(ReportPfad).fileName());
        DruckerLabel->setText(CB_Drucker->currentText());
        if (CB_Drucker->currentIndex() >= 0)
            ppReport1.PrinterName = currentPrinter();
        const report::ReportDocument doc = ppReport1.Generate();
        // Bins count from 1 while list rows count from 0: row 2 is bin 3, and no selected row (-1)
        // gives 0. Without the copy option it is always bin 1.
        const int fach = CB_KOPIE->isChecked() && CB_Drucker->currentIndex() >= 0 ? LB_BIN->currentRow() + 1 : 1;
        for (const DruckJob& job : kopienJobs(ppReport1.PrinterName, SE_Kopien->value(), CB_KOPIE->isChecked(), fach)) {
            ++KopieNummer;
            ppReport1.DocumentName = job.documentName;
            if (!printerAccess().print)
                throw report::ReportError(QStringLiteral("kein Drucker verfügbar"));
            printerAccess().print(doc, job);
        }
        KopieNummer = 0;

        // Comes after the loop, so an error while printing leaves the document unmarked.
        runTagged(QStringLiteral("SDD-(20) "), [this] {
            kh::db::DataSet* kopf = kopfTabelle();
            if (kopf && kopf->Active())
                markiereGedruckt(m_dm, *kopf);
        });

        const QString vk = m_services.vkOptionen ? m_services.vkOptionen() : QString();
        if (optionOn(vk, 52) && !ArchivName.isEmpty()) {
            // The paper print stays marked whatever happens to its archive copy.
            runTagged(QStringLiteral("SDD-(00) "), [&] {
                if (!m_services.archivieren)
                    throw report::ReportError(QStringLiteral("kein Archiv eingerichtet"));
                m_services.archivieren(ArchivName, doc);
            });
        }
    });
}

// The report object is kept between outputs, so the device is set back to the printer after the
// preview.
void TFrm_Standarddruck::BB_BildschirmClick()
{
    runTagged(QStringLiteral("SDD-(8) "), [this] {
        ppReport1.DeviceType = report::DeviceScreen;
        LoadTemplate();
        ReportLabel->setText(QFileInfo(ReportPfad).fileName());
        DruckerLabel->setText(CB_Drucker->currentText());
        ppReport1.Print();
        ppReport1.DeviceType = report::DevicePrinter;
    });
}

void TFrm_Standarddruck::printToFile(const QString& file)
{
    // Needs a name: an unnamed object would be destroyed at the end of its own line, before the
    // PDF is written. It stays alive until the method returns, also when the output throws.
    report::FileOutputReset reset{ppReport1, QString()};
    report::printPdfFile(ppReport1, file, false);
    ppReport1.DeviceType = report::DevicePrinter;
}

void TFrm_Standarddruck::BB_PDFClick()
{
    runTagged(QStringLiteral("SDD-(12) "), [this] {
        // No right check registered counts as no right, and the click then ends without a message.
        if (!(m_services.checkRight && m_services.checkRight(RightFileOutput)))
            return;
        LoadTemplate();
        const QString file = AusgabeName + QStringLiteral(".pdf");
        printToFile(file);
        // The message with the path is the fallback if the file cannot be opened or no opener is
        // registered.
        if (!(m_services.pdfOeffnen && m_services.pdfOeffnen(file)))
            showInformation(pdfAblageHinweis(file));
    });
}

void TFrm_Standarddruck::BB_TextClick()
{
    runTagged(QStringLiteral("SDD-(10) "), [this] {
        if (!(m_services.checkRight && m_services.checkRight(RightFileOutput)))
            return;
        LoadTemplate();
        report::FileOutputReset reset{ppReport1, QString()};
        ppReport1.DeviceType = report::DeviceTextFile;
        ppReport1.TextFileName = AusgabeName + QStringLiteral(".TXT");
        // Tabs separate the columns in the text file.
        ppReport1.TextFileColumns = report::TextColumns::Tabs;
        ReportLabel->setText(QFileInfo(ReportPfad).fileName());
        DruckerLabel->setText(CB_Drucker->currentText());
        ppReport1.Print();
        ppReport1.DeviceType = report::DevicePrinter;
    });
}

void TFrm_Standarddruck::SB_MAILClick()
{
    runTagged(QStringLiteral("SDD-(14) "), [this] {
        if (!(m_services.checkRight && m_services.checkRight(RightMail)))
            return;
        // Checked before the PDF is generated, so no file is written that could not be sent.
        if (!mailComposer())
            throw report::ReportError(QStringLiteral("Kein E-Mail-Programm eingerichtet"));
        LoadTemplate();
        const QString file = AusgabeName + QStringLiteral(".pdf");
        printToFile(file);
        const QString exportDir = m_services.exportVerzeichnis ? m_services.exportVerzeichnis() : QString();
        mailComposer()(belegMail(file, exportDir, Empfaenger, Nummer,
                                 m_services.heute ? m_services.heute() : QDate::currentDate()));
    });
}

// If the template cannot be loaded, the user may start with an empty report under the same path;
// answering no leaves everything as it was. The designer may have changed the files, so the list
// is read again and the former entry is looked up by its text, regardless of case. If it is gone,
// no row is selected.
void TFrm_Standarddruck::BB_DesignerClick()
{
    runTagged(QStringLiteral("SDD-(6) "), [this] {
        if (!(m_services.checkRight && m_services.checkRight(RightDesigner)))
            return;
        try {
            LoadTemplate();
        } catch (const std::exception&) {
            if (!askYesNo(QStringLiteral("Report nicht vorhanden - neu erstellen?")))
                return;
            ppReport1.Clear();
        }
        if (m_services.designer)
            m_services.designer(ppReport1, ReportPfad, belegDruckArt(Richtung, Belegart).designerTitel);
        const QString selected = LB_Formulare->currentItem() ? LB_Formulare->currentItem()->text() : QString();
        FillFormulare();
        const auto found = LB_Formulare->findItems(selected, Qt::MatchFixedString);
        if (!found.isEmpty())
            LB_Formulare->setCurrentItem(found.first());
        DruckerDaten();
    });
}

void TFrm_Standarddruck::SB_ConfigClick()
{
    runTagged(QStringLiteral("SDD-(4) "), [this] {
        QPrinter printer;
        if (!currentPrinter().isEmpty())
            printer.setPrinterName(currentPrinter());
        QPageSetupDialog dialog(&printer, this);
        dialog.exec();
    });
}

// The deposit filter belongs to the sales source, so the click does nothing for other directions.
// The flag follows the box, so that FormClose lifts the filter only if it is set.
void TFrm_Standarddruck::CB_PfandClick()
{
    if (Richtung != QLatin1String("V") || !verkaufDruckQuelle())
        return;
    const BelegDruckDaten d = verkaufDruckQuelle()();
    if (d.pfandFilter) {
        d.pfandFilter(CB_Pfand->isChecked());
        m_pfandGefiltert = CB_Pfand->isChecked();
    }
}

namespace {

// Returns a reference to the pointer so that the functions below can set and clear it.
TFrm_Standarddruck*& instanz()
{
    static TFrm_Standarddruck* dialog = nullptr;
    return dialog;
}

} // namespace

// Built at the first call, for which the report module must exist. The dialog is a child of the
// main window and may be deleted with it; the destroyed handler then clears the pointer and the
// next call builds a new one. At the end of the program aboutToQuit deletes it while the
// application object still exists.
TFrm_Standarddruck* standarddruckInstanz()
{
    if (!instanz()) {
        if (!DMREPORT)
            throw report::ReportError(QStringLiteral("Reportmodul nicht angelegt"));
        instanz() = new TFrm_Standarddruck(*DMREPORT, standarddruckServices(), applicationMainWindow());
        QObject::connect(instanz(), &QObject::destroyed, [] { instanz() = nullptr; });
        if (qApp)
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { freeStandarddruck(); });
    }
    return instanz();
}

// Deleting null is harmless, so it may be called without a dialog or twice. An open dialog runs
// FormClose from its destructor.
void freeStandarddruck()
{
    delete instanz();
    instanz() = nullptr;
}

// The header passed in supplies only direction, kind and number; the data to print comes from the
// registered sources. A number that cannot be read becomes "0" and the dialog still opens, while
// an error in one of the other two fields ends the call, as no form could be chosen without them.
void StandarddruckDialog(kh::db::DataSet& kopf)
{
    runTagged(QStringLiteral("SDD-(1) "), [&] {
        TFrm_Standarddruck* dialog = standarddruckInstanz();
        QString nummer;
        try {
            nummer = QString::number(kopf.FieldByName(QStringLiteral("BE_NUMMER")).asInteger());
        } catch (const std::exception&) {
            nummer = QStringLiteral("0");
        }
        dialog->setBeleg(kopf.FieldByName(QStringLiteral("BE_KENNZEICHEN")).asString(),
                         kopf.FieldByName(QStringLiteral("BE_BELEGART")).asString(), nummer);
        dialog->exec();
    });
}

} // namespace kh
