/*
 * Compares the installed modules with those on the server and lets the user choose which to
 * update. Connecting runs ini_auslesen(), which fetches the description file and fills the
 * ModulListe with a row for each entry. Marks are changed by a check cell or by CB1, and both
 * paths end in AuswahlVorhanden(), which decides whether the update button is enabled.
 * Button_DownloadClick() copies the marked rows into m_auswahl and opens the TForm2 dialog, which
 * reads them and the settings back through this window and empties the list after a successful
 * run.
 */
#include "maintenance/khdownload/ui/TKHDownload.h"

#include "maintenance/khdownload/ui/TForm2.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/ui/ApplicationHint.h"

#include <QBrush>
#include <QCheckBox>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace kh::khdownload {

// ---- module list -----------------------------------------------------------

int ModulListe::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ModulListe::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Spalten;
}

QVariant ModulListe::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Zeile& z = m_rows[std::size_t(index.row())];
    if (role == Qt::BackgroundRole) {
        // The colour is worked out from the whole row and ignores the column, so every cell of a
        // row gets the same background.
        switch (zeilenFarbe(z)) {
        case Farbe::Rot: return QBrush(QColor(Qt::red));
        case Farbe::Lime: return QBrush(QColor(0, 255, 0));
        case Farbe::Gelb: return QBrush(QColor(Qt::yellow));
        case Farbe::Weiss: return QBrush(QColor(Qt::white));
        }
    }
    // Other columns return no check state at all, and the view therefore draws no box in them.
    if (role == Qt::CheckStateRole && index.column() == Laden)
        return z.laden ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case Datei: return z.datei;
        case Datum_Client: return z.datumClient;
        case Datum_Server: return z.datumServer;
        case Size: return z.size;
        default: return {};
        }
    }
    return {};
}

QVariant ModulListe::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The order must match the enum Spalte, because the section number is the index. value() gives
    // an empty string for a section outside the list.
    static const QStringList names = {QStringLiteral("Laden"), QStringLiteral("Datei"), QStringLiteral("Datum_Client"),
                                      QStringLiteral("Datum_Server"), QStringLiteral("Size")};
    return names.value(section);
}

Qt::ItemFlags ModulListe::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == Laden)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool ModulListe::setData(const QModelIndex& index, const QVariant&, int role)
{
    // The new value is ignored: each accepted edit toggles the mark. Only the check role of the
    // column Laden is editable.
    if (role != Qt::CheckStateRole || index.column() != Laden || index.row() >= int(m_rows.size()))
        return false;
    // Editing a check cell: a set mark is cleared, otherwise set where the row may be loaded.
    Zeile& z = m_rows[std::size_t(index.row())];
    if (z.laden) {
        z.laden = false;
    } else {
        z.laden = true;
        // The mark is set first and then passed through the rule, the same way CB1Click() treats
        // every row. What z.laden holds afterwards is the result.
        khdownload::LadenSetzen(z, false);
    }
    // The whole row is reported, since data() derives the colour of each cell from the complete
    // row.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), Spalten - 1));
    // This is the only place that emits the signal. Code that changes rows through zeilen(),
    // leeren() or anhaengen() has to update the update button itself.
    emit ladenGeaendert();
    return true;
}

void ModulListe::leeren()
{
    // The rows must change between the begin and end calls, otherwise attached views would keep
    // indexes to rows that are gone.
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void ModulListe::anhaengen(const Zeile& z)
{
    // First and last are both the old size, because one row is added at the end: with three rows
    // present, the new one is row 3.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
    m_rows.push_back(z);
    endInsertRows();
}

void ModulListe::geaendert()
{
    // zeilen() hands out the rows directly, so the view learns of such changes only through this
    // call. An empty list has no last row to name, so nothing is emitted.
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, Spalten - 1));
}

// ---- main window ---------------------------------------------------------------

TKHDownload::TKHDownload(const QString& programDir, const QString& downloadDir, QWidget* parent)
    : QWidget(parent), m_programDir(programDir), m_downloadDir(downloadDir)
{
    setObjectName(QStringLiteral("KHDownload"));
    setWindowTitle(QStringLiteral("KISTENHOF - Downloadmanager"));
    auto* root = new QVBoxLayout(this);

    auto* hinweis = new QLabel(QStringLiteral("Nachdem sie Verbinden gedrückt haben kann es einen Augenblick dauern bis die "
                                              "Programmversionen verglichen wurden."), this);
    hinweis->setWordWrap(true);
    root->addWidget(hinweis);
    // A label paints its Window colour only with autoFillBackground set. The colours passed below
    // repeat those in ModulListe::data() and have to be changed together with them.
    auto legende = [&](const QColor& colour, const QString& text) {
        auto* row = new QHBoxLayout;
        auto* swatch = new QLabel(this);
        swatch->setFixedSize(16, 16);
        swatch->setAutoFillBackground(true);
        QPalette p = swatch->palette();
        p.setColor(QPalette::Window, colour);
        swatch->setPalette(p);
        row->addWidget(swatch);
        auto* l = new QLabel(text, this);
        l->setWordWrap(true);
        row->addWidget(l, 1);
        root->addLayout(row);
    };
    legende(QColor(Qt::yellow), QStringLiteral("Dieses Modul ist leider nicht auf dem Server verfügbar."));
    legende(QColor(0, 255, 0), QStringLiteral("Sie haben die aktuellste Version auf ihrem Server."));
    legende(QColor(Qt::white), QStringLiteral("Von diesem Modul gibt es eine neue Version. Ein Update wird empfohlen."));
    legende(QColor(Qt::red), QStringLiteral("Diese Datei fehlt im Programmverzeichnis."));

    PageControl = new QTabWidget(this);
    TS_Downloadliste = new QWidget(PageControl);
    auto* listLayout = new QVBoxLayout(TS_Downloadliste);
    JvMD1 = new ModulListe(this);
    Grid = new QTableView(TS_Downloadliste);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setModel(JvMD1);
    Grid->setToolTip(QStringLiteral("Wählen sie hier bitte die Module aus die sie updaten wollen."));
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Check boxes still react to clicks, because the delegate handles them apart from the edit
    // triggers; only text editors are kept from opening.
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->verticalHeader()->hide();
    listLayout->addWidget(Grid);
    PageControl->addTab(TS_Downloadliste, QStringLiteral("Downloadliste"));
    TS_Protokoll = new QWidget(PageControl);
    auto* protLayout = new QVBoxLayout(TS_Protokoll);
    Memo_protokoll = new QPlainTextEdit(TS_Protokoll);
    Memo_protokoll->setObjectName(QStringLiteral("Memo_protokoll"));
    Memo_protokoll->setReadOnly(true);
    protLayout->addWidget(Memo_protokoll);
    PageControl->addTab(TS_Protokoll, QStringLiteral("Downloadprotokoll"));
    root->addWidget(PageControl, 1);

    auto* buttons = new QHBoxLayout;
    CB1 = new QCheckBox(QStringLiteral("&Alle auswählen?"), this);
    CB1->setToolTip(QStringLiteral("Markiert alle Module"));
    CB1->setEnabled(false);
    buttons->addWidget(CB1);
    buttons->addStretch(1);
    btnVerbinden = new QPushButton(QStringLiteral("Verbinden"), this);
    btnVerbinden->setObjectName(QStringLiteral("btnVerbinden"));
    Button_Download = new QPushButton(QStringLiteral("&Update starten"), this);
    Button_Download->setObjectName(QStringLiteral("Button_Download"));
    Button_Download->setToolTip(QStringLiteral("Startet das Update der Module."));
    Button_Download->setEnabled(false);
    Button_Schliessen = new QPushButton(QStringLiteral("&Schließen"), this);
    buttons->addWidget(btnVerbinden);
    buttons->addWidget(Button_Download);
    buttons->addWidget(Button_Schliessen);
    root->addLayout(buttons);

    StatusBar = new QStatusBar(this);
    root->addWidget(StatusBar);
    ApplicationHint* hint = ApplicationHint::instance();
    // With StatusBar as context, the connection ends when the bar is destroyed, even if the shared
    // hint object lives on.
    connect(hint, &ApplicationHint::hintChanged, StatusBar, [this](const QString& h) { StatusBar->showMessage(h); });

    connect(btnVerbinden, &QPushButton::clicked, this, &TKHDownload::btnVerbindenClick);
    // clicked is sent for user actions only. With toggled, the setChecked(false) calls in
    // ini_auslesen() and AuswahlVorhanden() would run CB1Click() as well.
    connect(CB1, &QCheckBox::clicked, this, &TKHDownload::CB1Click);
    connect(Button_Download, &QPushButton::clicked, this, &TKHDownload::Button_DownloadClick);
    connect(Button_Schliessen, &QPushButton::clicked, this, &QWidget::close);
    connect(JvMD1, &ModulListe::ladenGeaendert, this, [this] { Button_Download->setEnabled(AuswahlVorhanden()); });

    resize(720, 560);

    // Creation: the settings file written when missing, then read.
    try {
        // A failure here is shown but does not end the start: whether the file exists is checked
        // separately below, and an existing one is still read.
        EinstellungenSchreiben(m_programDir);
    } catch (const std::exception& e) {
        showError(kh::errorMessage(e));
    }
    if (QFileInfo::exists(QDir(m_programDir).filePath(SettingsFile))) {
        try {
            m_settings = EinstellungenLesen(m_programDir);
        } catch (const std::exception& e) {
            showError(kh::errorMessage(e));
            // Without settings there is no server to ask, so connecting stays off while the window
            // itself still opens.
            btnVerbinden->setEnabled(false);
        }
    } else {
        showInformation(QStringLiteral("keine Verbindungsoptionen da - Bitte den Support verständigen"));
        btnVerbinden->setEnabled(false);
    }
    // The dialog is both a child of this window and owned by m_form2. Members are destroyed before
    // the QWidget base, so the dialog is deleted once and has left the child list by then.
    m_form2 = std::make_unique<TForm2>(*this);
}

// Defined here because the header only declares TForm2, and unique_ptr needs the complete type to
// delete it.
TKHDownload::~TKHDownload() = default;

HttpsClient TKHDownload::client() const
{
    // A new client is built on each call from the current settings.
    return HttpsClient({m_settings.user, m_settings.pass, m_settings.caFile});
}

QString TKHDownload::DateiGroesse(const QString& url) const
{
    try {
        // An error becomes a size text, so one file that cannot be reached does not end the loop
        // in ini_auslesen().
        return GetSizeName(client().head(url));
    } catch (const std::exception&) {
        return NichtVerfuegbar;
    }
}

bool TKHDownload::ini_auslesen()
{
    // The old selection is dropped before the request, so a failed connection leaves an empty list
    // and a disabled update button.
    PageControl->setCurrentWidget(TS_Downloadliste);
    CB1->setChecked(false);
    Button_Download->setEnabled(false);
    JvMD1->leeren();
    try {
        const QByteArray text = client().get(m_settings.ini);
        // Text that is not valid UTF-8 is read as Windows-1252, which keeps umlauts in either
        // encoding.
        const kh::IniFile ini = kh::IniFile::fromText(kh::decodeUtf8Or(text, kh::Codepage::Windows1252));
        // Each plain name costs one HEAD request before its row is added. Names are
        // percent-encoded for the address, so a space becomes %20. If an entry throws, the rows
        // added before it stay in the list.
        for (const Eintrag& e : beschreibungLesen(ini)) {
            Zeile z;
            z.datei = e.datei;
            z.datumServer = e.datumServer;
            z.sha256 = e.sha256;
            z.laden = false;
            // A name that is no plain file name is never asked for.
            z.size = istEinfacherName(e.datei)
                         ? DateiGroesse(m_settings.http + QString::fromLatin1(QUrl::toPercentEncoding(e.datei)))
                         : NichtVerfuegbar;
            z.datumClient = ClientDatum(m_programDir, e.lokalerName);
            JvMD1->anhaengen(z);
        }
    } catch (const std::exception& e) {
        showError(QStringLiteral("DL-(100) ") + kh::errorMessage(e));
    }
    return true;
}

void TKHDownload::btnVerbindenClick()
{
    if (ini_auslesen()) {
        // TForm2::download() enables this button again after a run without an error, when it has
        // emptied the list.
        btnVerbinden->setEnabled(false);
        CB1->setEnabled(true);
    }
}

void TKHDownload::LadenSetzen(int row, bool clear)
{
    // A row outside the list is ignored, which also covers every row number while the list is
    // empty.
    if (row < 0 || row >= int(JvMD1->zeilen().size()))
        return;
    khdownload::LadenSetzen(JvMD1->zeilen()[std::size_t(row)], clear);
    JvMD1->geaendert();
}

bool TKHDownload::AuswahlVorhanden()
{
    const bool any = khdownload::AuswahlVorhanden(JvMD1->zeilen());
    // Besides answering, this takes the check out of CB1 when no row is marked, so "select all"
    // does not stay checked over an empty selection.
    if (!any)
        CB1->setChecked(false);
    return any;
}

void TKHDownload::CB1Click()
{
    auto& rows = JvMD1->zeilen();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Checking marks every row and lets the rule have the last word on each; unchecking simply
        // clears the marks.
        if (CB1->isChecked()) {
            rows[i].laden = true;
            khdownload::LadenSetzen(rows[i], false);
        } else {
            rows[i].laden = false;
        }
    }
    JvMD1->geaendert();
    // geaendert() does not emit ladenGeaendert, so the button is updated here. If no mark survived
    // the rule, the same call also unchecks CB1 again.
    Button_Download->setEnabled(AuswahlVorhanden());
}

bool TKHDownload::DateiInBenutzung() const
{
    return hauptprogrammLaeuft(m_programDir);
}

void TKHDownload::Button_DownloadClick()
{
    // Asked anew on each click and before anything is changed, so after the message the selection
    // is still there for another try.
    if (DateiInBenutzung()) {
        showInformation(QStringLiteral("Bitte erst bei allen Benutzern Kistenhof schließen"));
        return;
    }
    // The window lives through several runs, so the previous choice has to go first. The expected
    // hash travels with each file name.
    m_auswahl.clear();
    for (const Zeile& z : JvMD1->zeilen())
        if (z.laden)
            m_auswahl.push_back({z.datei, z.sha256});
    PageControl->setCurrentWidget(TS_Protokoll);
    // Showing the dialog is what starts the run. exec() returns once it is closed, and being modal
    // it keeps the user from changing the marks meanwhile.
    m_form2->exec();
}

std::unique_ptr<TKHDownload> createDownloadWindow(TDM_DB& dm)
{
    // This comes before the two directories are read, because the window copies them once and does
    // not ask dm again.
    dm.ProgrammVerzeichnisSetzen();
    return std::make_unique<TKHDownload>(dm.ProgrammVerzeichnis, dm.DownloadVerzeichnis);
}

} // namespace kh::khdownload
