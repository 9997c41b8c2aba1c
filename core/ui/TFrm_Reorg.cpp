/*
 * Lets the user choose a table operation and the tables for it, then runs it and shows its log.
 * The first FormActivate warns about a backup, reads the table list and compares versions; this
 * fills m_fileOrder and m_updatePossible, which SB_StartClick later passes to the run. Progress,
 * log lines and the cancel state travel between the run and the window through the callbacks in
 * ReorgHooks. Programm switches the same window from the coloured list to the plain text log.
 */
#include "core/ui/TFrm_Reorg.h"

#include "core/app/ErrorTags.h"
#include "core/dbmaint/ReorgRun.h"
#include "core/dbmaint/TDMREORG.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/TFrm_Hinweis.h"
#include "core/ui/UiServices.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kh {

namespace {

// The switch has no default, so a compiler can warn when a new log colour is missing here. Black,
// and a value outside the enumeration, end at the return below.
QColor colourOf(LogColour c)
{
    switch (c) {
    case LogColour::Red: return Qt::red;
    case LogColour::Blue: return Qt::blue;
    case LogColour::Green: return Qt::darkGreen;
    case LogColour::DarkRed: return Qt::darkRed;
    case LogColour::Black: break;
    }
    return Qt::black;
}

} // namespace

TFrm_Reorg::TFrm_Reorg(TDMREORG& reorg, std::function<void()> closeAll, QString logDirectory, QWidget* parent)
    : TFrm_Standard(parent)
    , m_reorg(reorg)
    , m_closeAll(std::move(closeAll))
    , m_logDirectory(std::move(logDirectory))
{
    runTagged(QStringLiteral("IDX-(03)"), [this] {
        setObjectName(QStringLiteral("Frm_Reorg"));
        setWindowTitle(QStringLiteral("Tabellen-Service-Tool"));
        DesignWidth = 690;
        DesignHeight = 590;
        // The button ids 0 to 4 are the positions in the caption list. SB_StartClick casts the
        // checked id straight to ReorgOperation and RG_TypClick compares it with 2 and 4, so the
        // captions cannot be reordered on their own.
        RG_Typ = new QButtonGroup(this);
        auto* typen = new QGridLayout;
        const char* const items[] = {"Index reorganisieren", "Index neu anlegen", "Packen", "Datenbank updaten",
                                     "Tabellen leeren"};
        for (int i = 0; i < 5; ++i) {
            auto* rb = new QRadioButton(QString::fromUtf8(items[i]), Client);
            RG_Typ->addButton(rb, i);
            // Three buttons to a row: number 3 goes to row 1, column 0 and number 4 to row 1,
            // column 1.
            typen->addWidget(rb, i / 3, i % 3);
        }
        RG_Typ->button(0)->setChecked(true);
        RxCLB_Tabellen = new QListWidget(Client);
        RxCLB_Tabellen->setObjectName(QStringLiteral("RxCLB_Tabellen"));
        // The user sees the tables alphabetically. The order in which they were read is kept
        // separately in m_fileOrder.
        RxCLB_Tabellen->setSortingEnabled(true);
        RxCLB_Tabellen->setToolTip(QStringLiteral("Wählen Sie die gewünschten Tabelle aus"));
        SB_AlleOK = new QPushButton(QStringLiteral("Alle"), Client);
        SB_AlleOK->setToolTip(QStringLiteral("Markiert alle Tabellen für die Operation"));
        SB_AlleEra = new QPushButton(QStringLiteral("Keine"), Client);
        SB_AlleEra->setToolTip(QStringLiteral("Löscht alle Tabellenmarkierungen"));
        SB_Start = new QPushButton(QStringLiteral("S t a r t e n"), Client);
        SB_Start->setObjectName(QStringLiteral("SB_Start"));
        SB_Start->setToolTip(QStringLiteral("Startet die gewählte Operation"));
        BB_Abbruch = new QPushButton(QStringLiteral("Abbruch"), Client);
        BB_Abbruch->setVisible(false);
        ListBox1 = new QListWidget(Client);
        ListBox1->setObjectName(QStringLiteral("ListBox1"));
        ListBox1->setFont(QFont(QStringLiteral("Courier New")));
        PG1 = new QProgressBar(Client);
        // Qt replaces %p by the percentage and keeps the second percent sign, so 42 is shown as
        // "Progress...[42%]".
        PG1->setFormat(QStringLiteral("Progress...[%p%]"));
        auto* knoepfe = new QHBoxLayout;
        knoepfe->addWidget(SB_AlleOK);
        knoepfe->addWidget(SB_AlleEra);
        knoepfe->addStretch();
        knoepfe->addWidget(BB_Abbruch);
        knoepfe->addWidget(SB_Start);
        auto* links = new QVBoxLayout;
        links->addWidget(RxCLB_Tabellen, 1);
        links->addLayout(knoepfe);
        Memo1 = new QPlainTextEdit(Client);
        Memo1->setObjectName(QStringLiteral("Memo1"));
        Memo1->setReadOnly(true);
        // Memo1 and ListBox1 share the log's place in the layout. Log picks its target by the
        // visibility of Memo1, so only one of them should be shown at a time.
        Memo1->setVisible(false);
        Pn_error = new QLabel(QStringLiteral("Es sind Fehler aufgetreten - Bitte das Protokoll prüfen !"), Client);
        Pn_error->setObjectName(QStringLiteral("Pn_error"));
        Pn_error->setAlignment(Qt::AlignCenter);
        Pn_error->setAutoFillBackground(true);
        Pn_error->setStyleSheet(QStringLiteral("background-color: red; color: white; font-weight: bold;"));
        Pn_error->setVisible(false);
        auto* protokoll = new QVBoxLayout;
        protokoll->addWidget(ListBox1, 1);
        protokoll->addWidget(Memo1, 1);
        protokoll->addWidget(Pn_error);
        auto* mitte = new QHBoxLayout;
        mitte->addLayout(links, 1);
        mitte->addLayout(protokoll, 2);
        auto* all = new QVBoxLayout(Client);
        all->addLayout(typen);
        all->addLayout(mitte, 1);
        all->addWidget(PG1);
        // idClicked comes only from a click by the user, not from setChecked. That is why
        // FormActivate calls RG_TypClick itself for the preselected operation.
        connect(RG_Typ, &QButtonGroup::idClicked, this, [this](int) { RG_TypClick(); });
        connect(SB_AlleOK, &QPushButton::clicked, this, [this] { setAll(true); });
        connect(SB_AlleEra, &QPushButton::clicked, this, [this] { setAll(false); });
        connect(SB_Start, &QPushButton::clicked, this, [this] { SB_StartClick(); });
    });
}

void TFrm_Reorg::FormActivate()
{
    TFrm_Standard::FormActivate();
    // A window is activated each time it regains the focus, but the preparation is to run once.
    // The flag is set before the work starts, so a message that takes the focus and gives it back
    // in between does not start it again.
    if (m_activated)
        return;
    m_activated = true;
    bool ended = false;
    runTagged(QStringLiteral("IDX-(04)"), [this, &ended] {
        // A set oeffnen callback means the window runs as a program of its own. Only then is the
        // database opened here; otherwise it belongs to the running main program, and the notice
        // also asks for the other users to leave.
        if (eigenstaendig.oeffnen) {
            if (!eigenstaendig.oeffnen()) {
                ended = true;
                return;
            }
            if (m_closeAll)
                m_closeAll();
            ShowHinweis(QStringLiteral("Führen Sie vorher unbedingt eine Datensicherung durch !!"));
        } else {
            ShowHinweis(QStringLiteral("Bitte veranlassen Sie, dass alle User KISTENHOF beenden !\n\nFühren Sie vorher "
                                       "unbedingt eine Datensicherung durch !!"));
        }
        TDMREORG::LeseKHDBSTabellen(TDMREORG::structurePath(m_reorg.ProgrammVerzeichnis), m_fileOrder);
        RxCLB_Tabellen->clear();
        // An item constructed with the list as parent inserts itself, and the list owns it. All
        // tables start checked.
        for (const QString& t : m_fileOrder) {
            auto* item = new QListWidgetItem(t, RxCLB_Tabellen);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
        QString report;
        // Receives m_updatePossible and the report text as output arguments. The report is split
        // into lines, and blank ones are left out of the log.
        m_reorg.Versionsvergleich(false, m_updatePossible, report);
        Log(QString(), LogColour::Black);
        for (const QString& line : report.split(u'\n'))
            if (!line.trimmed().isEmpty())
                Log(line, LogColour::Blue);
        RG_TypClick();
    });
    // The reject is queued, so that the window finishes its activation before it closes; closing
    // it from within the activation would interfere with the handling still in progress.
    if (ended)
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

void TFrm_Reorg::Programm(const QString& mandantVerzeichnis)
{
    runTagged(QStringLiteral("IDX-(03)"), [&] {
        if (uiServices().loadHelpContext)
            uiServices().loadHelpContext(this);
        ListBox1->setVisible(false);
        Memo1->setVisible(true);
        Pn_error->setVisible(false);
        setWindowTitle(QStringLiteral("Datenreorganisation") + QStringLiteral(" - [") + mandantVerzeichnis
                       + QLatin1Char(']'));
    });
}

void TFrm_Reorg::FormClose()
{
    // The datasets are closed while the connection still exists. Each callback may be empty:
    // embedded in the main program, for instance, trennen is not set.
    runTagged(QStringLiteral("IDX-(06)"), [this] {
        if (m_closeAll)
            m_closeAll();
        if (eigenstaendig.trennen)
            eigenstaendig.trennen();
    });
    TFrm_Standard::FormClose();
}

void TFrm_Reorg::setAll(bool on)
{
    for (int i = 0; i < RxCLB_Tabellen->count(); ++i)
        RxCLB_Tabellen->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TFrm_Reorg::RG_TypClick()
{
    runTagged(QStringLiteral("IDX-(28)"), [this] {
        const int op = RG_Typ->checkedId();
        if (op == 4)
            return;
        // Each change among the operations 0 to 3 checks all tables again, so marks the user
        // removed before are lost. The operation therefore has to be chosen before the tables.
        setAll(true);
        // Packing always covers every table.
        RxCLB_Tabellen->setEnabled(op != 2);
        SB_AlleEra->setEnabled(op != 2);
        SB_AlleOK->setEnabled(true);
    });
}

// The names come in the alphabetical order of the list. A caller that needs the order of the
// structure file has to use m_fileOrder as well, as SB_StartClick does.
QStringList TFrm_Reorg::checkedTables() const
{
    QStringList out;
    for (int i = 0; i < RxCLB_Tabellen->count(); ++i)
        if (RxCLB_Tabellen->item(i)->checkState() == Qt::Checked)
            out << RxCLB_Tabellen->item(i)->text();
    return out;
}

void TFrm_Reorg::Log(const QString& text, LogColour colour)
{
    // isVisibleTo(this) asks whether the memo would be visible once the window is. Plain isVisible
    // would be false for lines logged before the window appears, and they would end up in the
    // hidden list box.
    if (Memo1->isVisibleTo(this)) {
        Memo1->appendPlainText(text);
        // The red panel is triggered by the exact text of this log line, including the small "p"
        // in "protokoll". Changing the wording at the sender without changing it here would leave
        // the panel hidden.
        if (text == QStringLiteral("Es sind Fehler aufgetreten - Bitte protokoll prüfen !"))
            Pn_error->setVisible(true);
        return;
    }
    auto* item = new QListWidgetItem(text, ListBox1);
    item->setForeground(colourOf(colour));
    // Making the newest line the current one scrolls it into view.
    ListBox1->setCurrentItem(item);
}

void TFrm_Reorg::SB_StartClick()
{
    if (m_closeAll)
        m_closeAll();
    const auto op = ReorgOperation(RG_Typ->checkedId());
    SB_Start->setEnabled(false);
    BB_Abbruch->setVisible(true);
    {
        // The block limits the life of the progress window: it is gone before the buttons are
        // switched back below. The hooks hold lauf by reference, so the run has to stay inside
        // this block too.
        AbbruchLauf lauf(QStringLiteral("Reorganisation"), QStringLiteral("Indexreorganisation... "));
        ReorgHooks hooks;
        hooks.log = [this](const QString& t, LogColour c) {
            // A line ending in " START" begins a new log. The old lines and the error panel are
            // cleared first, then the line itself is logged as the first one.
            if (t.endsWith(QLatin1String(" START"))) {
                ListBox1->clear();
                Memo1->clear();
                Pn_error->setVisible(false);
            }
            Log(t, c);
        };
        hooks.fieldProgress = [this](int p) { PG1->setValue(p); };
        hooks.cancelled = [&lauf] { return lauf.Abgebrochen(); };
        hooks.tableStarted = [&lauf](const QString& table) { lauf.Text(table); lauf.Schritt(-1); };
        ReorgRun run(m_reorg, hooks);
        // Gets the checked tables as well as the complete file order; the callbacks above are used
        // until this call returns.
        run.Run(op, checkedTables(), m_fileOrder, m_updatePossible, m_logDirectory);
    }
    BB_Abbruch->setVisible(false);
    SB_Start->setEnabled(true);
}

} // namespace kh
