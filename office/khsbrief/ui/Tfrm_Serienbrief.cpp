/*
 * Builds the main window for serial letters and serial mails and carries the user from choosing
 * data to the finished output. The constructor checks the start arguments and fills the text and
 * form lists; FormActivate then opens the tenant database and creates m_letters, without which the
 * data functions return at once. DatenAufbereiten turns the field, selection and sort choices into
 * an address list, which the address grid shows and which edits are copied back into before it is
 * checked, printed or mailed. Printing, preview, designer, editor and help are reached through
 * hooks, with programHooks supplying the real ones. Letters and designer share the one report held
 * in TDMGLOBAL.
 */
#include "office/khsbrief/ui/Tfrm_Serienbrief.h"

#include "office/common/start/OfficeStart.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/base/GlobalText.h"
#include "core/mail/TDMSMTP.h"
#include "core/report/Report.h"
#include "core/report/TDMGLOBAL.h"
#include "core/richtext/DocumentFile.h"
#include "core/ui/ApplicationHint.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/ReportEditor.h"
#include "core/ui/SPHTMLHelp.h"
#include "core/ui/TFrm_Viewer.h"
#include "core/ui/UiServices.h"
#include "masterdata/TDMBASIS.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kh::khsbrief {

namespace {

// A grid that takes field names dragged from the field list; nothing else
// reaches its first column.
class FieldDropGrid : public QTableWidget
{
public:
    // Starts with one row, so there is something to drop on. Drops arrive at the viewport of a
    // scrolling widget, so it has to accept them as well as the grid.
    FieldDropGrid(int columns, QWidget* parent, std::function<void(const QString&)> onDrop)
        : QTableWidget(1, columns, parent), m_onDrop(std::move(onDrop))
    {
        setAcceptDrops(true);
        viewport()->setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DropOnly);
    }

protected:
    // Enter and move apply the same test, so the cursor shows a refusal wherever the drag does not
    // come from a list.
    void dragEnterEvent(QDragEnterEvent* e) override { e->setAccepted(fieldOf(e) != nullptr); }
    void dragMoveEvent(QDragMoveEvent* e) override { e->setAccepted(fieldOf(e) != nullptr); }
    // Does not call the base class, which would write into the cell under the cursor. The callback
    // decides which row takes the field.
    void dropEvent(QDropEvent* e) override
    {
        if (auto* item = fieldOf(e)) {
            m_onDrop(item->text());
            e->acceptProposedAction();
        }
    }

private:
    // Finds the dragged field through the source widget and not through the mime data. For a drag
    // from another application source() is null, so such a drag is refused; a list without a
    // current item is refused too.
    static QListWidgetItem* fieldOf(QDropEvent* e)
    {
        auto* list = qobject_cast<QListWidget*>(e->source());
        return list ? list->currentItem() : nullptr;
    }
    std::function<void(const QString&)> m_onDrop;
};

// Makes a cell the user can select but not type into. The grid that receives it by setItem owns it
// from then on.
QTableWidgetItem* fixedCell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// A cell that was never set has no item at all; it reads as empty text.
QString cellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

// A start that fails does not throw: created() stays false, and the caller has to ask for it
// before going on to FormActivate. The services passed by reference have to outlive the window,
// since the destructor still uses them.
Tfrm_Serienbrief::Tfrm_Serienbrief(TDM_DB& dm, TDMGLOBAL& global, TDMSMTP& smtp, QStringList arguments,
                                   LetterWindowHooks hooks, QWidget* parent)
    : QMainWindow(parent), m_dm(dm), m_global(global), m_smtp(smtp), m_hooks(std::move(hooks)),
      m_start(dm, std::move(arguments))
{
    setObjectName(QStringLiteral("frm_Serienbrief"));
    setWindowTitle(QStringLiteral("Serienbriefe"));
    // The widgets come first because the steps below already set the title and fill the combo
    // boxes.
    build();
    // An exception in here is reported with this tag in front of its message, and m_created then
    // keeps its false value.
    kh::runTagged(QStringLiteral("SB-(1) "), [&] {
        m_dm.ProgrammVerzeichnisSetzen();
        m_dm.LoadHelpContext(this);
        // Without a valid tenant there is no data directory to set and no list to fill, so the
        // rest is left out.
        if (!m_start.Erstellen())
            return;
        m_dm.DatenVerzeichnisSetzen();
        setWindowTitle(kh::formCaption(windowTitle(), m_start.mandantName(), QString()));
        fillLists();
        m_created = true;
    });
}

Tfrm_Serienbrief::~Tfrm_Serienbrief()
{
    // Covers a window that is destroyed without having been closed; after a close this call does
    // nothing.
    FormClose();
}

std::unique_ptr<Tfrm_Serienbrief> createLetterWindow(TDM_DB& dm, TDMGLOBAL& global, TDMSMTP& smtp,
                                                     const QStringList& arguments, LetterWindowHooks hooks)
{
    return std::make_unique<Tfrm_Serienbrief>(dm, global, smtp, arguments, std::move(hooks));
}

// Creates actions, menus, tool bar, status panels and pages in an order that matters: the panels
// exist before the combo boxes are connected to them, and the actions before pageChanged switches
// them on or off. No database is open yet, so nothing here may depend on m_letters.
void Tfrm_Serienbrief::build()
{
    // The window is the parent of each action and deletes it; menus and tool bar only refer to it.
    auto action = [&](const QString& text, auto slot) {
        auto* a = new QAction(text, this);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    A_Aufbereiten = action(QStringLiteral("Daten aufbereiten"), &Tfrm_Serienbrief::DatenAufbereiten);
    A_Pruefen = new QAction(QStringLiteral("Prüfen"), this);  // carries no function: the page's button checks
    A_Vorschau = action(QStringLiteral("Vorschau"), &Tfrm_Serienbrief::Vorschau);
    A_Drucken = action(QStringLiteral("Drucken"), &Tfrm_Serienbrief::Drucken);
    A_NeuerText = action(QStringLiteral("Neuen Text"), &Tfrm_Serienbrief::NeuerText);
    A_TextBearbeiten = action(QStringLiteral("Text bearbeiten"), &Tfrm_Serienbrief::TextBearbeiten);
    A_NeuesFormular = action(QStringLiteral("Neues Formular"), &Tfrm_Serienbrief::NeuesFormular);
    A_FormularBearbeiten = action(QStringLiteral("Formular bearbeiten"), &Tfrm_Serienbrief::FormularBearbeiten);
    A_SmtpPruefen = action(QStringLiteral("SMTP prüfen"), &Tfrm_Serienbrief::SmtpPruefen);
    A_MailSenden = action(QStringLiteral("Mail senden"), &Tfrm_Serienbrief::MailSenden);
    A_Ende = action(QStringLiteral("Ende"), &QWidget::close);
    A_Hilfe = action(QStringLiteral("Hilfe"), &Tfrm_Serienbrief::Hilfe);
    A_Hilfe->setShortcut(QKeySequence(Qt::Key_F1));
    // With the window as context, F1 works whichever field has the focus.
    A_Hilfe->setShortcutContext(Qt::WindowShortcut);

    QMenu* daten = menuBar()->addMenu(QStringLiteral("Daten"));
    daten->addActions({A_Aufbereiten, A_Pruefen, A_Vorschau, A_Drucken});
    menuBar()->addMenu(QStringLiteral("Texte"))->addActions({A_NeuerText, A_TextBearbeiten});
    menuBar()->addMenu(QStringLiteral("Formular"))->addActions({A_NeuesFormular, A_FormularBearbeiten});
    QMenu* mail = menuBar()->addMenu(QStringLiteral("Mail"));
    mail->setObjectName(QStringLiteral("MM_Mail"));
    mail->addActions({A_SmtpPruefen, A_MailSenden});
    menuBar()->addAction(A_Ende);

    QToolBar* bar = addToolBar(QStringLiteral("Werkzeuge"));
    bar->addActions({A_Aufbereiten, A_Vorschau, A_Drucken, A_NeuerText, A_TextBearbeiten, A_NeuesFormular,
                     A_FormularBearbeiten, A_MailSenden, A_Hilfe});
    bar->addWidget(new QLabel(QStringLiteral("Textauswahl "), bar));
    CB_Text = new QComboBox(bar);
    CB_Text->setObjectName(QStringLiteral("CB_Text"));
    CB_Text->setMinimumWidth(160);
    bar->addWidget(CB_Text);
    bar->addWidget(new QLabel(QStringLiteral("Formularauswahl"), bar));
    CB_Formular = new QComboBox(bar);
    CB_Formular->setObjectName(QStringLiteral("CB_Formular"));
    CB_Formular->setMinimumWidth(160);
    bar->addWidget(CB_Formular);
    for (int i = 0; i < 4; ++i) {
        SB_Panels[i] = new QLabel(this);
        // Panel 0 takes the spare width because it shows the hints; the others are only as wide as
        // their text.
        statusBar()->addWidget(SB_Panels[i], i == 0 ? 1 : 0);
    }
    connect(CB_Text, &QComboBox::currentTextChanged, this, [this](const QString& t) { SB_Panels[1]->setText(t); });
    connect(CB_Formular, &QComboBox::currentTextChanged, this, [this](const QString& t) { SB_Panels[2]->setText(t); });

    PC = new QTabWidget(this);
    PC->addTab(buildSelection(), QStringLiteral("Datenselektion"));
    PC->addTab(buildAddresses(), QStringLiteral("Adressdaten"));
    PC->addTab(buildMail(), QStringLiteral("E-Mail-Versand"));
    setCentralWidget(PC);
    connect(PC, &QTabWidget::currentChanged, this, &Tfrm_Serienbrief::pageChanged);
    // The tabs were added before the signal was connected, so the state for the first page is set
    // by hand.
    pageChanged(0);
    resize(900, 620);
    kh::CentreOnScreen(this);
    // The application's hints in panel 0 while the window is open.
    kh::ApplicationHint::instance()->setHandler(this, [this] { SB_Panels[0]->setText(kh::ApplicationHint::instance()->Hint()); });
}

void Tfrm_Serienbrief::Hilfe()
{
    // Errors of the help viewer are reported under this tag and do not leave the slot. Without a
    // help hook the call does nothing.
    kh::runTagged(QStringLiteral("FMA-(08)"), [&] {
        if (m_hooks.hilfe)
            m_hooks.hilfe(m_dm.HilfeKontext);
    });
}

// Builds the page where the data are chosen: source, fields, selection and sorting. The two grids
// get their field names by drag from the list, and the public drop methods do the same work
// without a mouse.
QWidget* Tfrm_Serienbrief::buildSelection()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    auto* rg = new QGroupBox(QStringLiteral("Daten"), page);
    auto* rl = new QVBoxLayout(rg);
    RG_Kunden = new QRadioButton(QStringLiteral("Kunden"), rg);
    RG_Lieferanten = new QRadioButton(QStringLiteral("Lieferanten"), rg);
    RG_Kunden->setChecked(true);
    rl->addWidget(RG_Kunden);
    rl->addWidget(RG_Lieferanten);
    // One connection is enough: the two buttons exclude each other, so this one toggles in both
    // directions, and off means customers. Connecting both would reload the field list twice per
    // click.
    connect(RG_Lieferanten, &QRadioButton::toggled, this, [this](bool on) { RG_DatenClick(on); });
    CB1 = new QCheckBox(QStringLiteral("Alle Daten ohne E-Mail Adresse ausblenden?"), page);
    BB_AlleMarkieren = new QPushButton(QStringLiteral("Alle makieren"), page);
    BB_MarkierungenAufheben = new QPushButton(QStringLiteral("Makierungen aufheben"), page);
    connect(BB_AlleMarkieren, &QPushButton::clicked, this, [this] { BB_AlleMarkierenClick(true); });
    connect(BB_MarkierungenAufheben, &QPushButton::clicked, this, [this] { BB_AlleMarkierenClick(false); });

    LB_Felder = new QListWidget(page);
    LB_Felder->setObjectName(QStringLiteral("LB_Felder"));
    LB_Felder->setDragEnabled(true);
    // Fields can be dragged out, but nothing can be dropped here or moved within the list.
    LB_Felder->setDragDropMode(QAbstractItemView::DragOnly);

    SG_Selektion = new FieldDropGrid(3, page, [this](const QString& f) { dropOnSelection(f); });
    SG_Selektion->setObjectName(QStringLiteral("SG_Selektion"));
    SG_Selektion->setHorizontalHeaderLabels({QStringLiteral("Feldname"), QStringLiteral("Von"), QStringLiteral("Bis")});
    SG_Selektion->setColumnWidth(0, 100);
    SG_Selektion->setColumnWidth(1, 80);
    SG_Selektion->setColumnWidth(2, 80);
    // Lets eventFilter take the Enter key before the grid handles it.
    SG_Selektion->installEventFilter(this);
    SG_Sort = new FieldDropGrid(2, page, [this](const QString& f) { dropOnSort(f); });
    SG_Sort->setObjectName(QStringLiteral("SG_Sort"));
    SG_Sort->setHorizontalHeaderLabels({QStringLiteral("Feldname"), QStringLiteral("Sortierfolge (A=ASC D=DESC)")});
    SG_Sort->setColumnWidth(0, 100);
    SG_Sort->setColumnWidth(1, 180);
    // One blank row in each grid gives the first dropped field its place.
    setSelectionRows({SelectionRow()});
    setSortRows({SortRow()});
    // The order cell: "A" and "D" become the words.
    connect(SG_Sort, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Skips rows the program itself is writing and the field name column.
        if (m_filling || item->column() != 1)
            return;
        const QString word = sortOrderTyped(item->text());
        // setText fires itemChanged again. The second pass finds the word already in place and
        // stops, so the comparison is what ends the recursion.
        if (word != item->text())
            item->setText(word);
    });
    BB_SelLoeschen = new QPushButton(QStringLiteral("Zeile löschen"), page);
    BB_SortLoeschen = new QPushButton(QStringLiteral("Zeile löschen"), page);
    connect(BB_SelLoeschen, &QPushButton::clicked, this, &Tfrm_Serienbrief::removeSelectionRow);
    connect(BB_SortLoeschen, &QPushButton::clicked, this, &Tfrm_Serienbrief::removeSortRow);

    grid->addWidget(rg, 0, 0);
    grid->addWidget(CB1, 1, 0);
    grid->addWidget(BB_AlleMarkieren, 2, 0);
    grid->addWidget(BB_MarkierungenAufheben, 3, 0);
    grid->addWidget(LB_Felder, 4, 0, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Selektion"), page), 0, 1);
    grid->addWidget(SG_Selektion, 1, 1, 3, 1);
    grid->addWidget(BB_SelLoeschen, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Sortierung"), page), 5, 1);
    grid->addWidget(SG_Sort, 6, 1);
    grid->addWidget(BB_SortLoeschen, 7, 1);
    return page;
}

// Builds the page with the prepared addresses. The grid is a copy of the address list in
// m_letters: takeAddressEdits carries changes into the list, showAddresses draws the list anew.
QWidget* Tfrm_Serienbrief::buildAddresses()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    DBG_Adressen = new QTableWidget(page);
    DBG_Adressen->setObjectName(QStringLiteral("DBG_Adressen"));
    v->addWidget(DBG_Adressen, 1);
    auto* h = new QHBoxLayout();
    BB_AdressenPruefen = new QPushButton(QStringLiteral("Adressen prüfen"), page);
    BB_AlleAdressen = new QPushButton(QStringLiteral("Markiert alle Datensätze"), page);
    BB_KeineAdressen = new QPushButton(QStringLiteral("Markierungen aufheben"), page);
    CB_AutoSize = new QCheckBox(QStringLiteral("AutoSize Spalten"), page);
    CB_EmailCheck = new QCheckBox(QStringLiteral("E-Mail checken"), page);
    for (QWidget* w : std::initializer_list<QWidget*>{BB_AdressenPruefen, BB_AlleAdressen, BB_KeineAdressen, CB_AutoSize,
                                                       CB_EmailCheck})
        h->addWidget(w);
    v->addLayout(h);
    connect(BB_AdressenPruefen, &QPushButton::clicked, this, &Tfrm_Serienbrief::AdressenPruefen);
    // The edits are taken over first, because showAddresses rebuilds the grid from the list and
    // would drop whatever the list does not have yet.
    auto mark = [this](bool on) {
        if (!m_letters)
            return;
        takeAddressEdits();
        m_letters->addresses().markAll(on);
        showAddresses();
    };
    connect(BB_AlleAdressen, &QPushButton::clicked, this, [mark] { mark(true); });
    connect(BB_KeineAdressen, &QPushButton::clicked, this, [mark] { mark(false); });
    // Shared by both check boxes, but columns are resized only while "AutoSize Spalten" is set.
    // Whether e-mail addresses are checked is read later, in AdressenPruefen.
    auto sizing = [this] {
        if (CB_AutoSize->isChecked())
            DBG_Adressen->resizeColumnsToContents();
    };
    connect(CB_AutoSize, &QCheckBox::toggled, this, sizing);
    connect(CB_EmailCheck, &QCheckBox::toggled, this, sizing);
    connect(DBG_Adressen, &QTableWidget::itemChanged, this, [this] {
        // While showAddresses fills the grid, half of the cells may still be missing or old, so
        // changes are taken over only outside of that.
        if (!m_filling)
            takeAddressEdits();
    });
    return page;
}

// Builds the mail page: sender, subject and attachments, the route with the settings that belong
// to it, and the log. The server fields stay empty here; FormActivate fills them once the database
// is open.
QWidget* Tfrm_Serienbrief::buildMail()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    Ed_Absender = new QLineEdit(page);
    ed_betreff = new QLineEdit(page);
    AttachmentMemo = new QPlainTextEdit(page);
    BB_Anhang = new QPushButton(QStringLiteral("Anhang"), page);
    connect(BB_Anhang, &QPushButton::clicked, this, &Tfrm_Serienbrief::AnhangClick);
    grid->addWidget(new QLabel(QStringLiteral("Absender"), page), 0, 0);
    grid->addWidget(Ed_Absender, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Betreff"), page), 1, 0);
    grid->addWidget(ed_betreff, 1, 1);
    grid->addWidget(AttachmentMemo, 2, 1);
    grid->addWidget(BB_Anhang, 2, 0);

    auto* route = new QGroupBox(QStringLiteral("Mail an"), page);
    auto* rl = new QVBoxLayout(route);
    // The position counts, not the label: MailSenden reads index 1 as SMTP, index 2 as the
    // collective mail and otherwise sends single mails.
    const char* routes[3] = {"Outlook", "SMTP", "MAPI"};
    for (int i = 0; i < 3; ++i) {
        RG_Mailan[i] = new QRadioButton(QString::fromLatin1(routes[i]), route);
        rl->addWidget(RG_Mailan[i]);
        connect(RG_Mailan[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // A change of choice toggles two buttons, one off and one on; only the one switched on
            // acts.
            if (on)
                RG_MailanClick(i);
        });
    }
    grid->addWidget(route, 3, 0);

    GB_Smtp = new QGroupBox(QStringLiteral("SMTP-Einstellungen"), page);
    auto* sl = new QGridLayout(GB_Smtp);
    ed_smtp = new QLineEdit(GB_Smtp);
    ed_user = new QLineEdit(GB_Smtp);
    ed_pass = new QLineEdit(GB_Smtp);
    ed_pass->setEchoMode(QLineEdit::Password);
    ed_port = new QLineEdit(GB_Smtp);
    for (QLineEdit* e : {ed_smtp, ed_user, ed_pass, ed_port})
        e->setReadOnly(true);
    cb_aut = new QCheckBox(QStringLiteral("Authentifizierung"), GB_Smtp);
    auto* check = new QPushButton(QStringLiteral("SMTP prüfen"), GB_Smtp);
    connect(check, &QPushButton::clicked, this, &Tfrm_Serienbrief::SmtpPruefen);
    sl->addWidget(new QLabel(QStringLiteral("Server"), GB_Smtp), 0, 0);
    sl->addWidget(ed_smtp, 0, 1);
    sl->addWidget(new QLabel(QStringLiteral("Benutzer"), GB_Smtp), 1, 0);
    sl->addWidget(ed_user, 1, 1);
    sl->addWidget(new QLabel(QStringLiteral("Passwort"), GB_Smtp), 2, 0);
    sl->addWidget(ed_pass, 2, 1);
    sl->addWidget(new QLabel(QStringLiteral("Port"), GB_Smtp), 3, 0);
    sl->addWidget(ed_port, 3, 1);
    sl->addWidget(cb_aut, 4, 1);
    sl->addWidget(check, 5, 1);
    grid->addWidget(GB_Smtp, 3, 1);

    // The client type is kept but changes nothing: the desktop hand-over
    // knows one way only.
    GB_Client = new QGroupBox(QStringLiteral("&Client type"), page);
    auto* cl = new QVBoxLayout(GB_Client);
    const char* clients[3] = {"&Automatic", "&MAPI", "&Direct"};
    for (int i = 0; i < 3; ++i) {
        RB_Client[i] = new QRadioButton(QString::fromLatin1(clients[i]), GB_Client);
        cl->addWidget(RB_Client[i]);
        connect(RB_Client[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                m_smtp.SetMAPIModus(i);
        });
    }
    // Set after the connections, so that the mail object is told mode 0 as well.
    RB_Client[0]->setChecked(true);
    LV_Clients = new QTreeWidget(GB_Client);
    LV_Clients->setHeaderLabels({QStringLiteral("KeyValue"), QStringLiteral("Client"), QStringLiteral("Path")});
    cl->addWidget(LV_Clients);
    grid->addWidget(GB_Client, 4, 1);

    RichEdit1 = new QPlainTextEdit(page);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit2 = new QTextEdit(page);
    RichEdit2->setReadOnly(true);
    grid->addWidget(new QLabel(QStringLiteral("Protokoll"), page), 5, 0);
    grid->addWidget(RichEdit1, 5, 1);
    grid->addWidget(RichEdit2, 6, 1);
    // Comes last because the slot enables or disables the SMTP and client groups, which have to
    // exist by then.
    RG_Mailan[0]->setChecked(true);
    RG_MailanClick(0);
    return page;
}

// The second start step, taken once: opens the tenant database, creates the letters object, loads
// the field list and copies the mail settings into the page. Returns false when the database does
// not open; errors after that are reported under the tag.
bool Tfrm_Serienbrief::FormActivate()
{
    if (m_activated)
        return true;
    // Set before the database is opened, so that FormClose also calls the closing function after
    // an opening that failed.
    m_activated = true;
    if (!kh::office::openTenantDatabase(m_dm))
        return false;
    return kh::runTagged(QStringLiteral("SB-(2) "), [&] {
        m_letters = std::make_unique<SerialLetters>(m_dm.DB(), m_dm.ReportVerzeichnis);
        // Loads the customer fields, matching the radio button set in buildSelection. This has to
        // wait for m_letters, because the call returns at once without it.
        RG_DatenClick(false);
        // The mail-server row: copied into the page, then closed again.
        kh::TDMBASIS basis(m_dm.DB());
        // The key file is set before the mail query is opened.
        basis.SchluesselDatei = QDir(m_dm.ProgrammVerzeichnis).filePath(QStringLiteral("KISTENHOF.KEY"));
        try {
            basis.Qy_B_Mail.Open();
            const kh::MailEinstellungen& m = basis.Mail;
            ed_smtp->setText(m.server);
            ed_user->setText(m.benutzer);
            ed_pass->setText(m.passwort);
            // Port 0 means that none is stored and is shown as an empty field instead of "0".
            ed_port->setText(m.port ? QString::number(m.port) : QString());
            cb_aut->setChecked(m.authentifizierung);
            Ed_Absender->setText(m.absender);
        } catch (...) {
            // Closes the query on the error path as well, then passes the exception on to
            // runTagged, which reports it.
            basis.Qy_B_Mail.Close();
            throw;
        }
        basis.Qy_B_Mail.Close();
        if (m_hooks.mailHandler) {
            const QStringList handler = m_hooks.mailHandler();
            // An empty answer means that no mail program was found; the client list then stays
            // empty.
            if (!handler.isEmpty())
                LV_Clients->addTopLevelItem(new QTreeWidgetItem(handler));
        }
        PC->setCurrentIndex(0);
    });
}

// Releases what FormActivate acquired. It is reached from both closeEvent and the destructor, and
// m_closed makes the second call do nothing.
void Tfrm_Serienbrief::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    kh::runTagged(QStringLiteral("SB-(3) "), [&] {
        // The letters object was given this database, so it goes before the database is closed.
        m_letters.reset();
        // A window that was only constructed, for example after a refused start, has no tenant
        // database to close.
        if (m_activated)
            kh::office::closeTenantDatabase(m_dm);
    });
}

void Tfrm_Serienbrief::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

// Takes Return and the keypad's Enter away from the selection grid and moves to the next value
// column instead. Returning true keeps the key from the grid; every other event goes the normal
// way.
bool Tfrm_Serienbrief::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SG_Selektion && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            kh::runTagged(QStringLiteral("SB-(30)"), [&] { selectionEnter(key->modifiers() & Qt::ShiftModifier); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Moves through the value columns of one row and leaves out column 0, the fixed field name. With
// three columns last is 2: forward goes 0 to 1, 1 to 2 and 2 to 1; back goes 2 to 1 and 1 to 2.
// The row never changes, and without a current row the first one is used.
void Tfrm_Serienbrief::selectionEnter(bool back)
{
    const int last = SG_Selektion->columnCount() - 1;
    const int row = std::max(0, SG_Selektion->currentRow());
    const int col = SG_Selektion->currentColumn();
    const int next = back ? (col <= 1 ? last : col - 1) : (col >= last ? 1 : col + 1);
    SG_Selektion->setCurrentCell(row, next);
}

// The numbers are the tab positions from build(): 1 is the address page, 2 the mail page. Moving a
// tab means changing them here too.
void Tfrm_Serienbrief::pageChanged(int page)
{
    A_Pruefen->setEnabled(page == 1);
    A_SmtpPruefen->setEnabled(page == 2);
    A_MailSenden->setEnabled(page == 2);
}

// Reads both lists from the report directory again. An empty list gets the single entry Leer,
// which chosen() and the "listed" checks recognise, so that entry must not be replaced by other
// text here alone. The first entry is selected afterwards, so an earlier choice is lost on each
// refill.
void Tfrm_Serienbrief::fillLists()
{
    const QString dir = m_dm.ReportVerzeichnis;
    CB_Text->clear();
    CB_Formular->clear();
    const QStringList texts = letterTexts(dir), forms = letterForms(dir);
    CB_Text->addItems(texts.isEmpty() ? QStringList{Leer} : texts);
    CB_Formular->addItems(forms.isEmpty() ? QStringList{Leer} : forms);
    CB_Text->setCurrentIndex(0);
    CB_Formular->setCurrentIndex(0);
}

// Turns the placeholder entry into an empty string, so callers need to test only for empty.
QString Tfrm_Serienbrief::chosen(QComboBox* box) const
{
    const QString t = box->currentText();
    return t == Leer ? QString() : t;
}

// Switches between customers and suppliers. The field names belong to the chosen table, so the
// list is loaded anew without check marks, and selection and sorting fall back to one blank row
// each.
void Tfrm_Serienbrief::RG_DatenClick(bool suppliers)
{
    if (!m_letters)
        return;
    m_letters->chooseSuppliers(suppliers);
    LB_Felder->clear();
    for (const QString& f : m_letters->fieldList()) {
        auto* item = new QListWidgetItem(f, LB_Felder);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        item->setCheckState(Qt::Unchecked);
    }
    setSelectionRows({SelectionRow()});
    setSortRows({SortRow()});
}

// Reads the grid row by row, including blank rows, so that positions in the result match the grid
// rows. removeSelectionRow relies on this.
QList<SelectionRow> Tfrm_Serienbrief::selectionRows() const
{
    QList<SelectionRow> rows;
    for (int r = 0; r < SG_Selektion->rowCount(); ++r)
        rows.append({cellText(SG_Selektion, r, 0), cellText(SG_Selektion, r, 1), cellText(SG_Selektion, r, 2)});
    return rows;
}

QList<SortRow> Tfrm_Serienbrief::sortRows() const
{
    QList<SortRow> rows;
    for (int r = 0; r < SG_Sort->rowCount(); ++r)
        rows.append({cellText(SG_Sort, r, 0), cellText(SG_Sort, r, 1)});
    return rows;
}

// Rebuilds the whole grid from the list. The field name cell is fixed, so names come in only by
// drop, while the two bounds can be typed.
void Tfrm_Serienbrief::setSelectionRows(const QList<SelectionRow>& rows)
{
    m_filling = true;
    SG_Selektion->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        SG_Selektion->setItem(r, 0, fixedCell(rows[r].field));
        SG_Selektion->setItem(r, 1, new QTableWidgetItem(rows[r].von));
        SG_Selektion->setItem(r, 2, new QTableWidgetItem(rows[r].bis));
    }
    m_filling = false;
}

void Tfrm_Serienbrief::setSortRows(const QList<SortRow>& rows)
{
    // Keeps the itemChanged slot from treating the program's own writing as typed input.
    m_filling = true;
    SG_Sort->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        SG_Sort->setItem(r, 0, fixedCell(rows[r].field));
        SG_Sort->setItem(r, 1, new QTableWidgetItem(rows[r].order));
    }
    m_filling = false;
}

// Reads the rows with whatever bounds are already typed, lets dropField place the name, and writes
// them back only when it reports a change. A field that is refused leaves the grid untouched.
void Tfrm_Serienbrief::dropOnSelection(const QString& field)
{
    QList<SelectionRow> rows = selectionRows();
    if (dropField(rows, field))
        setSelectionRows(rows);
}

void Tfrm_Serienbrief::dropOnSort(const QString& field)
{
    QList<SortRow> rows = sortRows();
    if (dropField(rows, field))
        setSortRows(rows);
}

void Tfrm_Serienbrief::removeSelectionRow()
{
    // The current rows are read first so that bounds typed in the other rows survive the rebuild.
    // currentRow() is -1 when no cell is current, and removeRow gets that value as it is.
    QList<SelectionRow> rows = selectionRows();
    removeRow(rows, SG_Selektion->currentRow());
    setSelectionRows(rows);
}

void Tfrm_Serienbrief::removeSortRow()
{
    QList<SortRow> rows = sortRows();
    removeRow(rows, SG_Sort->currentRow());
    setSortRows(rows);
}

// Checks or unchecks the fields on the selection page; the marks on the addresses have their own
// buttons.
void Tfrm_Serienbrief::BB_AlleMarkierenClick(bool on)
{
    for (int i = 0; i < LB_Felder->count(); ++i)
        LB_Felder->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Collects the checked fields, the e-mail filter and both grids and has m_letters fetch the
// addresses. On success the grid on the address page is filled; before FormActivate the call does
// nothing.
void Tfrm_Serienbrief::DatenAufbereiten()
{
    if (!m_letters)
        return;
    QSet<QString> checked;
    for (int i = 0; i < LB_Felder->count(); ++i)
        if (LB_Felder->item(i)->checkState() == Qt::Checked)
            checked.insert(LB_Felder->item(i)->text());
    // An empty message means success. Otherwise it names what was wrong, such as a value that does
    // not fit its field, and the address grid is left as it was.
    const QString message = m_letters->prepare(checked, CB1->isChecked(), selectionRows(), sortRows());
    if (!message.isEmpty()) {
        kh::showInformation(message);
        return;
    }
    // The default fields show checked, as they were fetched.
    const QStringList fetched = m_letters->addresses().columns;
    for (int i = 0; i < LB_Felder->count(); ++i)
        if (fetched.contains(LB_Felder->item(i)->text()))
            LB_Felder->item(i)->setCheckState(Qt::Checked);
    showAddresses();
}

// Draws the grid anew from the address list. Grid row and column numbers equal those of the list,
// and takeAddressEdits depends on that, so the grid must not be sorted or rearranged on its own.
void Tfrm_Serienbrief::showAddresses()
{
    if (!m_letters)
        return;
    const AddressList& list = m_letters->addresses();
    // Each cell written below fires itemChanged, and without this flag every one of them would
    // copy a half-filled grid back into the list.
    m_filling = true;
    DBG_Adressen->clear();
    DBG_Adressen->setColumnCount(int(list.columns.size()));
    DBG_Adressen->setHorizontalHeaderLabels(list.columns);
    DBG_Adressen->setRowCount(int(list.rows.size()));
    for (int r = 0; r < list.rows.size(); ++r)
        for (int c = 0; c < list.columns.size(); ++c) {
            auto* item = new QTableWidgetItem();
            if (c == 0) {
                // Column 0 is the mark: it can be ticked but not typed into, and it shows no text.
                item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
                item->setCheckState(list.marked(r) ? Qt::Checked : Qt::Unchecked);
            } else {
                item->setText(list.rows[r].value(c).toString());
            }
            DBG_Adressen->setItem(r, c, item);
        }
    if (CB_AutoSize->isChecked())
        DBG_Adressen->resizeColumnsToContents();
    m_filling = false;
}

// Copies marks and typed text from the grid into the address list. Both sizes limit the loops, so
// a grid that does not match the list cannot lead outside either of them.
void Tfrm_Serienbrief::takeAddressEdits()
{
    if (!m_letters)
        return;
    AddressList& list = m_letters->addresses();
    for (int r = 0; r < list.rows.size() && r < DBG_Adressen->rowCount(); ++r)
        for (int c = 0; c < list.columns.size() && c < DBG_Adressen->columnCount(); ++c) {
            const QTableWidgetItem* item = DBG_Adressen->item(r, c);
            if (!item)
                continue;
            if (c == 0)
                list.rows[r][c] = item->checkState() == Qt::Checked;
            else if (item->text() != list.rows[r][c].toString())
                list.rows[r][c] = item->text();
        }
}

// Guards the functions that need addresses: it shows the reason itself, so callers simply return
// on false.
bool Tfrm_Serienbrief::prepared()
{
    if (m_letters && m_letters->prepared())
        return true;
    kh::showInformation(ErstAufbereitenText);
    return false;
}

// Checks the addresses as they stand in the grid. The callback asks after a faulty address whether
// to go on; anything but Yes answers false. The grid is then redrawn, so that any change made to
// the list shows.
void Tfrm_Serienbrief::AdressenPruefen()
{
    if (!prepared())
        return;
    takeAddressEdits();
    checkAddresses(m_letters->addresses(), m_letters->table(), CB_EmailCheck->isChecked(), [](int) {
        return kh::prompts().show(kh::PromptKind::Warning, QString(), QStringLiteral("Adresse fehlerhaft - Weiter prüfen?"),
                                  kh::PromptYes | kh::PromptNo)
            == kh::PromptYes;
    });
    showAddresses();
}

void Tfrm_Serienbrief::NeuerText()
{
    QString dir = m_dm.ReportVerzeichnis;
    // The closing slash marks the argument as a directory, so the editor gets a place for the new
    // text and not a file.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    // Without an editor hook nothing happens; the error is shown only when the hook reports that
    // the start failed.
    if (m_hooks.editorStart && !m_hooks.editorStart({dir}))
        kh::showError(QStringLiteral("Fehler beim Start des Editors !"));
    fillLists();
}

// There are three cases: a chosen text is opened by its full path, a list without a choice asks
// for one, and with no texts at all the editor is started without a file.
void Tfrm_Serienbrief::TextBearbeiten()
{
    kh::runTagged(QStringLiteral("SB-(7) "), [&] {
        const bool listed = CB_Text->count() > 0 && !(CB_Text->count() == 1 && CB_Text->itemText(0) == Leer);
        if (listed && chosen(CB_Text).isEmpty()) {
            kh::showInformation(QStringLiteral("Wählen Sie einen Text aus."));
            return;
        }
        const QStringList args = listed ? QStringList{QDir(m_dm.ReportVerzeichnis).filePath(chosen(CB_Text))} : QStringList{};
        if (m_hooks.editorStart && !m_hooks.editorStart(args))
            kh::showError(QStringLiteral("Fehler beim Start des Editors !"));
    });
    fillLists();
}

// Opens the designer on an empty form bound to the prepared addresses. The data are checked before
// the name is asked, so the user does not type a name for nothing.
void Tfrm_Serienbrief::NeuesFormular()
{
    if (!prepared())
        return;
    kh::runTagged(QStringLiteral("SB-(5) "), [&] {
        // A cancelled dialog gives an empty name and ends the function before the shared report is
        // touched.
        const QString name = m_hooks.askFormName ? newFormFileName(m_hooks.askFormName()) : QString();
        if (name.isEmpty())
            return;
        kh::report::Report& report = m_global.ReportGlobal;
        // The report is shared and may still hold the last form, so it is emptied before the
        // addresses are bound. ReportPfad tells the designer under which file the form is saved.
        report.Clear();
        m_letters->bindPipelines(report);
        m_global.ReportPfad = QDir(m_dm.ReportVerzeichnis).filePath(name);
        if (m_hooks.designer)
            m_hooks.designer();
    });
    // The new form may have been saved by now, so the lists are read again.
    fillLists();
}

// Opens the chosen form in the designer, with addresses and letter text loaded. If the directory
// has no form yet, this turns into creating a new one.
void Tfrm_Serienbrief::FormularBearbeiten()
{
    if (!prepared())
        return;
    const bool listed = !(CB_Formular->count() == 1 && CB_Formular->itemText(0) == Leer) && CB_Formular->count() > 0;
    if (!listed) {
        NeuesFormular();
        return;
    }
    if (chosen(CB_Formular).isEmpty()) {
        kh::showInformation(QStringLiteral("Formular auswählen !"));
        return;
    }
    kh::runTagged(QStringLiteral("SB-(5) "), [&] {
        kh::report::Report& report = m_global.ReportGlobal;
        // The result is not used: a form that lacks the text item can still be opened and edited,
        // whereas printing refuses it.
        m_letters->loadLetter(report, chosen(CB_Formular), chosen(CB_Text));
        m_global.ReportPfad = report.TemplateFile;
        if (m_hooks.designer)
            m_hooks.designer();
    });
    fillLists();
}

// The common path of preview and print. It goes on only with prepared addresses, a text and a
// form, and each missing part has its own message. Marks play no role here, since they count for
// the mails only.
void Tfrm_Serienbrief::letterOutput(bool print)
{
    if (!prepared())
        return;
    if (chosen(CB_Text).isEmpty()) {
        kh::showInformation(QStringLiteral("Wählen Sie ein Dokument aus !"));
        return;
    }
    if (chosen(CB_Formular).isEmpty()) {
        kh::showInformation(QStringLiteral("Formular auswählen !"));
        return;
    }
    kh::runTagged(QStringLiteral("SEBR-(20) "), [&] {
        // Takes over the last edits first, so that the letters carry what the grid shows.
        takeAddressEdits();
        kh::report::Report& report = m_global.ReportGlobal;
        SB_Panels[1]->setText(chosen(CB_Text));
        SB_Panels[2]->setText(chosen(CB_Formular));
        if (!m_letters->loadLetter(report, chosen(CB_Formular), chosen(CB_Text))) {
            kh::showInformation(KeinRichTextText);
            // Letters without their text are no letters: print stops, the
            // preview shows the form as it is.
            if (print)
                return;
        }
        if (!print) {
            if (m_hooks.preview)
                m_hooks.preview(report);
            return;
        }
        // The report object is shared, and an earlier output may have left it on another device,
        // so the printer is set each time.
        report.DeviceType = kh::report::DevicePrinter;
        report.DocumentName.clear();
        // False means that the user cancelled the printer dialog. Without this hook the report is
        // printed with its present settings.
        if (m_hooks.printerDialog && !m_hooks.printerDialog(report))
            return;
        report.Print();
    });
}

void Tfrm_Serienbrief::Vorschau()
{
    letterOutput(false);
}

void Tfrm_Serienbrief::Drucken()
{
    letterOutput(true);
}

// Enables only the settings that belong to the route: the server group for SMTP, the client group
// for the collective mail, and neither for single mails.
void Tfrm_Serienbrief::RG_MailanClick(int route)
{
    GB_Smtp->setEnabled(route == int(MailRoute::Smtp));
    GB_Client->setEnabled(route == int(MailRoute::Sammel));
}

void Tfrm_Serienbrief::AnhangClick()
{
    if (!m_hooks.chooseAttachments)
        return;
    // One path per line, the form in which MailSenden reads the attachments back; the user can
    // also edit them by hand.
    for (const QString& f : m_hooks.chooseAttachments())
        AttachmentMemo->appendPlainText(f);
}

void Tfrm_Serienbrief::log(const QString& line)
{
    RichEdit1->appendPlainText(line);
}

// Checks with the values shown on the page, not with those stored in the database. The lines are
// added to the log, which is cleared only when a mailing starts.
void Tfrm_Serienbrief::SmtpPruefen()
{
    const SmtpFields fields{ed_smtp->text(), ed_user->text(), ed_pass->text(), ed_port->text(), cb_aut->isChecked()};
    for (const QString& line : checkSmtp(m_smtp, fields))
        log(line);
}

// Sends the chosen text to the marked addresses. The questions and the loading of the text come
// before anything is sent, so a cancel or an unreadable file ends the function with no mail gone
// out.
void Tfrm_Serienbrief::MailSenden()
{
    RichEdit1->clear();
    RichEdit2->clear();
    const bool listed = !(CB_Text->count() == 1 && CB_Text->itemText(0) == Leer) && CB_Text->count() > 0;
    // Without any text there is nothing to send, and the function ends without a message.
    if (!listed)
        return;
    if (chosen(CB_Text).isEmpty()) {
        kh::showInformation(QStringLiteral("Wählen Sie einen Text aus."));
        return;
    }
    if (ed_betreff->text().isEmpty()
        && kh::prompts().show(kh::PromptKind::Confirmation, QString(),
                              QStringLiteral("Sie haben keinen Betreff eingegeben! Soll trotzdem versendet werden?"),
                              kh::PromptOk | kh::PromptCancel)
            != kh::PromptOk)
        return;
    QTextDocument text;
    const QString error = kh::richtext::loadDocument(QDir(m_dm.ReportVerzeichnis).filePath(chosen(CB_Text)), text);
    if (!error.isEmpty()) {
        kh::showError(error);
        return;
    }
    // The local document is gone at the end of this function, so the viewer gets a copy of its
    // own. It is set before the question below, so the text is already in place when the user
    // decides.
    RichEdit2->setDocument(text.clone(RichEdit2));
    if (kh::prompts().show(kh::PromptKind::Warning, QString(), QStringLiteral("Mailversandt jetzt starten?"),
                           kh::PromptYes | kh::PromptNo)
        != kh::PromptYes)
        return;
    takeAddressEdits();
    MailJob job;
    // The radio buttons at 1 and 2 are asked for by position; everything else means single mails,
    // so a route is always set.
    job.route = RG_Mailan[1]->isChecked() ? MailRoute::Smtp : RG_Mailan[2]->isChecked() ? MailRoute::Sammel : MailRoute::Einzeln;
    job.sender = Ed_Absender->text();
    job.subject = ed_betreff->text();
    // Mails carry the text without its formatting; the formatted version is only shown in the
    // viewer.
    job.body = kh::richtext::plainTextOf(text);
    // Empty lines and blanks around a path are dropped: the lines " a.pdf ", "" and "b.pdf" give
    // the two attachments a.pdf and b.pdf.
    for (const QString& line : AttachmentMemo->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty())
            job.attachments << line.trimmed();
    job.smtp = {ed_smtp->text(), ed_user->text(), ed_pass->text(), ed_port->text(), cb_aut->isChecked()};
    // Gives the reference below something to refer to when the window was never activated; the run
    // then works on an empty list.
    static const AddressList none;
    const AddressList& list = m_letters ? m_letters->addresses() : none;
    const QString emailColumn = m_letters ? m_letters->table().emailColumn : customerTable().emailColumn;
    runMailing(job, list, emailColumn, m_smtp, m_hooks.failureBox, [this](const QString& line) { log(line); });
}

// Supplies the real dialogs and programs behind the window, while tests put their own functions in
// their place. The functions keep references to dm and global, so both have to live longer than
// the window that uses the hooks.
LetterWindowHooks programHooks(TDM_DB& dm, TDMGLOBAL& global)
{
    LetterWindowHooks h;
    h.editorStart = [&dm](const QStringList& args) {
        const QString program = QStringLiteral("KHEDITOR");
        // Looks for the editor in the program directory first, because the caller needs false to
        // show its error message.
        if (!QFileInfo::exists(QDir(dm.ProgrammVerzeichnis).filePath(program)))
            return false;
        kh::ExecuteFile(program, args, dm.ProgrammVerzeichnis);
        return true;
    };
    h.designer = [&global] {
        // The designer works on the report and path that NeuesFormular or FormularBearbeiten has
        // just put into global. exec() waits until it is closed, so the lists are read again only
        // afterwards.
        kh::ReportEditor editor(global, QStringLiteral("Formular"), kh::applicationMainWindow());
        editor.askName = [] { return QInputDialog::getText(nullptr, QStringLiteral("Neues Formular"), QStringLiteral("Name")); };
        editor.exec();
    };
    h.askFormName = [] { return QInputDialog::getText(nullptr, QStringLiteral("Neues Formular"), QStringLiteral("Name")); };
    h.printerDialog = [](kh::report::Report& report) {
        QPrinter printer;
        QPrintDialog dialog(&printer);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        report.PrinterName = printer.printerName();
        // Never passes on fewer than one copy, whatever the printer reports.
        report.Copies = std::max(1, printer.copyCount());
        return true;
    };
    h.preview = [](kh::report::Report& report) { kh::ZeigeReportAufBildschirm(report); };
    h.hilfe = [&dm](int context) { kh::helpViewer().DisplayHelpByContext(context, dm.HilfeDatei); };
    h.chooseAttachments = [] {
        QFileDialog dialog(nullptr, QString(), QString(), QStringLiteral("All files (*.*)"));
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Add"));
        // A cancelled dialog gives an empty list, so nothing is added to the attachments.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList{};
    };
    h.failureBox = [](const QString& caption, const QString& text) {
        QMessageBox::critical(kh::applicationMainWindow(), caption, text);
    };
    // Asks the desktop which program handles mailto links. The three strings match the columns of
    // the client list: key, client and path.
    h.mailHandler = [] {
        QProcess p;
        p.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/mailto")});
        // Limits the wait to three seconds, since this runs while the window is being activated. A
        // missing or slow xdg-mime gives an empty list, as does an empty answer.
        if (!p.waitForFinished(3000))
            return QStringList{};
        const QString desktop = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        if (desktop.isEmpty())
            return QStringList{};
        return QStringList{QStringLiteral("mailto"), desktop, QStringLiteral("xdg-email")};
    };
    return h;
}

} // namespace kh::khsbrief
