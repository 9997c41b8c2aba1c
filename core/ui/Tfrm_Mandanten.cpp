/*
 * Runs the login dialog, which also maintains the list of tenants. The list in TDM_DB holds the
 * rows and the current row; the grid mirrors it, and a row chosen in the grid is written back to
 * it. Editing copies a record into the input page, where m_editing, m_editRow and m_creationMode
 * say what saving has to do: replace a row, append one, or create the tenant first. Logging in
 * hands the current row to TDM_DB, checks its directory and then user and password. The outcome is
 * kept in m_result, which ShowAnmeldung returns.
 */
#include "core/ui/Tfrm_Mandanten.h"

#include "core/app/ParameterDefaults.h"
#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/app/UserRights.h"
#include "core/dbmaint/NeuerMandant.h"
#include "core/dbmaint/TDMREORG.h"
#include "core/ui/ApplicationHint.h"
#include "core/ui/ConnectionTest.h"
#include "core/ui/DBGrid.h"
#include "core/ui/MakerContact.h"
#include "core/ui/StatusBar.h"
#include "core/ui/TenantDialogRules.h"
#include "core/ui/TenantListModel.h"
#include "core/ui/UiServices.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace kh {

namespace {

// A label whose text runs bottom-up, for the left strip.
class VerticalLabel : public QLabel
{
public:
    VerticalLabel(const QString& text, int pixelSize, QWidget* parent)
        : QLabel(text, parent)
    {
        QFont f = font();
        f.setPixelSize(pixelSize);
        f.setBold(true);
        setFont(f);
        // The text lies on its side, so the height of the font decides the width of the label.
        setMinimumWidth(fontMetrics().height() + 6);
    }
    // Width and height are swapped against a normal label: the length of the text becomes the
    // height, with 6 pixels of margin at both ends.
    QSize sizeHint() const override
    {
        return {fontMetrics().height() + 6, fontMetrics().horizontalAdvance(text()) + 12};
    }
    // The small height lets the window shrink below the length of the text, which is then cut off.
    QSize minimumSizeHint() const override { return {fontMetrics().height() + 6, 20}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(Qt::white);
        // Moving the origin to the bottom left and turning by -90 degrees makes x run upwards and
        // y to the right. The text rectangle therefore takes its width from height(), and its left
        // margin of 6 lies 6 pixels above the bottom edge.
        p.translate(0, height());
        p.rotate(-90);
        p.drawText(QRect(6, 0, height() - 12, width()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

const QColor FocusColour(0, 255, 0);         // lime
const QColor LeftColour(0xFB, 0xF3, 0xC6);   // light yellow 13038587

void setBase(QWidget* w, const QColor& colour)
{
    // Works on a copy of the widget's palette, so that the other colour roles keep their values.
    QPalette p = w->palette();
    p.setColor(QPalette::Base, colour);
    w->setPalette(p);
}

} // namespace

// The order of the steps matters: firstActivation writes into a status panel and refreshes the
// grid, so the pages and the panels must exist before it runs.
Tfrm_Mandanten::Tfrm_Mandanten(TDM_DB& dm, TDMREORG& reorg, QWidget* parent)
    : TFrm_Standard(parent)
    , m_dm(dm)
    , m_reorg(reorg)
{
    setObjectName(QStringLiteral("frm_Mandanten"));
    setWindowTitle(QStringLiteral("Mandantenverwaltung"));
    DesignWidth = 760;
    DesignHeight = 470;
    Panel1->hide(); // the login has no notes, help or close buttons of its own
    // Kept as a replaceable function; DBCheckClick calls it with host and port for an Internet
    // tenant.
    tcpTest = [](QWidget* p, const QString& host, int port) { return runConnectionTest(p, host, port); };

    auto* row = new QHBoxLayout(Client);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Left strip: picture (double-click restores the list), the title and the maker.
    auto* strip = new QFrame(Client);
    strip->setObjectName(QStringLiteral("PA_Links"));
    strip->setAutoFillBackground(true);
    QPalette sp = strip->palette();
    sp.setColor(QPalette::Window, QColor(0, 96, 96));
    strip->setPalette(sp);
    auto* stripLayout = new QVBoxLayout(strip);
    Image = new QLabel(strip);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(40, 40));
    Image->setToolTip(QStringLiteral("Mit Doppelklick hierauf wird der alte Stand der Mandantentabelle geladen"));
    // A QLabel has no double-click signal, so eventFilter catches the event and calls
    // RestoreClick.
    Image->installEventFilter(this);
    stripLayout->addWidget(Image, 0, Qt::AlignHCenter);
    stripLayout->addWidget(new VerticalLabel(QStringLiteral("Anmeldung"), 24, strip), 1, Qt::AlignHCenter);
    const MakerContact& maker = makerContact();
    LB_Hersteller = new VerticalLabel(maker.firma + QLatin1Char(' ') + maker.rechtsform, 11, strip);
    LB_Hersteller->setObjectName(QStringLiteral("LB_Hersteller"));
    stripLayout->addWidget(LB_Hersteller, 1, Qt::AlignHCenter);
    row->addWidget(strip);

    auto* right = new QVBoxLayout;
    PA_Header = new QLabel(QStringLiteral("KISTENHOF2000"), Client);
    PA_Header->setObjectName(QStringLiteral("PA_Header"));
    QFont hf = PA_Header->font();
    hf.setPixelSize(20);
    hf.setBold(true);
    PA_Header->setFont(hf);
    PA_Header->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    PA_Header->setAlignment(Qt::AlignCenter);
    PA_Header->setMinimumHeight(36);
    PA_Header->installEventFilter(this);
    right->addWidget(PA_Header);

    PageControl = new QTabWidget(Client);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // The order of these calls is the order of the tabs. The buttons of one page may name a page
    // built later, because their lambdas read the pointer when clicked.
    buildMandantenPage();
    buildNeuanlagePage();
    buildProtokollPage();
    right->addWidget(PageControl, 1);
    row->addLayout(right, 1);

    // Panel 0 shows the hint of the control under the mouse, panel 1 the path of the tenant list's
    // file.
    SB1->addPanel(360);
    SB1->addPanel(360);

    // Connected after the pages were built: adding the first tab already emits currentChanged, at
    // a time when PA_Eingabe does not exist.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (PageControl->widget(index) == TS_Mandanten)
            PA_Eingabe->setEnabled(false);
    });
    PageControl->setCurrentWidget(TS_Mandanten);
    // The first tab is current already, so the call above emits no signal and the input panel must
    // be disabled here.
    PA_Eingabe->setEnabled(false);
    firstActivation();
    E_User->setFocus();
}

Tfrm_Mandanten::~Tfrm_Mandanten() = default;

// Builds the list page: the grid, its buttons and the login fields. The grid has no record of its
// own choice; currentRow() asks the list, which the selection signal keeps in step.
void Tfrm_Mandanten::buildMandantenPage()
{
    TS_Mandanten = new QWidget;
    auto* layout = new QVBoxLayout(TS_Mandanten);
    DBGrid1 = new QTableView(TS_Mandanten);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    m_model = new TenantListModel(m_dm.MD_MAND(), this);
    DBGrid1->setModel(m_model);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    letFocusLeaveByKey(DBGrid1);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->setMouseTracking(true);
    // The design widths, but never narrower than the column's title.
    const int widths[] = {30, 120, 380, 35};
    // The titles are measured in bold, so that they also fit when the header draws them that way.
    // A title of 40 pixels gives max(30, 40 + 16) = 56 for the first column.
    QFont fett = DBGrid1->horizontalHeader()->font();
    fett.setBold(true);
    const QFontMetrics titel(fett);
    // The 4 must match the number of widths and the model's columnCount.
    for (int c = 0; c < 4; ++c) {
        const QString text = m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        DBGrid1->setColumnWidth(c, std::max(widths[c], titel.horizontalAdvance(text) + 16));
    }
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { sortBy(c); });
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { SchnellAnmeldung(); });
    // Must follow setModel, which gives the grid a new selection model. An invalid index, as after
    // a reset, is ignored, so the list keeps its row and syncGridToList can restore it.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && current.row() < m_dm.MD_MAND().count()) {
                    m_dm.MD_MAND().setCurrentRow(current.row());
                    DBGrid1->setToolTip(tenantRowHint(m_dm.MD_MAND().rows().at(current.row())));
                }
            });
    layout->addWidget(DBGrid1, 1);

    auto* buttons = new QHBoxLayout;
    // Captures by reference and is used within this method alone, so buttons is still valid at
    // each call.
    const auto button = [&](const QString& caption, const char* name, const QString& hint) {
        auto* b = new QPushButton(caption, TS_Mandanten);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        buttons->addWidget(b);
        return b;
    };
    BT_Aendern = button(QStringLiteral("Bearbeiten"), "BT_Aendern", QStringLiteral("Bearbeiten des aktuellen Mandanten"));
    BT_Loeschen = button(QStringLiteral("Löschen"), "BT_Loeschen", QStringLiteral("Löscht den ausgewählten Mandanten"));
    BT_Abbruch = button(QStringLiteral("Abbruch"), "BT_Abbruch", QStringLiteral("Abbruch der Bearbeitung"));
    BT_Neu = button(QStringLiteral("Neu"), "BT_Neu", QStringLiteral("Legt einen neuen Mandanten an"));
    BT_ADDLink = button(QStringLiteral("ADD-Link"), "BT_ADDLink",
                        QStringLiteral("erstellt einen Mandanteneintrag für einen bestehenden Mandanten"));
    layout->addLayout(buttons);
    connect(BT_Aendern, &QPushButton::clicked, this, [this] { AendernExecute(); });
    connect(BT_Loeschen, &QPushButton::clicked, this, [this] { LoeschenExecute(); });
    connect(BT_Abbruch, &QPushButton::clicked, this, [this] { AbbruchExecute(); });
    connect(BT_Neu, &QPushButton::clicked, this, [this] { NeuExecute(); });
    connect(BT_ADDLink, &QPushButton::clicked, this, [this] { ADDLinkExecute(); });

    auto* login = new QHBoxLayout;
    login->addWidget(new QLabel(QStringLiteral("Benutzer"), TS_Mandanten));
    E_User = new QLineEdit(TS_Mandanten);
    E_User->setObjectName(QStringLiteral("E_User"));
    login->addWidget(E_User);
    login->addWidget(new QLabel(QStringLiteral("Passwort"), TS_Mandanten));
    E_Passwort = new QLineEdit(TS_Mandanten);
    E_Passwort->setObjectName(QStringLiteral("E_Passwort"));
    E_Passwort->setEchoMode(QLineEdit::Password);
    login->addWidget(E_Passwort);
    BT_Auswaehlen = new QPushButton(QStringLiteral("Auswählen"), TS_Mandanten);
    BT_Auswaehlen->setObjectName(QStringLiteral("BT_Auswaehlen"));
    login->addWidget(BT_Auswaehlen);
    layout->addLayout(login);
    connect(BT_Auswaehlen, &QPushButton::clicked, this, [this] { AuswaehlenClick(); });
    // The filter colours the field that has the focus and, in E_User, turns the arrow keys into
    // moves in the grid.
    for (QLineEdit* e : {E_User, E_Passwort})
        e->installEventFilter(this);

    PageControl->addTab(TS_Mandanten, QStringLiteral("Mandanten"));
}

// Builds the input page. loadPanel fills its fields and readPanel collects them again, so a new
// field has to be added in both.
void Tfrm_Mandanten::buildNeuanlagePage()
{
    TS_Neuanlage = new QWidget;
    auto* outer = new QVBoxLayout(TS_Neuanlage);
    PA_Eingabe = new QWidget(TS_Neuanlage);
    PA_Eingabe->setObjectName(QStringLiteral("PA_Eingabe"));
    auto* form = new QGridLayout(PA_Eingabe);
    int line = 0;
    // Adds one form row of label, field and optional extra widget and moves line on, so the rows
    // appear in the order of the calls.
    const auto field = [&](const QString& caption, QWidget* w, QWidget* extra = nullptr) {
        form->addWidget(new QLabel(caption, PA_Eingabe), line, 0);
        form->addWidget(w, line, 1);
        if (extra)
            form->addWidget(extra, line, 2);
        ++line;
    };
    E_Nummer = new QLineEdit(PA_Eingabe);
    // The number comes with the record that was loaded and goes back unchanged with readPanel.
    E_Nummer->setReadOnly(true);
    field(QStringLiteral("Nummer"), E_Nummer);
    E_Bezeichnung = new QLineEdit(PA_Eingabe);
    E_Bezeichnung->setObjectName(QStringLiteral("E_Bezeichnung"));
    E_Bezeichnung->setMaxLength(100);
    field(QStringLiteral("Bezeichnung"), E_Bezeichnung);
    E_Verzeichnis = new QLineEdit(PA_Eingabe);
    E_Verzeichnis->setObjectName(QStringLiteral("E_Verzeichnis"));
    E_Verzeichnis->setMaxLength(255);
    BT_Verzeichnis = new QPushButton(QStringLiteral("..."), PA_Eingabe);
    field(QStringLiteral("Mandantenverzeichnis"), E_Verzeichnis, BT_Verzeichnis);
    connect(BT_Verzeichnis, &QPushButton::clicked, this, [this] {
        // Starts at the directory already entered, or at the program's directory when the field is
        // empty. A cancelled dialog returns an empty string and changes nothing.
        const QString start = E_Verzeichnis->text().isEmpty() ? m_dm.ProgrammVerzeichnis : E_Verzeichnis->text();
        const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Wählen Sie ein Verzeichnis aus :"), start);
        if (!dir.isEmpty())
            DirectoryChosen(dir);
    });
    E_DBUser = new QLineEdit(PA_Eingabe);
    E_DBUser->setMaxLength(10);
    field(QStringLiteral("Benutzer"), E_DBUser);
    E_DBPasswort = new QLineEdit(PA_Eingabe);
    E_DBPasswort->setMaxLength(10);
    E_DBPasswort->setEchoMode(QLineEdit::Password);
    field(QStringLiteral("Passwort"), E_DBPasswort);
    CB_Servertyp = new QComboBox(PA_Eingabe);
    CB_Servertyp->setObjectName(QStringLiteral("CB_Servertyp"));
    // The order is fixed: the server kind is the index plus 1, so "Internet" at index 2 stands for
    // kind 3. loadPanel, readPanel and applyServerKind rely on it.
    CB_Servertyp->addItems({QStringLiteral("Local"), QStringLiteral("Remote"), QStringLiteral("Internet")});
    LB_Server = new QLabel(PA_Eingabe);
    LB_Server->setObjectName(QStringLiteral("LB_Server"));
    field(QStringLiteral("Servertyp"), CB_Servertyp, LB_Server);
    // Connected after addItems, which already selects the first entry: applyServerKind uses
    // E_UNCPfad, which is created further down.
    connect(CB_Servertyp, &QComboBox::currentIndexChanged, this, [this] { applyServerKind(); });
    E_UNCPfad = new QLineEdit(PA_Eingabe);
    E_UNCPfad->setObjectName(QStringLiteral("E_UNCPfad"));
    E_UNCPfad->setMaxLength(255);
    BT_UNC = new QPushButton(QStringLiteral("UNC"), PA_Eingabe);
    field(QStringLiteral("UNC-Pfad"), E_UNCPfad, BT_UNC);
    connect(BT_UNC, &QPushButton::clicked, this, [this] { UNCClick(); });
    E_Host = new QLineEdit(PA_Eingabe);
    E_Host->setMaxLength(100);
    field(QStringLiteral("HOST"), E_Host);
    E_Port = new QSpinBox(PA_Eingabe);
    // The spin box clamps a number from outside this range, so a stored 70000 would be loaded as
    // 65535.
    E_Port->setRange(0, 65535);
    field(QStringLiteral("PORT"), E_Port);
    LB_Status = new QLabel(QStringLiteral("NEU !"), PA_Eingabe);
    LB_Status->setObjectName(QStringLiteral("LB_Status"));
    form->addWidget(LB_Status, line++, 1);

    // Progress bar and status text of a tenant's creation; SpeichernClick shows the group just
    // while the creation runs.
    GB_Anlage = new QWidget(PA_Eingabe);
    auto* gb = new QVBoxLayout(GB_Anlage);
    ProgressBar1 = new QProgressBar(GB_Anlage);
    LB_Anlage = new QLabel(GB_Anlage);
    gb->addWidget(ProgressBar1);
    gb->addWidget(LB_Anlage);
    GB_Anlage->hide();
    form->addWidget(GB_Anlage, line++, 0, 1, 3);
    // Stays out of sight; HeaderClick switches it and SpeichernClick reads it to choose the way of
    // creation.
    CB_Dictionary = new QCheckBox(QStringLiteral("Neuanlage über Dictionary"), PA_Eingabe);
    CB_Dictionary->hide();
    form->addWidget(CB_Dictionary, line++, 0, 1, 3);

    auto* buttons = new QHBoxLayout;
    const auto button = [&](const QString& caption) {
        auto* b = new QPushButton(caption, PA_Eingabe);
        buttons->addWidget(b);
        return b;
    };
    BT_DBCheck = button(QStringLiteral("DB - Check"));
    BT_Zurueck = button(QStringLiteral("zurück"));
    BT_Protokoll = button(QStringLiteral("Protokoll"));
    BT_Speichern = button(QStringLiteral("speichern"));
    form->addLayout(buttons, line++, 0, 1, 3);
    connect(BT_DBCheck, &QPushButton::clicked, this, [this] { DBCheckClick(); });
    connect(BT_Zurueck, &QPushButton::clicked, this, [this] { ZurueckClick(); });
    connect(BT_Protokoll, &QPushButton::clicked, this, [this] { PageControl->setCurrentWidget(TS_Protokoll); });
    connect(BT_Speichern, &QPushButton::clicked, this, [this] { SpeichernClick(); });

    outer->addWidget(PA_Eingabe);
    outer->addStretch(1);
    PageControl->addTab(TS_Neuanlage, QStringLiteral("Neuanlage"));
}

// The page collects the logs of the creations of this session of the dialog; texts are appended
// and not cleared between them.
void Tfrm_Mandanten::buildProtokollPage()
{
    TS_Protokoll = new QWidget;
    auto* layout = new QVBoxLayout(TS_Protokoll);
    MM_Protokoll = new QPlainTextEdit(TS_Protokoll);
    MM_Protokoll->setObjectName(QStringLiteral("MM_Protokoll"));
    MM_Protokoll->setReadOnly(true);
    MM_Protokoll->setLineWrapMode(QPlainTextEdit::NoWrap);
    MM_Protokoll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MM_Protokoll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(MM_Protokoll, 1);
    auto* back = new QPushButton(QStringLiteral("zurück"), TS_Protokoll);
    connect(back, &QPushButton::clicked, this, [this] { PageControl->setCurrentWidget(TS_Neuanlage); });
    layout->addWidget(back, 0, Qt::AlignRight);
    PageControl->addTab(TS_Protokoll, QStringLiteral("Protokoll"));
}

void Tfrm_Mandanten::firstActivation()
{
    // The flag lets the body run once, so a second call neither ends a connection nor opens the
    // list again.
    if (m_activated)
        return;
    m_activated = true;
    runTagged(QStringLiteral("MV-(0) "), [this] {
        SB1->setPanelText(1, m_dm.MD_MAND().file().path());
        // A new login from the running program ends the current one first.
        if (m_dm.Connected()) {
            // The user is logged off while the database is still open, and the connection is
            // closed after that.
            m_dm.UserAbmelden();
            m_dm.CloseDatenbank();
        }
        m_dm.MD_MAND().open();
        refreshGrid();
    });
}

void Tfrm_Mandanten::FormActivate()
{
    TFrm_Standard::FormActivate();
    // From now on hints of the application go to this dialog's status bar; the handler is tied to
    // this object.
    ApplicationHint::instance()->setHandler(
        this, [this] { SB1->setPanelText(0, ApplicationHint::instance()->Hint()); });
}

void Tfrm_Mandanten::FormClose()
{
    TFrm_Standard::FormClose();
    runTagged(QStringLiteral("MV-(2) "), [this] {
        // The list may already be closed, so it is asked first.
        if (m_dm.MD_MAND().isOpen())
            m_dm.MD_MAND().close();
        m_reorg.DisconnectAC1();
    });
}

// The model's reset takes the current row from the grid, but the list still knows it; the second
// call sets it again.
void Tfrm_Mandanten::refreshGrid()
{
    m_model->refresh();
    syncGridToList();
}

// Carries the list's row to the grid. The selection signal this causes sets the same row in the
// list once more and ends there.
void Tfrm_Mandanten::syncGridToList()
{
    const int row = m_dm.MD_MAND().currentRow();
    // Leaves the grid alone when the list has no current row or the row lies outside the model.
    if (row >= 0 && row < m_model->rowCount())
        DBGrid1->setCurrentIndex(m_model->index(row, 0));
}

// Gives null for a closed list, so callers must test it. The record is not owned by the caller;
// code that goes on to change the list takes a copy first.
const TenantRecord* Tfrm_Mandanten::currentRow() const
{
    return m_dm.MD_MAND().isOpen() ? m_dm.MD_MAND().current() : nullptr;
}

// The data directory is derived from MandantVerzeichnis as it stands after the row was taken over,
// so the two steps must keep this order: "C:/KH/Muster/" gives "C:/KH/Muster/DATEN/".
void Tfrm_Mandanten::takeRow(const TenantRecord& row)
{
    m_dm.MandantUebernehmen(row);
    m_dm.DatenVerzeichnis = localDataPath(m_dm.MandantVerzeichnis);
}

// The dialog closes on success alone. After a wrong directory or a failed check it stays open for
// another try, with m_result false.
void Tfrm_Mandanten::AuswaehlenClick()
{
    const TenantRecord* row = currentRow();
    if (!row)
        return;
    takeRow(*row);
    // Tested before the database check, because without the directory there is nothing to connect
    // to for this entry.
    if (m_dm.MandantVerzeichnis.isEmpty() || !QFileInfo(m_dm.MandantVerzeichnis).isDir()) {
        showInformation(QStringLiteral("Mandantenverzeichnis ungültig!"));
        m_result = false;
        return;
    }
    // Starts as false, so the login counts as failed unless CheckDataBase answers true.
    bool ok = false;
    runTagged(QString(), [&] { ok = m_dm.CheckDataBase(E_User->text(), E_Passwort->text()); });
    m_result = ok;
    if (ok) {
        accept();
        return;
    }
    E_User->setFocus();
}

void Tfrm_Mandanten::AbbruchExecute()
{
    // Takes back the tenant number that an earlier failed attempt may have set through takeRow.
    m_dm.MandantNr = 0;
    m_result = false;
    reject();
}

void Tfrm_Mandanten::SchnellAnmeldung()
{
    if (!m_dm.SystemSchalter.schnellAnmeldung) {
        showInformation(QStringLiteral("Schnellanmeldung nicht möglich"));
        return;
    }
    E_User->setText(SuperuserName);
    E_Passwort->setText(defaultPassword(m_dm.ProgrammVerzeichnis));
    // Takes the same way as the button, including the directory test and CheckDataBase.
    AuswaehlenClick();
}

// Number and name can be sorted; a click on the other two headers leaves the order as it is.
void Tfrm_Mandanten::sortBy(int column)
{
    if (column == 0)
        m_dm.MD_MAND().sort(TenantOrder::Number);
    else if (column == 1)
        m_dm.MD_MAND().sort(TenantOrder::Name);
    else
        return;
    refreshGrid();
}

// Moves the current row while the focus stays in E_User. At the ends it stands still: in a list of
// 5 rows, Down on row 4 gives min(4, 5) = 4, and Up on row 0 gives 0.
void Tfrm_Mandanten::moveGrid(int key)
{
    TenantList& list = m_dm.MD_MAND();
    if (list.count() == 0)
        return;
    int row = list.currentRow();
    switch (key) {
    case Qt::Key_End: row = list.count() - 1; break;
    case Qt::Key_Home: row = 0; break;
    case Qt::Key_Up: row = qMax(0, row - 1); break;
    case Qt::Key_Down: row = qMin(list.count() - 1, row + 1); break;
    default: return;
    }
    // The list is set first and the grid follows it, as syncGridToList reads the row from the
    // list.
    list.setCurrentRow(row);
    syncGridToList();
}

// Common start of changing and creating. row is the place in the list that saving will overwrite,
// or -1 for an entry that is not in the list yet.
void Tfrm_Mandanten::startEditing(const TenantRecord& record, int row, bool creation)
{
    m_editing = true;
    m_editRow = row;
    m_creationMode = creation;
    PageControl->setCurrentWidget(TS_Neuanlage);
    // Must come before setFocus below, since a disabled field cannot take the focus.
    PA_Eingabe->setEnabled(true);
    loadPanel(record);
    E_Bezeichnung->setFocus();
}

void Tfrm_Mandanten::AendernExecute()
{
    runTagged(QStringLiteral("MV-(12) "), [this] {
        const TenantRecord* row = currentRow();
        if (!row)
            return;
        // A copy, so that the panel is filled from a record that does not depend on the list.
        const TenantRecord record = *row;
        startEditing(record, m_dm.MD_MAND().currentRow(), false);
        BT_Protokoll->hide();
        LB_Status->setText(QStringLiteral("EDIT !"));
        BT_Speichern->setText(QStringLiteral("speichern"));
    });
}

void Tfrm_Mandanten::NeuExecute()
{
    runTagged(QStringLiteral("MV-(12) "), [this] {
        // The prepared record fills the panel; -1 makes saving append it, and the creation mode
        // makes saving create the tenant first.
        startEditing(m_dm.INITNeuerMandant(), -1, true);
        BT_Protokoll->show();
        LB_Status->setText(QStringLiteral("NEW !"));
        BT_Speichern->setText(QStringLiteral("Anlegen"));
    });
}

// Only asks for the file; addLink does the work and can be called with a path directly.
void Tfrm_Mandanten::ADDLinkExecute()
{
    QFileDialog chooser(this);
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setNameFilter(QStringLiteral("KISTENHOF.ADD (KISTENHOF.ADD)"));
    chooser.setDirectory(m_dm.ProgrammVerzeichnis);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    addLink(chooser.selectedFiles().first());
}

void Tfrm_Mandanten::addLink(const QString& databaseFile)
{
    runTagged(QStringLiteral("MV-(12) "), [&] {
        const LinkedTenantPaths paths = linkedTenantPaths(databaseFile);
        // Has to come first: it loads a fresh record into the panel and would overwrite the two
        // paths set below.
        NeuExecute();
        E_Verzeichnis->setText(paths.verz);
        E_UNCPfad->setText(paths.uncPfad);
    });
}

void Tfrm_Mandanten::LoeschenExecute()
{
    const TenantRecord* row = currentRow();
    if (!row)
        return;
    // Any answer other than OK, closing the prompt included, keeps the entry.
    if (prompts().show(PromptKind::Confirmation, QString(),
                       QStringLiteral("Mandanten %1 aus Liste wirklich löschen ?").arg(row->name),
                       PromptOk | PromptCancel)
        != PromptOk)
        return;
    runTagged(QString(), [this] {
        // Removes the entry from the list and touches no files of the tenant, which is why the
        // warning follows.
        m_dm.MD_MAND().remove(m_dm.MD_MAND().currentRow());
        refreshGrid();
    });
    prompts().show(PromptKind::Warning, QString(), QStringLiteral("Die Daten müssen manuell gelöscht werden !"),
                   PromptOk);
}

void Tfrm_Mandanten::loadPanel(const TenantRecord& r)
{
    E_Nummer->setText(r.nr);
    E_Bezeichnung->setText(r.name);
    E_Verzeichnis->setText(r.verz);
    E_DBUser->setText(r.user);
    E_DBPasswort->setText(r.passwort);
    // Kinds 1 to 3 become indexes 0 to 2. A stored value outside is clamped: 0 gives index 0, and
    // 7 gives index 2.
    CB_Servertyp->setCurrentIndex(qBound(0, int(r.serverTyp) - 1, 2));
    E_UNCPfad->setText(r.uncPfad);
    E_Host->setText(r.host);
    E_Port->setValue(r.port);
    // Called explicitly because the combo box sends no signal when the index stays the same, and
    // the read-only states would then be left from before.
    applyServerKind();
}

TenantRecord Tfrm_Mandanten::readPanel() const
{
    TenantRecord r;
    r.nr = E_Nummer->text().trimmed();
    r.name = E_Bezeichnung->text();
    r.verz = E_Verzeichnis->text();
    r.user = E_DBUser->text();
    r.passwort = E_DBPasswort->text();
    // Reverses the index of loadPanel: index 0 is kind 1.
    r.serverTyp = CB_Servertyp->currentIndex() + 1;
    r.uncPfad = E_UNCPfad->text();
    r.host = E_Host->text();
    r.port = E_Port->value();
    return r;
}

// The two paths can be typed for an Internet tenant alone. For the other kinds they come from the
// directory chooser, the UNC button or an ADD-Link.
void Tfrm_Mandanten::applyServerKind()
{
    const int kind = CB_Servertyp->currentIndex() + 1;
    const bool internet = kind == ServerInternet;
    E_UNCPfad->setReadOnly(!internet);
    E_Verzeichnis->setReadOnly(!internet);
    LB_Server->setText(serverKindText(kind));
}

void Tfrm_Mandanten::DirectoryChosen(const QString& directory)
{
    // cleanPath drops a trailing separator except at a root, hence the test before one is added.
    // "C:/KH/Muster" becomes "C:/KH/Muster/" with the data path "C:/KH/Muster/DATEN/".
    QString dir = QDir::cleanPath(directory);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    E_Verzeichnis->setText(dir);
    E_UNCPfad->setText(localDataPath(dir));
}

// While an entry is being edited this changes just the field, to be saved later. Otherwise it
// writes the derived path into the current row of the list at once and shows that record in the
// panel.
void Tfrm_Mandanten::UNCClick()
{
    runTagged(QStringLiteral("DDB-(36)"), [this] {
        if (!m_editing) {
            const TenantRecord* row = currentRow();
            if (!row)
                return;
            // Changes a copy, as the row of the list is const and is replaced through post.
            TenantRecord record = *row;
            record.uncPfad = localDataPath(record.verz);
            m_dm.MD_MAND().post(m_dm.MD_MAND().currentRow(), record);
            loadPanel(record);
            refreshGrid();
            return;
        }
        E_UNCPfad->setText(localDataPath(E_Verzeichnis->text()));
    });
}

void Tfrm_Mandanten::appendProtokoll(const QString& text)
{
    LB_Anlage->setText(text);
    MM_Protokoll->appendPlainText(text);
}

// Saves the panel in up to three steps: check the entry, create the tenant when in creation mode,
// then put the entry into the list. An incomplete entry returns early with the editing state
// untouched, so the user can go on.
void Tfrm_Mandanten::SpeichernClick()
{
    runTagged(QStringLiteral("MV-(4) "), [this] {
        if (!m_editing)
            return;
        const TenantRecord entry = readPanel();
        if (!tenantEntryComplete(entry)) {
            showInformation(QStringLiteral("Mandanteneintrag nicht korrekt!"));
            E_Bezeichnung->setFocus();
            return;
        }
        // An Internet tenant is only entered here, never created.
        if (entry.serverTyp == ServerInternet)
            m_creationMode = false;
        // Decides whether the entry reaches the list; without a creation it stays true.
        bool keep = true;
        if (m_creationMode) {
            NeuerMandant creation(m_reorg, m_dm);
            // The callbacks refer to this dialog and belong to the local object, so they end with
            // this block.
            creation.Statuszeile = [this](const QString& text) { LB_Anlage->setText(text); };
            creation.Fortschritt = [this](int position, int maximum) {
                // The maximum is set first, because a progress bar ignores a value beyond its
                // range.
                ProgressBar1->setMaximum(maximum);
                ProgressBar1->setValue(position);
            };
            GB_Anlage->show();
            bool created = false;
            // On an exception the log is still shown and the progress group hidden before the
            // error is passed on. m_editing stays set then, so the entry can be corrected and
            // saved again.
            try {
                created = CB_Dictionary->isChecked() ? creation.NeuAnlegenWithDictionary(entry)
                                                     : creation.NeuAnlegen(entry);
            } catch (...) {
                MM_Protokoll->appendPlainText(creation.Protokoll.join(QLatin1Char('\n')));
                GB_Anlage->hide();
                ProgressBar1->reset();
                throw;
            }
            MM_Protokoll->appendPlainText(creation.Protokoll.join(QLatin1Char('\n')));
            GB_Anlage->hide();
            ProgressBar1->reset();
            if (created)
                showInformation(QStringLiteral("Mandant %1 \" wurde angelegt !").arg(entry.name));
            else
                showInformation(QStringLiteral("Mandant %1 konnte nicht angelegt werden!").arg(entry.name));
            // A tenant that could not be created gets no entry in the list.
            keep = created;
        }
        if (keep) {
            // Row -1 marks an entry not yet in the list, which is appended; any other value
            // replaces the row that was loaded.
            if (m_editRow < 0)
                m_editRow = m_dm.MD_MAND().append(entry);
            else
                m_dm.MD_MAND().post(m_editRow, entry);
        }
        // Ends the editing but stays on the page with the fields filled, so that DB-Check, which
        // refuses an unsaved entry, can follow directly.
        m_editing = false;
        m_editRow = -1;
        refreshGrid();
    });
}

// Leaves the input page without saving: what was typed is not read, and the list stays as it was.
void Tfrm_Mandanten::ZurueckClick()
{
    m_editing = false;
    m_editRow = -1;
    showMandantenPage();
}

void Tfrm_Mandanten::showMandantenPage()
{
    PageControl->setCurrentWidget(TS_Mandanten);
    PA_Eingabe->setEnabled(false);
}

void Tfrm_Mandanten::DBCheckClick()
{
    // The test works on the stored row of the list, not on the fields, so unsaved input would not
    // be tested.
    if (m_editing) {
        showInformation(QStringLiteral("Mandant bitte erst speichern"));
        return;
    }
    runTagged(QString(), [this] {
        const TenantRecord* current = currentRow();
        if (!current)
            return;
        // A copy, because the record is still needed after takeRow and the messages.
        const TenantRecord row = *current;
        takeRow(row);
        bool outcome = false;
        if (row.serverTyp == ServerInternet) {
            showInformation(QStringLiteral("KISTENHOF überprüft jetzt die Verbindung über das Internet\n"
                                           "Das kann ein wenig dauern - Bitte das Timeout abwarten!"));
            outcome = tcpTest(this, row.host, row.port);
        } else {
            showInformation(QStringLiteral("KISTENHOF überprüft jetzt die Verbindung"));
            // A local tenant has its database file in DATEN; a server tenant's
            // database can only be proved by connecting.
            outcome = row.serverTyp != ServerLocal
                      || QFileInfo::exists(NeuerMandant::dataPathOf(row) + QStringLiteral("KISTENHOF.ADD"));
        }
        // Holds the result of the first stage; opening the database below can still turn it to
        // false.
        m_testResult = outcome;
        if (!outcome) {
            showInformation(QStringLiteral("Datenbankverbindungsfehler"));
            return;
        }
        // Opened just as a proof and closed at once, so the check leaves no connection behind.
        if (m_dm.OpenDatenbank()) {
            m_dm.CloseDatenbank();
            showInformation(QStringLiteral("Datenbankverbindung OK"));
        } else {
            m_testResult = false;
            showInformation(QStringLiteral("Datenbankverbindung nicht OK"));
        }
    });
}

// The list is closed before its file is replaced and opened again afterwards, whether or not the
// copy could be restored, so the dialog goes on with a list either way.
void Tfrm_Mandanten::RestoreClick()
{
    runTagged(QString(), [this] {
        TenantList& list = m_dm.MD_MAND();
        if (list.isOpen())
            list.close();
        // Says itself why the copy could not be put back.
        list.file().restoreBackup();
        list.open();
        refreshGrid();
    });
}

void Tfrm_Mandanten::HeaderClick()
{
    // A click on the title acts on the input page alone and is ignored on the other tabs.
    if (PageControl->currentWidget() == TS_Neuanlage)
        CB_Dictionary->setChecked(!CB_Dictionary->isChecked());
}

// Returning true consumes the event. Changes of focus are coloured and then passed on, as the
// field itself still has to handle them.
bool Tfrm_Mandanten::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image && event->type() == QEvent::MouseButtonDblClick) {
        RestoreClick();
        return true;
    }
    if (watched == PA_Header && event->type() == QEvent::MouseButtonPress) {
        HeaderClick();
        return true;
    }
    if (watched == E_User || watched == E_Passwort) {
        auto* edit = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::FocusIn)
            setBase(edit, FocusColour);
        else if (event->type() == QEvent::FocusOut)
            setBase(edit, LeftColour);
        else if (watched == E_User && event->type() == QEvent::KeyPress) {
            // In E_User these keys move the row in the grid, so Home and End do not move the text
            // cursor there; E_Passwort keeps their usual meaning.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_End || key == Qt::Key_Home || key == Qt::Key_Up || key == Qt::Key_Down) {
                moveGrid(key);
                return true;
            }
        }
    }
    return TFrm_Standard::eventFilter(watched, event);
}

// Answers with the stored login result and not with the code of exec, so closing the window in any
// way gives what the last attempt or cancel set.
bool ShowAnmeldung(TDM_DB& dm, TDMREORG& reorg)
{
    Tfrm_Mandanten dialog(dm, reorg, applicationMainWindow());
    dialog.exec();
    return dialog.loginResult();
}

} // namespace kh
