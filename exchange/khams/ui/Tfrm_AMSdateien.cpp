/*
 * Loads Ernte.txt and Verkauf.txt from one directory into two tabbed editors and shows the caret's
 * line and column. The directory passed in goes into the path field at the first activation, and
 * loading waits until Öffnen is pressed, so the user can pick another one first. From then on the
 * path field, not m_directory, decides what is read. An event filter on both editors feeds the
 * position label. ZeigeAMSDateien runs the whole dialog modally.
 */
#include "exchange/khams/ui/Tfrm_AMSdateien.h"

#include "exchange/khams/rules/AmsLauf.h"
#include "exchange/khams/ui/TFrm_AMS.h"

#include "core/app/ErrorTags.h"
#include "core/base/Codepage.h"
#include "core/ui/PathEdit.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/UiServices.h"

#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>

#include <stdexcept>

namespace kh::khams {

namespace {

// Raises when the file can't be opened, which ends the caller's step before it touches an editor.
// The file is opened without QIODevice::Text, so line ends arrive as stored and are turned here
// from CR LF to LF after the ANSI decoding; a lone LF stays as it is.
QString lesen(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Datei " + path + " kann nicht geöffnet werden").toStdString());
    return fromAnsi(f.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

Tfrm_AMSdateien::Tfrm_AMSdateien(const QString& directory, QWidget* parent)
    : QDialog(parent), m_directory(directory)
{
    setWindowTitle(QStringLiteral("AMS-Schnittstellendateien"));
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    DE_AMS = new kh::DirectoryEdit;
    Bt_Oeffnen = new QPushButton(QStringLiteral("Öffnen"));
    Bt_Schliessen = new QPushButton(QStringLiteral("Schließen"));
    Bt_Close = new QPushButton(QStringLiteral("Beenden"));
    LB_Position = new QLabel(QStringLiteral("0,0"));
    top->addWidget(DE_AMS, 1);
    for (QPushButton* b : {Bt_Oeffnen, Bt_Schliessen}) {
        // Push buttons in a QDialog are auto-default, so without this Enter in the path field
        // could press one of these two.
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    top->addWidget(LB_Position);
    root->addLayout(top);
    auto* tabs = new QTabWidget;
    RE_Ernte = new QPlainTextEdit;
    RE_Verkauf = new QPlainTextEdit;
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    for (QPlainTextEdit* e : {RE_Ernte, RE_Verkauf}) {
        e->setFont(mono);
        e->setLineWrapMode(QPlainTextEdit::NoWrap);
        e->installEventFilter(this);
        // Keys go to the editor itself but mouse presses to its viewport, so the filter has to sit
        // on both.
        e->viewport()->installEventFilter(this);
    }
    tabs->addTab(RE_Ernte, QStringLiteral("Ernte.txt"));
    tabs->addTab(RE_Verkauf, QStringLiteral("Verkauf.txt"));
    root->addWidget(tabs, 1);
    root->addWidget(Bt_Close, 0, Qt::AlignRight);
    connect(Bt_Oeffnen, &QPushButton::clicked, this, [this] { OeffnenClick(); });
    connect(Bt_Schliessen, &QPushButton::clicked, this, [this] { SchliessenClick(); });
    connect(Bt_Close, &QPushButton::clicked, this, &QDialog::accept);
    kh::runTagged(QStringLiteral("AMS-TXT(2)"), [this] {
        setSizeGripEnabled(true);
        resize(900, 600);
        kh::CentreOnScreen(this);
    });
}

bool Tfrm_AMSdateien::event(QEvent* event)
{
    // The first activation of a showing; a folder chosen later stays.
    if (event->type() == QEvent::WindowActivate && !m_activated) {
        // Windows are activated again whenever focus returns to them. The flag is not cleared, so
        // one dialog object fills the path field once.
        m_activated = true;
        kh::runTagged(QStringLiteral("AMS-TXT(0)"), [this] { DE_AMS->setText(m_directory); });
    }
    return QDialog::event(event);
}

void Tfrm_AMSdateien::showEvent(QShowEvent* event)
{
    kh::FixScreenSolution(this);
    QDialog::showEvent(event);
}

void Tfrm_AMSdateien::OeffnenClick()
{
    kh::runTagged(QStringLiteral("AMS-TXT(4)"), [this] {
        const QString dir = mitTrenner(DE_AMS->text());
        // Both files are read before either editor changes. If Verkauf.txt can't be opened, the
        // tabs keep their former texts instead of showing files from two directories.
        const QString ernte = lesen(dir + QStringLiteral("Ernte.txt"));
        const QString verkauf = lesen(dir + QStringLiteral("Verkauf.txt"));
        RE_Ernte->setPlainText(ernte);
        RE_Verkauf->setPlainText(verkauf);
    });
}

void Tfrm_AMSdateien::SchliessenClick()
{
    kh::runTagged(QStringLiteral("AMS-TXT(8)"), [this] {
        RE_Ernte->clear();
        RE_Verkauf->clear();
    });
}

// Qt counts blocks and columns from 0, hence the + 1: a caret in the third line behind four
// characters shows "Zeile:3 Spalte :5". With wrapping off, a block is one visible line.
void Tfrm_AMSdateien::positionZeigen(QPlainTextEdit* editor)
{
    const QTextCursor c = editor->textCursor();
    LB_Position->setText(QStringLiteral("Zeile:") + QString::number(c.blockNumber() + 1) + QStringLiteral(" Spalte :")
                         + QString::number(c.positionInBlock() + 1));
}

bool Tfrm_AMSdateien::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonPress) {
        for (QPlainTextEdit* e : {RE_Ernte, RE_Verkauf})
            if (watched == e || watched == e->viewport()) {
                // after the press has moved the caret
                QMetaObject::invokeMethod(this, [this, e] { positionZeigen(e); }, Qt::QueuedConnection);
            }
    }
    // The event is passed on in every case, so the editors still handle it themselves.
    return QDialog::eventFilter(watched, event);
}

void ZeigeAMSDateien(const QString& directory)
{
    // exec() returns after the dialog is closed, so the object can live on the stack.
    Tfrm_AMSdateien dlg(directory);
    dlg.exec();
}

} // namespace kh::khams
