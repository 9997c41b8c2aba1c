/*
 * Dialog that runs the year-end closing of a TDMABSCHLUSS it refers to but doesn't own. The first
 * show loads the business year and company; the buttons then copy the inputs into that object and
 * start the backup or the closing, which has to come second. Protocol lines arrive through a
 * callback and are appended to Memo. Both runs clear ProtokollErledigt, and while it is false,
 * done() asks before the window closes.
 */
#include "maintenance/common/ui/TFrm_Auslagerung.h"

#include "maintenance/common/TDMABSCHLUSS.h"
#include "maintenance/common/ui/ClosingProtocolReport.h"

#include "core/app/Prompts.h"
#include "core/db/DbError.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/report/Report.h"
#include "core/ui/TFrm_Hinweis.h"
#include "core/ui/TFrm_Viewer.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kh {

// Builds the whole window in code. protokollDrucken is set before the widgets and can be replaced
// later, as the button reads it at the time of the click.
TFrm_Auslagerung::TFrm_Auslagerung(TDMABSCHLUSS& abschluss, QWidget* parent)
    : QDialog(parent)
    , m_ab(abschluss)
{
    // The protocol is printed through the report engine, on screen first.
    protokollDrucken = [](const QStringList& lines, int jahr) {
        report::Report r;
        jahresabschlussReport(r, lines, jahr);
        ZeigeReportAufBildschirm(r);
    };
    runTagged(QStringLiteral("ABS-(2)"), [this] {
        setObjectName(QStringLiteral("Frm_Auslagerung"));
        setWindowTitle(QStringLiteral("Datenauslagerung"));
        resize(760, 600);
        SE_Jahr = new QSpinBox(this);
        SE_Jahr->setRange(2000, 2099);
        Cb_CopyaltJahr = new QCheckBox(QStringLiteral("Belege  löschen bis einschließlich"), this);
        SE_Archiv = new QSpinBox(this);
        SE_Archiv->setRange(2000, 2099);
        SE_Archiv->setValue(2000);
        Ed_Mandant = new QLineEdit(this);
        Ed_Mandant->setReadOnly(true);
        Memo1 = new QPlainTextEdit(this);
        Memo1->setReadOnly(true);
        Memo2 = new QPlainTextEdit(this);
        Memo2->setReadOnly(true);
        Memo = new QPlainTextEdit(this);
        Memo->setObjectName(QStringLiteral("Memo"));
        Memo->setReadOnly(true);
        // The introduction stands here until a run starts; protocol lines are then appended below
        // it.
        Memo->setPlainText(TDMABSCHLUSS::Einleitung().join(u'\n'));
        GB_Abschluss = new QGroupBox(QStringLiteral("Datenauslagerung/Archivierung"), this);
        auto* form = new QFormLayout(GB_Abschluss);
        form->addRow(QStringLiteral("abzuschließendes Geschäftsjahr"), SE_Jahr);
        form->addRow(Cb_CopyaltJahr, SE_Archiv);
        LB_Warnung = new QLabel(QStringLiteral("Abschluss bitte nicht abbrechen !"), this);
        form->addRow(LB_Warnung);
        form->addRow(QStringLiteral("Mandant"), Ed_Mandant);
        auto* buttons = new QHBoxLayout;
        // fn is copied into the connection, so it outlives this constructor; the local buttons
        // layout is used just while add runs.
        const auto add = [&](const QString& text, std::function<void()> fn) {
            auto* b = new QPushButton(text, this);
            connect(b, &QPushButton::clicked, this, [fn] { fn(); });
            buttons->addWidget(b);
        };
        add(QStringLiteral("Datencheck + Backup"), [this] { SB_1Click(); });
        add(QStringLiteral("Abschluss starten"), [this] { BB_StartClick(); });
        // Before a run the protocol is empty and the introduction is printed instead. The protocol
        // counts as dealt with if runTagged reports success.
        add(QStringLiteral("Protokoll drucken"), [this] {
            if (runTagged(QStringLiteral("ABS-(22)"), [this] {
                    if (protokollDrucken)
                        protokollDrucken(m_ab.Protokoll.isEmpty() ? TDMABSCHLUSS::Einleitung() : m_ab.Protokoll, SE_Jahr->value());
                }))
                ProtokollErledigt = true;
        });
        add(QStringLiteral("Protokoll speichern"), [this] {
            runTagged(QStringLiteral("ABS-(20)"), [this] {
                const QString file = QFileDialog::getSaveFileName(this, QString(), m_ab.BackupVerzeichnis,
                                                                  QStringLiteral("Textdateien (*.txt)"));
                if (!file.isEmpty() && !ProtokollSpeichern(file))
                    showError(file + QStringLiteral(" nicht gespeichert"));
            });
            ProtokollErledigt = true;
        });
        add(QStringLiteral("S&chließen"), [this] { close(); });
        auto* all = new QVBoxLayout(this);
        all->addWidget(GB_Abschluss);
        auto* kopf = new QHBoxLayout;
        kopf->addWidget(Memo1);
        kopf->addWidget(Memo2);
        all->addLayout(kopf);
        all->addWidget(Memo, 1);
        all->addLayout(buttons);
        // Connected after the range and start value are set, so that building the window doesn't
        // bring up the warning.
        connect(SE_Archiv, &QSpinBox::valueChanged, this, [this] { SE_ArchivChange(); });
        // The callback holds this dialog, while m_ab can live longer; done() therefore takes it
        // out again.
        m_ab.protokollZeile = [this](const QString& line) { Memo->appendPlainText(line); };
    });
}

void TFrm_Auslagerung::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A window can get several show events; loading again would overwrite the year the user has
    // chosen.
    if (m_activated)
        return;
    m_activated = true;
    // Declared outside because a return in the lambda leaves just the lambda. The code after it
    // needs to know that opening was refused.
    bool ended = false;
    runTagged(QStringLiteral("ABS-(4)"), [this, &ended] {
        if (uiServices().loadHelpContext)
            uiServices().loadHelpContext(this);
        ShowHinweis(QStringLiteral("Führen Sie vorher unbedingt eine Datensicherung durch !!"));
        if (eigenstaendig.oeffnen && !eigenstaendig.oeffnen()) {
            ended = true;
            return;
        }
        m_ab.Qy_ParameterAfterOpen(heute());
        Ed_Mandant->setText(m_ab.DatenVerzeichnis);
        const auto d = [](const QDate& x) { return x.toString(QStringLiteral("dd.MM.yyyy")); };
        Memo1->setPlainText(QStringLiteral("Geschäftsjahr von : %1\nGeschäftsjahr bis : %2\nabrechnen bis : %3")
                                .arg(d(m_ab.GJahrVon), d(m_ab.GJahrBis), d(m_ab.AbgBis)));
        // The company the closing is for.
        QStringList firma;
        for (const char* feld : {"PA_FIRMENNAME1", "PA_FIRMENSTRASSE", "PA_FIRMENORT"})
            firma << m_ab.Qy_Parameter.FieldByName(QLatin1String(feld)).asString().trimmed();
        Memo2->setPlainText(firma.join(u'\n'));
        // With no valid date the box stays at 2000, its lower limit.
        if (m_ab.GJahrBis.isValid())
            SE_Jahr->setValue(m_ab.GJahrBis.year());
        // Closed after the last field has been read; the company lines above still need the open
        // query.
        m_ab.Qy_Parameter.Close();
        ProtokollErledigt = true;
    });
    // Queued, so the dialog is rejected after this show event has finished and not in the middle
    // of it.
    if (ended)
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

// Changes the wording for use as a plain year-end closing. It replaces the entire Memo text, so it
// belongs before the first run, and it needs an introduction of at least one line.
void TFrm_Auslagerung::JahresabschlussTexte()
{
    setWindowTitle(QStringLiteral("Jahresabschluß"));
    GB_Abschluss->setTitle(QStringLiteral("Jahresabschluss"));
    LB_Warnung->setText(QStringLiteral("Jahresabschluss bitte nicht abbrechen !"));
    QStringList text = TDMABSCHLUSS::Einleitung();
    text[0] = QStringLiteral("J A H R E S A B S C H L U S S ");
    Memo->setPlainText(text.join(u'\n'));
}

// A hint that blocks nothing. For closing year 2024 it appears from 2023 on, although deleting up
// to 2023 is allowed; 2022 passes silently.
void TFrm_Auslagerung::SE_ArchivChange()
{
    if (SE_Archiv->value() >= SE_Jahr->value() - 1)
        showInformation(QStringLiteral("Das Archivierungsjahr ist nicht zu empfehlen"));
}

// Both runs call this first, so each works with what the boxes show at that moment. The deletion
// year is copied even when deletion is not ticked.
void TFrm_Auslagerung::takeValues()
{
    m_ab.Abschlussjahr = SE_Jahr->value();
    m_ab.Loeschen = Cb_CopyaltJahr->isChecked();
    m_ab.Loeschjahr = SE_Archiv->value();
}

// The box lauf lasts until the method returns. Unlike BB_StartClick, this doesn't connect its
// progress to m_ab.schritt.
void TFrm_Auslagerung::SB_1Click()
{
    ProtokollErledigt = false;
    takeValues();
    AbbruchLauf lauf(QStringLiteral("Jahresabschluss"), QStringLiteral("Datenbankbackup"),
                     QStringLiteral("B I T T E   W A R T E N !"));
    runTagged(QString(), [this] { m_ab.DatencheckUndBackup(heute(), QDateTime::currentDateTime()); });
}

void TFrm_Auslagerung::BB_StartClick()
{
    ProtokollErledigt = false;
    takeValues();
    if (!askYesNo(QStringLiteral("Überprüfen Sie das Protokoll - Abschluss jetzt durchführen ?")))
        return;
    // Called after the Yes, so a No leaves everything else open.
    if (closeAll)
        closeAll();
    AbbruchLauf lauf(QStringLiteral("Jahresabschluss"), QStringLiteral("Jahresabschluss "));
    // Passes the progress on to the box and its answer back, where true cancels the closing. The
    // lambda refers to the local lauf, hence the reset below before lauf is destroyed.
    m_ab.schritt = [&lauf](int p) { return lauf.Schritt(p); };
    runTagged(QString(), [this] { m_ab.Abschluss(heute(), QDateTime::currentDateTime()); });
    m_ab.schritt = nullptr;
}

// Saves what Memo shows, introduction included, whereas printing uses the lines kept in m_ab.
// QSaveFile replaces an existing file on commit; a failed write makes commit return false and
// leaves the old file as it was.
bool TFrm_Auslagerung::ProtokollSpeichern(const QString& file)
{
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    f.write(Memo->toPlainText().toUtf8());
    return f.commit();
}

// Closing by button, Escape or window frame ends up here, so the question is needed in one place.
// Returning without QDialog::done keeps the window open.
void TFrm_Auslagerung::done(int r)
{
    if (!ProtokollErledigt
        && !askYesNo(QStringLiteral("Das Protokoll wurde nicht gedruckt oder gespeichert ! - trotztdem beenden ?")))
        return;
    // Asked before anything is closed: "No" keeps a window that still works.
    runTagged(QStringLiteral("ABS-(6)"), [this] {
        m_ab.protokollZeile = nullptr;
        if (closeAll)
            closeAll();
        if (eigenstaendig.trennen)
            eigenstaendig.trennen();
    });
    QDialog::done(r);
}

} // namespace kh
