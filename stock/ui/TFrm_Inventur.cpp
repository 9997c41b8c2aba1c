/*
 * Runs a stock-taking from preparation to booking on the datasets of the TDMBESTAND module.
 * INVDatenExecute has one stored procedure fill the inventory table for the chosen ranges, the
 * counted figures are then entered in the grid or set row by row, and InBuchenExecute has a second
 * procedure book them. Both close the table before their procedure runs and open it again to show
 * the result. The searches and the new-article command move the table's cursor and then bring the
 * grid to that row. FormActivate opens the data and restores the ranges, FormClose stores them and
 * closes the data.
 */
#include "stock/ui/TFrm_Inventur.h"

#include "stock/TDMBESTAND.h"
#include "stock/ui/StockGrids.h"

#include "core/app/DataSetSearch.h"
#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/db/Query.h"
#include "core/db/StoredProc.h"
#include "core/ui/DBGrid.h"
#include "core/ui/GridCursor.h"
#include "core/ui/UiServices.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QStyle>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace kh {

// Builds the controls and connects them; the datasets are opened later, in FormActivate. The
// callbacks are looked up when they are used, so they can be set after construction.
TFrm_Inventur::TFrm_Inventur(TDMBESTAND& module, kh::db::StoredProc& invDaten, kh::db::StoredProc& invBuchen,
                             QWidget* parent)
    : TFrm_Standard(parent)
    , m_module(module)
    , m_daten(invDaten)
    , m_buchen(invBuchen)
{
    setObjectName(QStringLiteral("Frm_Inventur"));
    setWindowTitle(QStringLiteral("Inventur"));
    DesignWidth = 820;
    DesignHeight = 560;
    auto* all = new QVBoxLayout(Client);
    auto* top = new QHBoxLayout;
    InBuchen = new QPushButton(QStringLiteral("INV buchen"), Client);
    INVDaten = new QPushButton(QStringLiteral("INV aufbereiten"), Client);
    SB_Drucken = new QPushButton(QStringLiteral("Drucken"), Client);
    INErase = new QPushButton(QStringLiteral("INV löschen"), Client);
    NeuArtikel = new QPushButton(QStringLiteral("Neuer Artikel"), Client);
    // The order of this list is the order on screen, not the order in which the buttons were
    // created.
    for (QPushButton* b : {InBuchen, INVDaten, NeuArtikel, SB_Drucken, INErase})
        top->addWidget(b);
    top->addStretch();
    all->addLayout(top);
    auto* form = new QFormLayout;
    // These texts are also the defaults that FormActivate passes to iniLesen for ranges that were
    // not stored.
    CE_VART = new QLineEdit(QStringLiteral("0"), Client);
    CE_BART = new QLineEdit(QStringLiteral("ZZ"), Client);
    CE_VWGR = new QLineEdit(QStringLiteral("0"), Client);
    CE_BWGR = new QLineEdit(QStringLiteral("999"), Client);
    DE_INVENTUR = new QDateEdit(QDate::currentDate(), Client);
    ME_SELEKT = new QLineEdit(Client);
    // Takes letters and digits only and turns them into capitals; the character after the
    // semicolon marks the empty places.
    ME_SELEKT->setInputMask(QStringLiteral(">NNNNNNNNNN;_"));
    CB_SORT = new QComboBox(Client);
    CB_SORT->addItems({QStringLiteral("Artikelnummer"), QStringLiteral("Selektmerkmal")});
    CB_NULL = new QCheckBox(QStringLiteral("NULL-Werte mit verbuchen"), Client);
    CB_EKPREISE = new QCheckBox(QStringLiteral("EK-Preise mit in Lagertabelle übernehmen"), Client);
    CB_AutoMENGE = new QCheckBox(QStringLiteral("autom.Berechnung MENGE = KOLLI x  St/kg"), Client);
    form->addRow(QStringLiteral("Artikel von-bis"), CE_VART);
    form->addRow(QString(), CE_BART);
    form->addRow(QStringLiteral("Warengruppe von-bis"), CE_VWGR);
    form->addRow(QString(), CE_BWGR);
    form->addRow(QStringLiteral("Inventurdatum"), DE_INVENTUR);
    form->addRow(QStringLiteral("Selektion"), ME_SELEKT);
    form->addRow(QStringLiteral("Sortierung"), CB_SORT);
    auto* suchen = new QHBoxLayout;
    Ed_Suchen = new QLineEdit(Client);
    Ed_Suchen->setObjectName(QStringLiteral("Ed_Suchen"));
    ST_KEY = new QLabel(QStringLiteral("***"), Client);
    suchen->addWidget(Ed_Suchen);
    suchen->addWidget(ST_KEY);
    form->addRow(QStringLiteral("Suchen nach Artikel-Nr."), suchen);
    form->addRow(CB_NULL);
    form->addRow(CB_EKPREISE);
    form->addRow(CB_AutoMENGE);
    all->addLayout(form);
    DBG_INventur = new DBGrid(Client);
    DBG_INventur->setObjectName(QStringLiteral("DBG_INventur"));
    DBG_INventur->setModel(new kh::db::DataSetModel(module.Tb_Inventur, this));
    followCursor(DBG_INventur, module.Tb_Inventur);
    // This has to come after setModel, which replaces the selection model; an earlier connection
    // would stay with the old one.
    connect(DBG_INventur->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFrm_Inventur::columnLeft);
    auto* newRow = new QAction(QStringLiteral("Neuer Artikel"), DBG_INventur);
    DBG_INventur->addAction(newRow);
    connect(newRow, &QAction::triggered, this, [this] { runTagged(QStringLiteral("INV-(12)"), [&] { NeuArtikelExecute(); }); });
    auto* allRows = new QAction(QStringLiteral("IST=SOLL setzen"), DBG_INventur);
    DBG_INventur->addAction(allRows);
    DBG_INventur->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(allRows, &QAction::triggered, this, [this] {
        runTagged(QStringLiteral("INV-(24)"), [&] {
            kh::db::Table& t = m_module.Tb_Inventur;
            if (!t.Active())
                return;
            // Each row is edited and posted on its own, so rows already done stay done if a later
            // one fails. The copied fields are in neither sort order offered by CB_SORT, so
            // posting does not move a row during the walk.
            for (t.First(); !t.Eof(); t.Next())
                IstGleichSoll();
        });
    });
    all->addWidget(DBG_INventur, 3);
    DBG_Artikel = new DBGrid(Client);
    DBG_Artikel->setModel(columnsModel(module.Qy_INVArtikel, this,
        {{"AR_PREISART", "PA"}, {"AR_STCK_KG", "St/kg"}, {"AR_INVDATUM", "INV-Datum"}, {"AR_INVENTUR", "INV-Menge"},
         {"AR_KOLLIINV", "INV-Kolli"}, {"AR_BESTAND", "Bestand"}, {"AR_KOLLIBESTAND", "Best. Kolli"},
         {"AR_EKMENGE", "EK-Menge"}, {"AR_KOLLIEK", "EK-Kolli"}, {"AR_EKPREIS", "EK-Preis"},
         {"AR_DEKPREIS", "d.EK-Preis"}, {"AR_VKMENGE", "VK-Menge"}, {"AR_KOLLIVK", "VK-Kolli"},
         {"AR_VKPREIS", "VK-Preis"}, {"AR_KOLLIPREIS", "Kolli-Preis"}, {"AR_DVKPREIS", "d.VK-Preis"}}));
    all->addWidget(DBG_Artikel, 1);
    connect(INVDaten, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("INV-(8)"), [&] { INVDatenExecute(); }); });
    // Not wrapped in runTagged like its neighbours: InBuchenExecute does that itself, as it needs
    // to know whether the booking succeeded.
    connect(InBuchen, &QPushButton::clicked, this, [this] { InBuchenExecute(); });
    connect(NeuArtikel, &QPushButton::clicked, this,
            [this] { runTagged(QStringLiteral("INV-(12)"), [&] { NeuArtikelExecute(); }); });
    // textEdited reports typing only, so a text set by the program starts no search.
    connect(Ed_Suchen, &QLineEdit::textEdited, this, &TFrm_Inventur::SuchenNachArtikel);
    // Without a search callback the button yields a null value, and rangeButton then leaves the
    // field as it is.
    rangeButton(CE_VART, [this] { return SucheArtikel ? SucheArtikel() : QVariant(); });
    rangeButton(CE_BART, [this] { return SucheArtikel ? SucheArtikel() : QVariant(); });
    rangeButton(CE_VWGR, [this] { return SucheWGR ? SucheWGR() : QVariant(); });
    rangeButton(CE_BWGR, [this] { return SucheWGR ? SucheWGR() : QVariant(); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // A cell editor is a child of the grid, so the key hint stays while a cell is edited. The
        // new focus widget is null when the focus leaves the application, which counts as outside.
        const bool inGrid = now && (now == DBG_INventur || DBG_INventur->isAncestorOf(now));
        ST_KEY->setText(inGrid ? QStringLiteral("[F5]- SOLL übernehmen  [F6]- NULL setzen") : QStringLiteral("***"));
    });
    connect(INErase, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("INV-(22)"), [&] { INEraseExecute(); }); });
    connect(SB_Drucken, &QPushButton::clicked, this, [this] {
        runTagged(QStringLiteral("INV-(20)"), [&] {
            if (Drucken)
                Drucken(m_module.Tb_Inventur, QStringLiteral("INV*.rtm"), QStringLiteral("Inventur"));
        });
    });
    const auto autoMenge = [this] { m_module.AutoMenge = CB_AutoMENGE->isChecked(); };
    connect(CB_AutoMENGE, &QCheckBox::clicked, this, autoMenge);
    connect(CB_EKPREISE, &QCheckBox::clicked, this, autoMenge);
    connect(CB_SORT, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Entry 1 sorts by IV_SELEKT and, within equal values, by article number; any other index
        // sorts by article number alone.
        runTagged(QString(), [&] {
            m_module.Tb_Inventur.setIndexFieldNames(i == 1 ? QStringLiteral("IV_SELEKT;IV_HAUPTARTIKEL")
                                                           : QStringLiteral("IV_HAUPTARTIKEL"));
        });
    });
    // Only informs while the date is being changed; InBuchenExecute checks again and then refuses
    // to book. Without the callback no date is objected to.
    connect(DE_INVENTUR, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (CheckBelegdatum && !CheckBelegdatum(d))
            showInformation(QStringLiteral("Datum nicht im gültigen Geschäftsjahr"));
    });
}

TFrm_Inventur::~TFrm_Inventur()
{
    // The application reports focus changes while the base widget destroys
    // the children, after this part of the window is gone.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void TFrm_Inventur::rangeButton(QLineEdit* field, const std::function<QVariant()>& suche)
{
    QAction* pick = field->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    // The callback is captured by value, because the argument is a temporary that is gone long
    // before the first click.
    connect(pick, &QAction::triggered, this, [field, suche] {
        runTagged(QString(), [&] {
            const QVariant key = suche();
            if (!key.isNull())
                field->setText(key.toString());
        });
    });
}

void TFrm_Inventur::showCurrentRow()
{
    showCursorRow(DBG_INventur, m_module.Tb_Inventur);
}

// Reacts when the cursor leaves IV_ISTKOLLI sideways within a row. Going from that column to its
// neighbour in row 3 posts the row; going down to row 4 does nothing here, nor does the first cell
// entered, which has no predecessor.
void TFrm_Inventur::columnLeft(const QModelIndex& now, const QModelIndex& before)
{
    if (!before.isValid() || now.column() == before.column() || now.row() != before.row())
        return;
    auto* model = static_cast<kh::db::DataSetModel*>(DBG_INventur->model());
    kh::db::Table& t = m_module.Tb_Inventur;
    // value() returns an empty name for an index outside the list, so a column without a field
    // simply does not match.
    if (!t.Active() || t.IsEmpty() ||
        t.fieldNames().value(model->fieldIndexOfColumn(before.column())) != u"IV_ISTKOLLI")
        return;
    // The counted-figure rule runs as the packages are left.
    runTagged(QString(), [&] {
        // Post needs a row in edit state, so an unchanged row is put into it first; the row is
        // therefore posted even if nothing was typed.
        if (!t.isEditing())
            t.Edit();
        t.Post();
    });
}

// Searches again after each typed character: "1" goes to an article number starting with 1, and
// "12" then narrows it to one starting with 12. An emptied field or a closed table leaves the
// cursor alone.
void TFrm_Inventur::SuchenNachArtikel(const QString& text)
{
    kh::db::Table& t = m_module.Tb_Inventur;
    if (text.isEmpty() || !t.Active())
        return;
    runTagged(QString(), [&] {
        // Settles an edit in progress before the cursor moves to another row.
        t.CheckBrowseMode();
        if (t.Locate(QStringLiteral("IV_HAUPTARTIKEL"), text,
                     kh::db::LocateOption::CaseInsensitive | kh::db::LocateOption::PartialKey))
            showCurrentRow();
    });
}

// Searches the field of the column the cursor is in. The prompt gets the field name, and an empty
// answer ends the search with the cursor unmoved.
void TFrm_Inventur::Suchen()
{
    kh::db::Table& t = m_module.Tb_Inventur;
    auto* model = static_cast<kh::db::DataSetModel*>(DBG_INventur->model());
    if (!t.Active() || !Suchtext)
        return;
    const QString field = t.fieldNames().value(model->fieldIndexOfColumn(DBG_INventur->currentIndex().column()));
    if (field.isEmpty())
        return;
    const QString text = Suchtext(field);
    if (text.isEmpty())
        return;
    t.CheckBrowseMode();
    DatabaseSearch(t, field, text);
    showCurrentRow();
}

// Adds one article to the inventory by copying its master data into a new row. Cancelling the
// selection changes nothing; an article the query does not find adds no row, though the number is
// by then in CE_VART and the table may have been opened.
void TFrm_Inventur::NeuArtikelExecute()
{
    const QVariant nr = SucheArtikel ? SucheArtikel() : QVariant();
    if (nr.isNull() || nr.toString().isEmpty())
        return;
    CE_VART->setText(nr.toString());
    kh::db::Table& t = m_module.Tb_Inventur;
    kh::db::Query& ha = m_module.QY_Hauptartikel;
    // Closes the article query on every way out, the early return and an exception included.
    const auto closeArticle = qScopeGuard([&] { ha.Close(); });
    if (!t.Active())
        t.Open();
    // Closed before the parameter changes, so that Open runs the query for the new number.
    ha.Close();
    ha.ParamByName(QStringLiteral("Artikel")).setAsString(nr.toString());
    ha.Open();
    if (ha.IsEmpty())
        return;
    const auto from = [&](const char* n) { return ha.FieldByName(QLatin1String(n)).value(); };
    // The row is appended only once the article is known to exist, so no empty row has to be taken
    // back.
    t.Append();
    t.FieldByName(QStringLiteral("IV_HAUPTARTIKEL")).setValue(from("HA_ARTIKELNUMMER"));
    t.FieldByName(QStringLiteral("IV_WGR")).setValue(from("HA_WGR"));
    t.FieldByName(QStringLiteral("IV_BEZEICHNUNG")).setValue(from("HA_BEZEICHNUNG"));
    const QDate datum = DE_INVENTUR->date();
    // An invalid date in the window is replaced by today's date, so the row is not left without
    // one.
    t.FieldByName(QStringLiteral("IV_ISTDATUM")).setAsDate(datum.isValid() ? datum : QDate::currentDate());
    t.FieldByName(QStringLiteral("IV_PREISART")).setValue(from("HA_PREISART"));
    t.FieldByName(QStringLiteral("IV_ST_KG")).setValue(from("HA_STCK_KG"));
    // The article's price becomes the target price, which IstGleichSoll can later copy into the
    // counted price.
    t.FieldByName(QStringLiteral("IV_SOLLPREIS")).setValue(from("HA_EKPREIS"));
    t.Post();
    showCurrentRow();
}

void TFrm_Inventur::FormActivate()
{
    TFrm_Standard::FormActivate();
    // The window can be activated many times; the backup reminder and the opening of the data come
    // only the first time.
    if (m_activated)
        return;
    m_activated = true;
    runTagged(QStringLiteral("INV-(4)"), [&] {
        if (iniLesen) {
            CE_VART->setText(iniLesen(QStringLiteral("CE_VART"), CE_VART->text()));
            CE_BART->setText(iniLesen(QStringLiteral("CE_BART"), CE_BART->text()));
            CE_VWGR->setText(iniLesen(QStringLiteral("CE_VWGR"), CE_VWGR->text()));
            CE_BWGR->setText(iniLesen(QStringLiteral("CE_BWGR"), CE_BWGR->text()));
        }
        showInformation(QStringLiteral("Führen Sie vorher unbedingt eine Datensicherung durch !!"));
        m_module.Tb_Inventur.Open();
        m_module.Qy_INVArtikel.Open();
        // The check box reports clicks only, so its initial state has to be handed to the module
        // here.
        m_module.AutoMenge = CB_AutoMENGE->isChecked();
    });
}

void TFrm_Inventur::FormClose()
{
    runTagged(QStringLiteral("INV-(6)"), [&] {
        if (iniSchreiben)
            for (QLineEdit* e : {CE_VART, CE_BART, CE_VWGR, CE_BWGR})
                iniSchreiben(e == CE_VART ? QStringLiteral("CE_VART") : e == CE_BART ? QStringLiteral("CE_BART")
                             : e == CE_VWGR ? QStringLiteral("CE_VWGR") : QStringLiteral("CE_BWGR"), e->text());
        m_module.DB.closeAllDataSets();
    });
    TFrm_Standard::FormClose();
}

// The date is checked and the question asked before anything is touched, so a refusal leaves the
// open table as it was. The table is closed during the procedure and opened again afterwards,
// which makes the grid read the newly prepared rows.
void TFrm_Inventur::INVDatenExecute()
{
    if (!DE_INVENTUR->date().isValid()) {
        showInformation(QStringLiteral("Fehlerhaftes Inventurdatum"));
        DE_INVENTUR->setFocus();
        return;
    }
    if (!askYesNo(QStringLiteral("Inventur neu aufbereiten ?")))
        return;
    m_module.Tb_Inventur.Close();
    // Fills blank limits only, and spaces alone count as blank. The value is written into the
    // field, so the user sees the limit used and FormClose stores it.
    const auto fill = [](QLineEdit* e, const char* v) {
        if (e->text().trimmed().isEmpty())
            e->setText(QString::fromLatin1(v));
    };
    fill(CE_VART, "0");
    fill(CE_BART, "ZZZ");
    fill(CE_VWGR, "0");
    fill(CE_BWGR, "9999");
    m_daten.ParamByName(QStringLiteral("VARTIKEL")).setAsString(CE_VART->text());
    m_daten.ParamByName(QStringLiteral("BARTIKEL")).setAsString(CE_BART->text());
    // toLongLong gives 0 for a text that is not a whole number, so "12a" is passed as 0.
    m_daten.ParamByName(QStringLiteral("VWGR")).setAsInteger(CE_VWGR->text().toLongLong());
    m_daten.ParamByName(QStringLiteral("BWGR")).setAsInteger(CE_BWGR->text().toLongLong());
    m_daten.ParamByName(QStringLiteral("ISELEKT")).setAsString(ME_SELEKT->text().trimmed());
    m_daten.ParamByName(QStringLiteral("IDATUM")).setAsDate(DE_INVENTUR->date());
    m_daten.ExecProc();
    m_module.Tb_Inventur.Open();
}

// Books in two separately guarded steps: the first closes the table and runs the procedure, the
// second opens the table and refreshes the article query. The second runs after a failure too,
// since otherwise the grid would stay without data.
void TFrm_Inventur::InBuchenExecute()
{
    if (CheckBelegdatum && !CheckBelegdatum(DE_INVENTUR->date())) {
        showInformation(QStringLiteral("Datum nicht im gültigen Geschäftsjahr"));
        return;
    }
    if (!askYesNo(QStringLiteral("Inventur jetzt verbuchen ?")))
        return;
    qint64 anzahl = 0;
    // A failed booking shows its error only: nothing was booked.
    const bool ok = runTagged(QStringLiteral("INV-(10)"), [&] {
        withTag(QStringLiteral("INV-(10.1)"), [&] {
            // Settles the row still being edited before the table is closed and the procedure
            // reads the figures.
            m_module.Tb_Inventur.CheckBrowseMode();
            m_module.Tb_Inventur.Close();
            m_buchen.ParamByName(QStringLiteral("IEKPREIS")).setAsBoolean(CB_EKPREISE->isChecked());
            m_buchen.ParamByName(QStringLiteral("INULL")).setAsBoolean(CB_NULL->isChecked());
            m_buchen.ExecProc();
            // The output parameter has its value only after ExecProc. With 42 in it the closing
            // message reports 42 booked records; if the procedure throws, this line is skipped and
            // ok suppresses the message.
            anzahl = m_buchen.ParamByName(QStringLiteral("OANZAHL")).asInteger();
        });
    });
    runTagged(QStringLiteral("INV-(10)"), [&] {
        m_module.Tb_Inventur.Open();
        m_module.Qy_INVArtikel.Refresh();
    });
    if (ok)
        showInformation(QString::number(anzahl) + QStringLiteral(" Inventurdatensätze wurden verbucht"));
}

void TFrm_Inventur::INEraseExecute()
{
    if (!askYesNo(QStringLiteral("Wollen Sie die letzten Inventurdaten löschen ?")))
        return;
    m_module.InventurERASE();
    // Opened after the deletion, so that the grid shows what is left in the table.
    m_module.Tb_Inventur.Open();
}

// Takes over quantity, packages and price for the current row: a target of 120 in 10 packages at
// 2.50 becomes the counted result. It moves no cursor, so the context menu can call it for each
// row of its loop.
void TFrm_Inventur::IstGleichSoll()
{
    kh::db::Table& t = m_module.Tb_Inventur;
    if (!t.Active() || t.IsEmpty())
        return;
    t.Edit();
    t.FieldByName(QStringLiteral("IV_ISTMENGE")).setValue(t.FieldByName(QStringLiteral("IV_SOLLMENGE")).value());
    t.FieldByName(QStringLiteral("IV_ISTKOLLI")).setValue(t.FieldByName(QStringLiteral("IV_SOLLKOLLI")).value());
    t.FieldByName(QStringLiteral("IV_ISTPREIS")).setValue(t.FieldByName(QStringLiteral("IV_SOLLPREIS")).value());
    t.Post();
}

// Enters a count of zero for the current row. The zeros are real values, not empty fields, and
// include IV_ISTWERT, which IstGleichSoll does not assign.
void TFrm_Inventur::NullSetzen()
{
    kh::db::Table& t = m_module.Tb_Inventur;
    if (!t.Active() || t.IsEmpty())
        return;
    t.Edit();
    for (const char* c : {"IV_ISTMENGE", "IV_ISTKOLLI", "IV_ISTWERT", "IV_ISTPREIS"})
        t.FieldByName(QLatin1String(c)).setAsFloat(0);
    t.Post();
}

bool TFrm_Inventur::eventFilter(QObject* watched, QEvent* event)
{
    // Compares with the grid itself, so keys that go to an open cell editor are not taken here.
    // Returning true keeps a handled key from the grid; everything else goes on to the base class.
    if (watched == DBG_INventur && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_F5) {
            runTagged(QStringLiteral("INV-(16)"), [&] { IstGleichSoll(); });
            return true;
        }
        if (key == Qt::Key_F3) {
            runTagged(QString(), [&] { Suchen(); });
            return true;
        }
        if (key == Qt::Key_F6) {
            runTagged(QStringLiteral("INV-(18)"), [&] { NullSetzen(); });
            return true;
        }
    }
    return TFrm_Standard::eventFilter(watched, event);
}

} // namespace kh
