/*
 * Runs the print dialog: the user picks a form template, a printer and a number of copies and
 * sends the report to screen, printer, text file, PDF or mail. The work is done on the one report
 * in the TDMGLOBAL module, which the dialog shares with the viewer and the designer. The first
 * activation reads the template list and binds the caller's data, and closing unbinds it. The
 * output buttons go through prepareOutput, which loads the selected template, before they set the
 * device and print. Questions, file choice, printer list and designer are replaceable function
 * members that the constructor fills with defaults.
 */
#include "core/ui/TFrm_Drucken.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/base/DwFiles.h"
#include "core/report/ReportError.h"
#include "core/report/ReportFileOutput.h"
#include "core/report/TDMGLOBAL.h"
#include "core/report/TemplateStore.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/ReportEditor.h"
#include "core/ui/TFrm_Viewer.h"
#include "core/ui/Tfrm_MyMsg.h"
#include "core/ui/UiServices.h"

#include <QComboBox>
#include <QDate>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kh {

namespace {

// Numbers handed to checkRight: text file and PDF share the first, mail has its own. Screen and
// printer output pass 0 and need no right.
constexpr int RightFileOutput = 18;
constexpr int RightMail = 19;

QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QString& hint)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    return b;
}

} // namespace

// Returns a reference to a single static function object, so assigning to the result installs the
// composer for the whole program. It starts out empty, which BB_EMailClick tests before use.
std::function<void(const ReportMail&)>& mailComposer()
{
    static std::function<void(const ReportMail&)> composer;
    return composer;
}

// Takes the date as a parameter, so the result depends on the arguments alone. For 5 March 2024
// the subject is "Unsere Rechnung vom :05.03.2024". The finished PDF is attached; directory and
// mask are passed along in the mail as well.
ReportMail listMail(const QString& pdfFile, const QString& exportDirectory, const QDate& today)
{
    ReportMail mail;
    mail.subject = QStringLiteral("Unsere Rechnung vom :") + today.toString(QStringLiteral("dd.MM.yyyy"));
    mail.attachmentDirectory = exportDirectory;
    mail.attachmentMask = QStringLiteral("*.*");
    mail.body = {QStringLiteral("Sehr geehrte Damen und Herren"), QStringLiteral("Im Anhang senden wir Ihnen "),
                 QStringLiteral("Mit freundlichen Grüßen")};
    mail.attachments = {pdfFile};
    return mail;
}

// Builds the controls and the default hooks only. Templates, printers and data sources wait for
// FormActivate, which leaves the caller time to set Ausgenommen and Werte or to replace a hook.
TFrm_Drucken::TFrm_Drucken(TDMGLOBAL& dm, report::DataSource* data, const QString& mask, const QString& caption,
                           QWidget* parent)
    : TFrm_Standard(parent), Maske(mask), m_dm(dm), m_data(data)
{
    setObjectName(QStringLiteral("TFrm_Drucken"));
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Drucken") : caption);
    DesignHeight = 345;
    DesignWidth = 365;

    auto* grid = new QGridLayout(Client);
    ST_Maske = new QLabel(mask, Client);
    ST_Maske->setObjectName(QStringLiteral("ST_Maske"));
    grid->addWidget(ST_Maske, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Formularauswahl"), Client), 1, 0);
    LB_Formulare = new QListWidget(Client);
    LB_Formulare->setObjectName(QStringLiteral("LB_Formulare"));
    LB_Formulare->setToolTip(QStringLiteral("Wählen Sie ein Formular aus"));
    LB_Formulare->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->addWidget(LB_Formulare, 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("Druckerauswahl"), Client), 3, 0);
    CB_Drucker = new QComboBox(Client);
    CB_Drucker->setObjectName(QStringLiteral("CB_Drucker"));
    CB_Drucker->setToolTip(QStringLiteral("Wählen Sie einen Drucker aus"));
    grid->addWidget(CB_Drucker, 4, 0);
    grid->addWidget(new QLabel(QStringLiteral("Anzahl Kopien"), Client), 5, 0);
    SE_Kopien = new QSpinBox(Client);
    SE_Kopien->setObjectName(QStringLiteral("SE_Kopien"));
    SE_Kopien->setToolTip(QStringLiteral("Wählen Sie die Anzahl der Kopien aus"));
    // The lower bound of 1 guarantees that the report never gets a copy count of zero.
    SE_Kopien->setRange(1, 999);
    SE_Kopien->setValue(1);
    grid->addWidget(SE_Kopien, 6, 0);

    auto* buttons = new QVBoxLayout;
    BB_Bildschirm = button(Client, QStringLiteral("BB_Bildschirm"), QStringLiteral("Bildschirm"), QStringLiteral("Gibt den Report auf den Bildschirm"));
    BB_Drucker = button(Client, QStringLiteral("BB_Drucker"), QStringLiteral("Drucker"), QStringLiteral("Gibt den Reportauf den Drucker aus"));
    BB_Designer = button(Client, QStringLiteral("BB_Designer"), QStringLiteral("Designer"), QStringLiteral("Startet den Designer"));
    BB_NeuerReport = button(Client, QStringLiteral("BB_NeuerReport"), QStringLiteral("Neuer Report"), QStringLiteral("Erzeugen eines neuen Report"));
    BB_Textdatei = button(Client, QStringLiteral("BB_Textdatei"), QStringLiteral("In Textdatei"), QStringLiteral("Schreibt Daten i Textdatei"));
    BB_PDF = button(Client, QStringLiteral("BB_PDF"), QStringLiteral("PDF-File"), QString());
    BB_EMail = button(Client, QStringLiteral("BB_EMail"), QStringLiteral("E-Mail"), QString());
    for (QPushButton* b : {BB_Bildschirm, BB_Drucker, BB_Designer, BB_NeuerReport, BB_Textdatei, BB_PDF, BB_EMail})
        buttons->addWidget(b);
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 1, 6, 1);
    BB_Druckereinstellungen = button(Panel1, QStringLiteral("BB_Druckereinstellungen"), QStringLiteral("Druckereinstellungen"), QString());
    // In the top panel's layout, left of the stretch, so that it gets the width of its caption.
    static_cast<QHBoxLayout*>(Panel1->layout())->insertWidget(0, BB_Druckereinstellungen);

    auto* menu = new QMenu(LB_Formulare);
    connect(menu->addAction(QStringLiteral("Umbenennen")), &QAction::triggered, this, [this] { UmbenennenClick(); });
    connect(menu->addAction(QStringLiteral("Löschen")), &QAction::triggered, this, [this] { LoeschenClick(); });
    // The list is a scroll area, so the requested position is in viewport coordinates and has to
    // be mapped through the viewport, not through the list widget.
    connect(LB_Formulare, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& pos) { menu->popup(LB_Formulare->viewport()->mapToGlobal(pos)); });
    connect(BB_Bildschirm, &QPushButton::clicked, this, [this] { BB_BildschirmClick(); });
    connect(BB_Drucker, &QPushButton::clicked, this, [this] { BB_DruckerClick(); });
    connect(BB_Textdatei, &QPushButton::clicked, this, [this] { BB_TextdateiClick(); });
    connect(BB_PDF, &QPushButton::clicked, this, [this] { BB_PDFClick(); });
    connect(BB_EMail, &QPushButton::clicked, this, [this] { BB_EMailClick(); });
    connect(BB_Designer, &QPushButton::clicked, this, [this] { BB_DesignerClick(); });
    connect(BB_NeuerReport, &QPushButton::clicked, this, [this] { BB_NeuerReportClick(); });
    connect(BB_Druckereinstellungen, &QPushButton::clicked, this, [this] { BB_DruckereinstellungenClick(); });

    // The program's standard boxes, titled like all others with the program's title.
    ask = [](const QString& text, std::uint8_t icon, std::uint8_t buttons) -> std::int16_t {
        const PromptKind kind = icon == 1 ? PromptKind::Error
                                : icon == 2 ? PromptKind::Confirmation
                                            : PromptKind::Information;
        // Translates the prompt's answer into the MyMsg answer numbers the callers compare with.
        // Anything but OK, yes or no counts as cancel, so a caller that tests for MyMsgAnswerJa
        // does not go on.
        switch (prompts().show(kind, QString(), text, buttons)) {
        case PromptOk: return MyMsgAnswerOk;
        case PromptYes: return MyMsgAnswerJa;
        case PromptNo: return MyMsgAnswerNein;
        default: return MyMsgAnswerCancel;
        }
    };
    askText = [this](const QString& title, const QString& prompt, const QString& preset) {
        bool ok = false;
        const QString answer = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, preset, &ok);
        // Cancelling gives an empty string, the same as an empty entry; UmbenennenClick stops on
        // both.
        return ok ? answer : QString();
    };
    askPdfFile = [this](const QString& directory, const QString& preset) {
        QFileDialog dialog(this, QString(), directory, QStringLiteral("PDF-Files (*.pdf)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        dialog.selectFile(preset);
        // An empty result means that no file was chosen. value(0) also gives an empty string,
        // where an index access would be invalid, should the list of files be empty.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    // Asks the system on each call, so BB_DruckerClick tests the printers present at the time of
    // printing and not those found when the dialog opened.
    installedPrinters = [] { return QPrinterInfo::availablePrinterNames(); };
    designer = [](TDMGLOBAL& dm, const QString& caption) { ZeigeReportEditor(dm, caption); };
}

// Activation comes again whenever the window regains focus, but the preparation runs once.
// Repeating it would refill the list and lose the user's selection.
void TFrm_Drucken::FormActivate()
{
    TFrm_Standard::FormActivate();
    if (m_prepared)
        return;
    // Set before the work starts, so an error in it is not raised again on each later activation.
    m_prepared = true;
    runTagged(QStringLiteral("SDR-(1) "), [this] {
        // Verzeichnis has to end in a slash because BB_NeuerReportClick appends the file name
        // directly. It must also be set before FillTemplates reads it.
        Verzeichnis = withTrailingSlash(m_dm.reportDirectory ? m_dm.reportDirectory() : QString());
        PrinterBoxFuellen(CB_Drucker);
        FillTemplates();
        m_dm.ReportGlobal.PrinterName.clear();  // the default printer
        m_dm.BDEPGlobal.setSource(m_data);
        // Without a value source from the caller the module's own query supplies the values.
        m_dm.BDEPWerte.setSource(Werte ? Werte : &m_dm.Qy_Werte);
        // Only the beginning of a file name: with the export directory /export it becomes
        // /export/LISTE_, and the text output then writes /export/LISTE_.TXT.
        AusgabeName = withTrailingSlash(m_dm.exportDirectory ? m_dm.exportDirectory() : QString()) + QStringLiteral("LISTE_");
    });
}

void TFrm_Drucken::FormClose()
{
    // The dataset belongs to the caller and ends with its window.
    m_dm.BDEPGlobal.setSource(nullptr);
    // The values go back to the module's own query, not to null, because that query lives as long
    // as the module and a caller's Werte may not.
    m_dm.BDEPWerte.setSource(&m_dm.Qy_Werte);
    TFrm_Standard::FormClose();
}

// Reads the directory anew, leaving out what Ausgenommen names. Clearing the list also drops the
// selection, so a form has to be picked again after a rename, a deletion or a visit to the
// designer.
void TFrm_Drucken::FillTemplates()
{
    LB_Formulare->clear();
    LB_Formulare->addItems(report::listTemplates(Verzeichnis, Maske, Ausgenommen));
}

// The common gate of the outputs: checks the right, then the selection, then loads the template
// into the shared report. False means stop without further message, since any needed prompt has
// been shown here; an unusable template name throws instead. Callers set printer, device and file
// name only after it has returned true.
bool TFrm_Drucken::prepareOutput(int right)
{
    // A right of 0 skips the test. For any other number a missing checkRight hook counts as a
    // refusal.
    if (right > 0 && !(m_dm.checkRight && m_dm.checkRight(right)))
        return false;
    if (LB_Formulare->count() == 0) {
        ask(QStringLiteral("keine Formulare im Datenverzeichnis !"), 2, MyMsgJa);
        return false;
    }
    // Both tests are needed: an entry can be current without being selected, for instance when the
    // list has merely received the keyboard focus.
    if (!LB_Formulare->currentItem() || !LB_Formulare->currentItem()->isSelected()) {
        ask(QStringLiteral("Formular auswählen !"), 2, MyMsgJa);
        LB_Formulare->setFocus();
        return false;
    }
    const QString path = report::templatePath(Verzeichnis, LB_Formulare->currentItem()->text());
    if (path.isEmpty())
        throw report::ReportError(QStringLiteral("ungültiger Formularname"));
    m_dm.ReportPfad = path;
    m_dm.ReportGlobal.LoadFromFile(path);
    return true;
}

// Needs no device setting of its own; the viewer gets the loaded report directly.
void TFrm_Drucken::BB_BildschirmClick()
{
    runTagged(QStringLiteral("SDR-(2) "), [this] {
        if (prepareOutput(0))
            ZeigeReportAufBildschirm(m_dm.ReportGlobal);
    });
}

void TFrm_Drucken::BB_DruckerClick()
{
    runTagged(QStringLiteral("SDR-(4) "), [this] {
        if (!prepareOutput(0))
            return;
        // Tested before the question, so the user is not asked to confirm a print that cannot
        // start. The error carries its own tag.
        if (installedPrinters().isEmpty())
            throw TaggedError(QStringLiteral("BD-(4) kein Drucker installiert !"));
        report::Report& r = m_dm.ReportGlobal;
        // "<Standarddrucker>" (entry 0) prints to the default printer.
        r.PrinterName = CB_Drucker->currentIndex() > 0 ? CB_Drucker->currentText() : QString();
        // Any answer but yes, closing the box included, ends here before the device is switched to
        // the printer.
        if (ask(QStringLiteral("Mit Druck beginnen ?"), 3, MyMsgJa | MyMsgNein) != MyMsgAnswerJa)
            return;
        r.DeviceType = report::DevicePrinter;
        // The report is shared, so a document name left by an earlier use has to go before this
        // print.
        r.DocumentName.clear();
        r.Copies = SE_Kopien->value();
        // Lives until the end of the lambda, and so covers Print even when it throws. It is given
        // the screen as device because the next user of the shared report expects no printer
        // setting.
        report::FileOutputReset reset{r, report::DeviceScreen};
        r.Print();
    });
}

void TFrm_Drucken::BB_TextdateiClick()
{
    runTagged(QStringLiteral("SDR-(3) "), [this] {
        if (!prepareOutput(RightFileOutput))
            return;
        report::Report& r = m_dm.ReportGlobal;
        // Created before the device type changes, so that no error between here and the end of
        // Print escapes its scope.
        report::FileOutputReset reset{r, report::DeviceScreen};
        r.DeviceType = report::DeviceTextFile;
        // The name is fixed by the prefix from FormActivate; unlike the mail output, this one does
        // not ask for a file.
        r.TextFileName = AusgabeName + QStringLiteral(".TXT");
        r.Print();
    });
}

void TFrm_Drucken::BB_PDFClick()
{
    runTagged(QStringLiteral("SDD-(12) "), [this] {
        if (!prepareOutput(RightFileOutput))
            return;
        report::Report& r = m_dm.ReportGlobal;
        report::FileOutputReset reset{r, report::DeviceScreen};
        report::printPdfFile(r, AusgabeName + QStringLiteral(".pdf"), true);
    });
}

// Asks for the file, writes the PDF there and passes a ready mail to the installed composer.
// Sending is the composer's business.
void TFrm_Drucken::BB_EMailClick()
{
    runTagged(QStringLiteral("SDR-(14) "), [this] {
        if (!prepareOutput(RightMail))
            return;
        report::Report& r = m_dm.ReportGlobal;
        report::FileOutputReset reset{r, report::DeviceScreen};
        const QString exportDir = m_dm.exportDirectory ? m_dm.exportDirectory() : QString();
        const QString file = askPdfFile(exportDir, AusgabeName + QStringLiteral(".pdf"));
        if (file.isEmpty())
            return;
        // Tested before the PDF is written, so that no file is left behind when there is nothing
        // to mail it with.
        if (!mailComposer())
            throw report::ReportError(QStringLiteral("Kein E-Mail-Programm eingerichtet"));
        report::printPdfFile(r, file, false);
        // The PDF has to be written by now, as the mail names it as its attachment.
        mailComposer()(listMail(file, exportDir, QDate::currentDate()));
    });
}

// ReportPfad and ReportGlobal must be set by the caller first, since they tell the designer what
// to edit. The list is read again afterwards because templates may have been added there.
void TFrm_Drucken::showDesigner()
{
    designer(m_dm, Maske);
    FillTemplates();
}

// Three cases: a selected form opens in the designer; a list without a selection only brings a
// message; an empty list offers to create a new form.
void TFrm_Drucken::BB_DesignerClick()
{
    runTagged(QStringLiteral("STD-(6) "), [this] {
        if (LB_Formulare->currentItem() && LB_Formulare->currentItem()->isSelected()) {
            m_dm.ReportPfad = report::templatePath(Verzeichnis, LB_Formulare->currentItem()->text());
            // The old content is emptied, so the designer gets its template through ReportPfad and
            // not through whatever the last output had loaded.
            m_dm.ReportGlobal.Clear();
            showDesigner();
        } else if (LB_Formulare->count() > 0) {
            ask(QStringLiteral("Formular auswählen !"), 2, MyMsgJa);
        } else if (ask(QStringLiteral("Neues Formular anlegen  ?"), 3, MyMsgJa | MyMsgNein) == MyMsgAnswerJa) {
            // An empty path stands for a form without a file yet, whereas BB_NeuerReportClick
            // passes a path with the default name.
            m_dm.ReportPfad.clear();
            m_dm.ReportGlobal.Clear();
            showDesigner();
        }
    });
}

void TFrm_Drucken::BB_NeuerReportClick()
{
    runTagged(QStringLiteral("STD-(8) "), [this] {
        if (ask(QStringLiteral("Neues Formular anlegen  ?"), 3, MyMsgJa | MyMsgNein) != MyMsgAnswerJa)
            return;
        // Plain concatenation, which works because Verzeichnis already ends in a slash.
        m_dm.ReportPfad = Verzeichnis + report::NewTemplateName;
        m_dm.ReportGlobal.Clear();
        showDesigner();
    });
}

void TFrm_Drucken::UmbenennenClick()
{
    if (!LB_Formulare->currentItem())
        return;
    // Copied before the question opens, so the rename does not depend on the list item still being
    // there afterwards.
    const QString oldName = LB_Formulare->currentItem()->text();
    const QString answer = askText(QStringLiteral("neuer Dateiname"), QStringLiteral("neuer Dateiname"), oldName);
    // Trimming serves this test only; the answer itself goes on unchanged to renamedTemplateName.
    if (answer.trimmed().isEmpty())
        return;
    const QString newName = report::renamedTemplateName(answer);
    // An empty new name marks an unusable answer, and the short-circuit then keeps renameTemplate
    // from being called. Both failures end in the same message.
    if (!newName.isEmpty() && report::renameTemplate(Verzeichnis, oldName, newName))
        FillTemplates();
    else
        ask(QStringLiteral("kann Datei nicht umbenennen"), 1, MyMsgOk);
}

// Works on the current entry, selected or not. The list is reloaded only after a successful
// deletion; on failure it stays as it was.
void TFrm_Drucken::LoeschenClick()
{
    if (!LB_Formulare->currentItem())
        return;
    if (report::deleteTemplate(Verzeichnis, LB_Formulare->currentItem()->text()))
        FillTemplates();
    else
        ask(QStringLiteral("kann Datei nicht löschen "), 1, MyMsgOk);
}

void TFrm_Drucken::BB_DruckereinstellungenClick()
{
    runTagged(QStringLiteral("SDR-(10) "), [this] {
        QPrinter printer;
        QPageSetupDialog dialog(&printer, this);
        dialog.exec();
    });
}

// Short form without an exclusion: the empty mask ends up in Ausgenommen.
void ZeigeDruckDialog(report::DataSource* data, report::DataSource* values, const QString& mask, const QString& caption)
{
    ZeigeDruckDialog(data, values, mask, caption, QString());
}

void ZeigeDruckDialog(report::DataSource* data, report::DataSource* values, const QString& mask, const QString& caption,
                      const QString& exceptMask)
{
    runTagged(QStringLiteral("SDR-(0) "), [&] {
        // Tested inside runTagged, so a missing report module is reported with this function's tag
        // like any other error here.
        if (!DMGLOBAL)
            throw report::ReportError(QStringLiteral("Reportmodul nicht angelegt"));
        TFrm_Drucken dialog(*DMGLOBAL, data, mask, caption, applicationMainWindow());
        // Both members must be set before exec(), because the first activation reads them and
        // later ones do not.
        dialog.Ausgenommen = exceptMask;
        dialog.Werte = values;
        // The dialog is modal, so the caller's data and values only have to live until this call
        // returns.
        dialog.exec();
    });
}

} // namespace kh
