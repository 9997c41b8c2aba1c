/*
 * Collects the choices for the document journal, builds and opens the journal query from them, and
 * shows either that journal or the result of a statement the user wrote. auswahl() turns the
 * widgets into one BelegjournalAuswahl, which yields both the readable statement in Memo and the
 * opened Qy_Belegliste; an own statement goes the other way, from Memo through Editor and Lesen
 * into Eigene. zeigen() switches the grid and m_gezeigt together, and printing and document info
 * read the data through gezeigt(), so they follow what is on screen. The program supplies its
 * services as std::function members; each is tested before its call, and without one that step is
 * left out.
 */
#include "stock/lists/ui/TFrm_Beleglisten.h"

#include "masterdata/TDMQUERY.h"
#include "stock/lists/UserReports.h"

#include "core/app/Prompts.h"
#include "core/base/Currency.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/ui/DBGrid.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace kh {

namespace {

// Field name and title in display order. The list does three jobs: zeigen() makes the grid columns
// from it, SB_SQLScriptClick() demands its fields from an own statement, and JournalModel aligns
// by position in it. A column inserted before "W" therefore shifts the numbers in JournalModel,
// and a new field becomes compulsory for own statements.
const std::vector<std::pair<const char*, const char*>> kSpalten{
    {"BE_KENNZEICHEN", "K"},      {"BE_BELEGART", "A"},           {"BE_NUMMER", "Beleg-Nr."},
    {"BE_DATUM", "Datum"},        {"BE_ADRESSNR", "Adress-Nr"},   {"BE_NAME1", "Name"},
    {"BE_PFANDWERT", "Pfandwert"}, {"BE_PFANDSTEUER", "Pfandsteuer"}, {"BE_NETTOWARENWERT", "Netto-WW"},
    {"BE_NETTO", "Netto"},        {"BE_STGESAMT", "Steuer"},      {"BE_BRUTTO", "Brutto"},
    {"BE_WAEHRBEZ", "W"},         {"BE_WAEHRFAKT", "Faktor"},     {"BE_OP", "OP-Betrag"},
    {"BE_ZAHLBETRAG", "Zahlbetrag"}};

// The journal's grid: a document with a negative open amount shows in red.
class JournalModel : public kh::db::DataSetModel
{
public:
    using DataSetModel::DataSetModel;
    // Answers only the colour of negative rows and the alignment itself; the other roles, and rows
    // without a negative amount, fall through to the base class. The view's row number is used
    // directly as the record number in the dataset.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::ForegroundRole && index.isValid()) {
            // Looked up by name because the field's place in the dataset need not be its place in
            // the grid: an own statement may select its fields in another order. Without the field
            // op is -1 and the row keeps its normal colour. The test ignores the asked column, so
            // the whole row turns red; an amount of exactly 0 does not.
            const int op = dataSet().fieldNames().indexOf(QStringLiteral("BE_OP"));
            if (op >= 0 && Currency::fromVariant(dataSet().valueAt(index.row(), op)).raw() < 0)
                return QColor(Qt::red);
        }
        if (role == Qt::TextAlignmentRole && index.isValid()) {
            // Positions in kSpalten: 6 is "Pfandwert", 15 "Zahlbetrag", the amounts and the
            // factor, set to the right. 12 is the currency text "W" in between and keeps the
            // default alignment, as do 0 to 5.
            const int c = index.column();
            if (c >= 6 && c != 12)
                return int(Qt::AlignRight | Qt::AlignVCenter);
        }
        return DataSetModel::data(index, role);
    }
};

// The pattern lets the user type digits only, so no sign, blank or separator, but it also matches
// nothing at all: an emptied field is accepted and reaches auswahl() as an empty text. The
// validator belongs to the edit and goes with it.
QLineEdit* zahlenFeld(QWidget* parent, const QString& preset)
{
    auto* e = new QLineEdit(preset, parent);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

// The object name is more than a label: SB_VonBelegdatClick() decides by it which date edit to
// fill.
QToolButton* knopf(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    return b;
}

} // namespace

// Builds all widgets first and connects the signals last, so presets set on the way start no
// handler. The module is kept as a reference and has to outlive the window.
TFrm_Beleglisten::TFrm_Beleglisten(TDMQUERY& module, QWidget* parent)
    : TFrm_Standard(parent)
    , m_module(module)
{
    setObjectName(QStringLiteral("Frm_Beleglisten"));
    setWindowTitle(QStringLiteral("Beleglisten"));
    DesignWidth = 820;
    DesignHeight = 545;
    auto* all = new QVBoxLayout(Client);
    auto* top = new QHBoxLayout;
    BB_Aufbereiten = new QPushButton(QStringLiteral("Aufbereiten"), Client);
    BB_Drucken = new QPushButton(QStringLiteral("Drucken"), Client);
    SB_SQLScript = new QPushButton(QStringLiteral("Ind.SQL-Script starten"), Client);
    SpeedButton1 = knopf(Client, QStringLiteral("SpeedButton1"), QStringLiteral("SQL"));
    top->addWidget(SpeedButton1);
    top->addWidget(BB_Aufbereiten);
    top->addWidget(BB_Drucken);
    top->addWidget(SB_SQLScript);
    top->addStretch();
    all->addLayout(top);

    auto* sel = new QHBoxLayout;
    auto* links = new QVBoxLayout;
    cb_typ = new QComboBox(Client);
    cb_typ->addItems({QStringLiteral("Einkauf"), QStringLiteral("Verkauf")});
    // Starts on "Verkauf". cb_typ is not connected yet, so cb_typChange() does not run and the
    // first kind keeps the text given below.
    cb_typ->setCurrentIndex(1);
    links->addWidget(cb_typ);
    Lb_Belegart = new QListWidget(Client);
    // The row order is a contract: auswahl() copies the check mark of row i to arten[i], so moving
    // a kind here changes which documents are selected.
    for (const char* t : {"Angebote", "Lieferschein", "Rechnung", "Reklamation", "Gutschrift"}) {
        auto* item = new QListWidgetItem(QString::fromLatin1(t), Lb_Belegart);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    keepRowsVisible(Lb_Belegart, 5);
    links->addWidget(Lb_Belegart);
    sel->addLayout(links);

    auto* g = new QGridLayout;
    // Lays out one line of the grid: label in column 0, then up to four widgets in columns 1 to 4.
    // A null widget leaves its cell empty, as in the sort line, which has only the combo box.
    const auto zeile = [&](int row, const QString& text, QWidget* a, QWidget* b, QWidget* c = nullptr, QWidget* d = nullptr) {
        g->addWidget(new QLabel(text, Client), row, 0);
        g->addWidget(a, row, 1);
        if (b) g->addWidget(b, row, 2);
        if (c) g->addWidget(c, row, 3);
        if (d) g->addWidget(d, row, 4);
    };
    ED_VonBeleg = zahlenFeld(Client, QStringLiteral("0"));
    ED_BisBeleg = zahlenFeld(Client, QStringLiteral("9999999"));
    zeile(0, QStringLiteral("Beleg-Nr."), ED_VonBeleg, ED_BisBeleg);
    Ed_VonAdresse = zahlenFeld(Client, QStringLiteral("0"));
    Ed_BisAdresse = zahlenFeld(Client, QStringLiteral("99999"));
    SB_VonAdresse = knopf(Client, QStringLiteral("SB_VonAdresse"), QStringLiteral("..."));
    SB_BisAdresse = knopf(Client, QStringLiteral("SB_BisAdresse"), QStringLiteral("..."));
    zeile(1, QStringLiteral("Adresse"), Ed_VonAdresse, SB_VonAdresse, Ed_BisAdresse, SB_BisAdresse);
    // The date edits are plain text without a validator and start empty; auswahl() hands on
    // whatever stands in them.
    Ded_Von = new QLineEdit(Client);
    DEd_Bis = new QLineEdit(Client);
    Ded_vonLD = new QLineEdit(Client);
    Ded_BisLD = new QLineEdit(Client);
    SB_VonBelegdat = knopf(Client, QStringLiteral("SB_VonBelegdat"), QStringLiteral("Von Belegdatum"));
    SB_BisBelegdat = knopf(Client, QStringLiteral("SB_BisBelegdat"), QStringLiteral("Bis Belegdatum"));
    SB_VonLieferdat = knopf(Client, QStringLiteral("SB_VonLieferdat"), QStringLiteral("Von Lieferdatum"));
    SB_BisLieferdat = knopf(Client, QStringLiteral("SB_BisLieferdat"), QStringLiteral("Bis Lieferdatum"));
    zeile(2, QString(), SB_VonBelegdat, Ded_Von, SB_BisBelegdat, DEd_Bis);
    zeile(3, QString(), SB_VonLieferdat, Ded_vonLD, SB_BisLieferdat, Ded_BisLD);
    for (QToolButton* b : {SB_VonBelegdat, SB_BisBelegdat, SB_VonLieferdat, SB_BisLieferdat}) {
        b->setToolTip(QStringLiteral("Setzt das aktuelle Tagesdatum"));
        // The button is captured by value, since the loop variable is a different button on each
        // pass; the shared handler learns from it which edit is meant.
        connect(b, &QToolButton::clicked, this, [this, b] { SB_VonBelegdatClick(b); });
    }
    // room for a whole date or the largest number
    for (QLineEdit* e : {ED_VonBeleg, ED_BisBeleg, Ed_VonAdresse, Ed_BisAdresse, Ded_Von, DEd_Bis, Ded_vonLD, Ded_BisLD})
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("99.99.99999")) + 16);
    CB_Sortierung = new QComboBox(Client);
    // auswahl() passes on the index of the chosen entry, not its text, so the order of this list
    // carries the meaning.
    CB_Sortierung->addItems(belegjournalSortierungen());
    zeile(4, QStringLiteral("Sortierung"), CB_Sortierung, nullptr);
    sel->addLayout(g, 1);

    all->addLayout(sel);
    auto* schalter = new QHBoxLayout;
    CB_OP = new QCheckBox(QStringLiteral("Nur OP`s anzeigen"), Client);
    Cb_Storno = new QCheckBox(QStringLiteral("ohne stornierte Belege"), Client);
    CB_EG = new QCheckBox(QStringLiteral("EG-Journal"), Client);
    CB_Druck = new QCheckBox(QStringLiteral("nur nicht gedruckte Belege"), Client);
    cb_Fibu = new QCheckBox(QStringLiteral("FIBU-Journal"), Client);
    for (QCheckBox* c : {CB_OP, Cb_Storno, CB_EG, CB_Druck, cb_Fibu})
        schalter->addWidget(c);
    schalter->addStretch();
    all->addLayout(schalter);

    Seiten = new QStackedWidget(Client);
    DBG_Belegliste = new DBGrid(Seiten);
    DBG_Belegliste->setObjectName(QStringLiteral("DBG_Belegliste"));
    DBG_Belegliste->setAlternatingRowColors(true);
    Memo = new QPlainTextEdit(Seiten);
    // The order of the two addWidget calls fixes the page numbers that SpeedButton1Click()
    // switches between: 0 the grid, 1 the statement text.
    Seiten->addWidget(DBG_Belegliste);
    Seiten->addWidget(Memo);
    all->addWidget(Seiten, 1);
    // Gives the grid its columns and titles before the first run and sets m_gezeigt. It has to
    // come after DBG_Belegliste is created.
    zeigen(m_module.Qy_Belegliste);

    // With this policy Qt builds the context menu from the grid's own actions, so adding the
    // action below is enough to have it appear.
    DBG_Belegliste->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* info = new QAction(QStringLiteral("Beleginfo"), DBG_Belegliste);
    DBG_Belegliste->addAction(info);
    connect(info, &QAction::triggered, this, [this] { runTagged(QStringLiteral("BL-(8) "), [&] { MenuItem1Click(); }); });

    connect(cb_typ, &QComboBox::currentIndexChanged, this, [this] { cb_typChange(); });
    connect(BB_Aufbereiten, &QPushButton::clicked, this, [this] {
        runTagged(QStringLiteral("BL-(6) "), [&] { BB_AufbereitenClick(); });
    });
    connect(SB_SQLScript, &QPushButton::clicked, this, [this] {
        runTagged(QStringLiteral("BL-(10) "), [&] { SB_SQLScriptClick(); });
    });
    connect(BB_Drucken, &QPushButton::clicked, this, [this] {
        runTagged(QStringLiteral("BL-(12) "), [&] { BB_DruckenClick(); });
    });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    // No runTagged here, because adresseSuchen() does that itself; F4 calls the same method
    // directly and gets the same treatment.
    connect(SB_VonAdresse, &QToolButton::clicked, this, [this] { adresseSuchen(Ed_VonAdresse); });
    connect(SB_BisAdresse, &QToolButton::clicked, this, [this] { adresseSuchen(Ed_BisAdresse); });
}

TFrm_Beleglisten::~TFrm_Beleglisten() = default;

// The base class hears of every activation, the rest happens once per window object. FormClose()
// does not reset m_activated, so a window shown again keeps its entries instead of reading the
// stored ones.
void TFrm_Beleglisten::FormActivate()
{
    TFrm_Standard::FormActivate();
    if (m_activated)
        return;
    // Set before the work starts, so a failure while loading is not repeated at each later
    // activation.
    m_activated = true;
    runTagged(QStringLiteral("BL-(0) "), [&] {
        if (iniLesen) {
            // The keys must match those in FormClose(), or a value is written and never found
            // again. CB_Druck is in neither list and so starts unchecked in each new window.
            const std::pair<const char*, QLineEdit*> edits[] = {
                {"ED_VonBeleg", ED_VonBeleg}, {"ED_BisBeleg", ED_BisBeleg}, {"Ed_VonAdresse", Ed_VonAdresse},
                {"Ed_BisAdresse", Ed_BisAdresse}, {"Ded_Von", Ded_Von}, {"DEd_Bis", DEd_Bis},
                {"Ded_vonLD", Ded_vonLD}, {"Ded_BisLD", Ded_BisLD}};
            // The current text serves as fallback: with nothing stored, ED_BisBeleg keeps its
            // 9999999.
            for (const auto& [key, edit] : edits)
                edit->setText(iniLesen(QString::fromLatin1(key), edit->text()));
            const std::pair<const char*, QCheckBox*> boxes[] = {
                {"CB_OP", CB_OP}, {"Cb_Storno", Cb_Storno}, {"CB_EG", CB_EG}, {"cb_Fibu", cb_Fibu}};
            // Only the exact text "1" sets the mark; a missing entry or any other text clears it.
            for (const auto& [key, box] : boxes)
                box->setChecked(iniLesen(QString::fromLatin1(key), QStringLiteral("0")) == u"1");
        }
        // whatever was stored, the journal starts sorted by number
        CB_Sortierung->setCurrentIndex(0);
        // Makes the first kind the current row but does not check it. auswahl() looks only at
        // check marks, so the user still has to tick a kind.
        Lb_Belegart->setCurrentRow(0);
        InitFormular(this);
    });
}

// Stores the entries while the widgets still hold them, then closes both possible sources of the
// grid. The journal query belongs to the module and would otherwise stay open after the window is
// closed.
void TFrm_Beleglisten::FormClose()
{
    runTagged(QStringLiteral("BL-(4) "), [&] {
        if (iniSchreiben) {
            iniSchreiben(QStringLiteral("CB_Sortierung"), CB_Sortierung->currentText());
            const std::pair<const char*, QLineEdit*> edits[] = {
                {"ED_VonBeleg", ED_VonBeleg}, {"ED_BisBeleg", ED_BisBeleg}, {"Ed_VonAdresse", Ed_VonAdresse},
                {"Ed_BisAdresse", Ed_BisAdresse}, {"Ded_Von", Ded_Von}, {"DEd_Bis", DEd_Bis},
                {"Ded_vonLD", Ded_vonLD}, {"Ded_BisLD", Ded_BisLD}};
            for (const auto& [key, edit] : edits)
                iniSchreiben(QString::fromLatin1(key), edit->text());
            const std::pair<const char*, QCheckBox*> boxes[] = {
                {"CB_OP", CB_OP}, {"Cb_Storno", Cb_Storno}, {"CB_EG", CB_EG}, {"cb_Fibu", cb_Fibu}};
            // Writes the same "1" and "0" that FormActivate() compares with.
            for (const auto& [key, box] : boxes)
                iniSchreiben(QString::fromLatin1(key), box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        }
        m_module.Qy_Belegliste.Close();
        Eigene.Close();
    });
    TFrm_Standard::FormClose();
}

// F4 counts as handled as soon as one of the two address edits has the focus, even when the search
// brings nothing. With the focus elsewhere the key goes on to the base class.
bool TFrm_Beleglisten::FormKeyPress(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F4)
        for (QLineEdit* e : {Ed_VonAdresse, Ed_BisAdresse})
            if (e->hasFocus()) {
                adresseSuchen(e);
                return true;
            }
    return TFrm_Standard::FormKeyPress(event);
}

// Takes a snapshot of the widgets without checking or converting anything: numbers and dates stay
// the texts as typed. Callers work on the copy, so one run uses the same values throughout.
BelegjournalAuswahl TFrm_Beleglisten::auswahl() const
{
    BelegjournalAuswahl a;
    a.einkauf = cb_typ->currentIndex() == 0;
    // Bounded twice, by the five kinds read into arten and by the rows the list really has.
    for (int i = 0; i < 5 && i < Lb_Belegart->count(); ++i)
        a.arten[i] = Lb_Belegart->item(i)->checkState() == Qt::Checked;
    a.vonBeleg = ED_VonBeleg->text();
    a.bisBeleg = ED_BisBeleg->text();
    a.vonAdresse = Ed_VonAdresse->text();
    a.bisAdresse = Ed_BisAdresse->text();
    a.vonDatum = Ded_Von->text();
    a.bisDatum = DEd_Bis->text();
    a.vonLieferdatum = Ded_vonLD->text();
    a.bisLieferdatum = Ded_BisLD->text();
    a.nurOP = CB_OP->isChecked();
    a.ohneStorno = Cb_Storno->isChecked();
    a.nichtGedruckt = CB_Druck->isChecked();
    a.nurFibu = cb_Fibu->isChecked();
    a.sortierung = CB_Sortierung->currentIndex();
    return a;
}

// Only the text of the first row depends on the direction; its check mark stays as it was.
void TFrm_Beleglisten::cb_typChange()
{
    Lb_Belegart->item(0)->setText(belegjournalErsteZeile(cb_typ->currentIndex() == 0));
}

// Points the grid at a dataset through a new model on each call. The dataset is not owned:
// m_gezeigt and the model refer to it, so it must live as long as it is shown.
void TFrm_Beleglisten::zeigen(kh::db::DataSet& data)
{
    m_gezeigt = &data;
    QAbstractItemModel* old = DBG_Belegliste->model();
    auto* m = new JournalModel(data, this);
    QStringList names;
    for (const auto& [f, t] : kSpalten)
        names << QString::fromLatin1(f);
    m->setColumns(names);
    for (const auto& [f, t] : kSpalten)
        m->setColumnTitle(QString::fromLatin1(f), QString::fromUtf8(t));
    m->setReadOnly(true);
    DBG_Belegliste->setModel(m);
    // The old model goes only after the grid has taken the new one, and only if this window made
    // it. deleteLater() waits for the event loop, so code still running inside the old model can
    // finish.
    if (old && old->parent() == this)
        old->deleteLater();
}

// The constructor has already set m_gezeigt through zeigen(); the journal is the fallback for a
// null pointer.
kh::db::DataSet& TFrm_Beleglisten::gezeigt() { return m_gezeigt ? *m_gezeigt : m_module.Qy_Belegliste; }

// Runs the journal in a fixed order: read the choices, close the query, pass the report values,
// write the statement to Memo, point the grid at the query, open it. Text the user had edited in
// Memo is replaced.
void TFrm_Beleglisten::BB_AufbereitenClick()
{
    const BelegjournalAuswahl a = auswahl();
    // Left before the query is closed, so without a ticked kind the list already shown remains.
    if (belegjournalArtenGewaehlt(a) == 0) {
        showInformation(QStringLiteral("Markieren Sie erst eine oder mehrere Belegarten !"));
        return;
    }
    if (Fortschritt) Fortschritt(true);
    // The destructor switches the progress display off on every way out, also when opening the
    // query throws. It refers to the Fortschritt member itself and tests it again before the call.
    struct Hide
    {
        const std::function<void(bool)>& f;
        ~Hide() { if (f) f(false); }
    } hide{Fortschritt};
    kh::db::Query& q = m_module.Qy_Belegliste;
    q.Close();
    // Names and values are matched by position, eight of each: the first pair is VonBeleg with
    // a.vonBeleg, the last BisLieferdat with a.bisLieferdatum. A new entry has to go to the same
    // place in both lists.
    if (Werte)
        Werte({QStringLiteral("VonBeleg"), QStringLiteral("BisBeleg"), QStringLiteral("VonAdresse"), QStringLiteral("BisAdresse"),
               QStringLiteral("VonBelegdat"), QStringLiteral("BisBelegdat"), QStringLiteral("VonLieferdat"),
               QStringLiteral("BisLieferdat")},
              {a.vonBeleg, a.bisBeleg, a.vonAdresse, a.bisAdresse, a.vonDatum, a.bisDatum, a.vonLieferdatum, a.bisLieferdatum});
    // the user reads the statement with its values written out
    Memo->setPlainText(belegjournalAnweisung(a, true).zeilen.join(u'\n'));
    // Needed because the grid may still show Eigene from an own statement; this brings it back to
    // the journal before the query opens.
    zeigen(q);
    belegjournalOeffnen(q, a);
}

// Takes the text from Memo through the editor and the runner, checks the columns and only then
// fills Eigene and shows it. Each thrown error comes before fillResult(), so Eigene gets no rows
// from a refused statement.
void TFrm_Beleglisten::SB_SQLScriptClick()
{
    // Both sources are closed first, so that no rows of an earlier run stay on screen beside a
    // statement that failed.
    m_module.Qy_Belegliste.Close();
    Eigene.Close();
    QString text = Memo->toPlainText();
    if (Editor) {
        // Preset with the present text: an editor that leaves result untouched changes nothing.
        QString result = text;
        Editor(text.split(u'\n'), QStringLiteral("***"), result);
        text = result;
    }
    // Written back before the run, so a statement that is refused still stands in Memo to be
    // corrected.
    Memo->setPlainText(text);
    if (!Lesen)
        return;
    // the user's own statement runs read-only; a writing one does not run
    const StatementResult r = Lesen(text);
    if (r.writes)
        throw std::runtime_error("Die Anweisung würde Daten ändern und wurde nicht ausgeführt");
    // Each field of kSpalten except BE_STGESAMT must be in the result, in any order and any case;
    // further columns are allowed. The first missing one stops the run: "select BE_NUMMER,
    // BE_NETTO" ends with "Feld BE_KENNZEICHEN nicht gefunden".
    for (const auto& [f, t] : kSpalten) {
        if (QLatin1String(f) == QLatin1String("BE_STGESAMT"))
            continue;
        const QString name = QString::fromLatin1(f);
        bool found = false;
        for (const StatementColumn& c : r.columns)
            found = found || c.name.compare(name, Qt::CaseInsensitive) == 0;
        if (!found)
            throw std::runtime_error(QStringLiteral("Feld %1 nicht gefunden").arg(name).toStdString());
    }
    StatementResult mitSteuer = r;
    bool steuer = false;
    for (const StatementColumn& c : r.columns)
        steuer = steuer || c.name.compare(QLatin1String("BE_STGESAMT"), Qt::CaseInsensitive) == 0;
    // The tax column may be missing and is then added at the end. Each row gets one null value
    // with it, so rows and columns stay the same length: 15 columns become 16, and the grid shows
    // the tax empty.
    if (!steuer) {
        mitSteuer.columns.push_back({QStringLiteral("BE_STGESAMT"), kh::db::FieldType::Currency});
        for (QVariantList& row : mitSteuer.rows)
            row << QVariant();
    }
    fillResult(Eigene, mitSteuer);
    zeigen(Eigene);
}

// Hands over the dataset on screen, so after an own statement its result is printed and not the
// journal.
void TFrm_Beleglisten::BB_DruckenClick()
{
    if (Drucken)
        Drucken(gezeigt(), QStringLiteral("BJ*.rtm"), QStringLiteral("Belegjournal"));
}

// Reads the dataset's current record. A closed or empty dataset has none, hence the early return.
// The three fields are also there for an own statement, because SB_SQLScriptClick() refuses a
// result without them.
void TFrm_Beleglisten::MenuItem1Click()
{
    kh::db::DataSet& d = gezeigt();
    if (!d.Active() || d.IsEmpty() || !BelegInfo)
        return;
    BelegInfo(d.FieldByName(QStringLiteral("BE_KENNZEICHEN")).asString(), d.FieldByName(QStringLiteral("BE_BELEGART")).asString(),
              d.FieldByName(QStringLiteral("BE_NUMMER")).asInteger());
}

void TFrm_Beleglisten::SpeedButton1Click()
{
    Seiten->setCurrentIndex(Seiten->currentIndex() == 0 ? 1 : 0);
}

// Puts today's date, such as "05.03.2026", into the edit that belongs to the button, replacing
// what was there. The last branch takes every name not matched before, so a further button would
// need its own test or it would fill Ded_BisLD.
void TFrm_Beleglisten::SB_VonBelegdatClick(QToolButton* button)
{
    const QString heute = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    const QString n = button->objectName();
    QLineEdit* e = n == u"SB_VonBelegdat" ? Ded_Von : n == u"SB_BisBelegdat" ? DEd_Bis : n == u"SB_VonLieferdat" ? Ded_vonLD : Ded_BisLD;
    e->setText(heute);
}

void TFrm_Beleglisten::adresseSuchen(QLineEdit* edit)
{
    runTagged(QStringLiteral("BL-(14) "), [&] {
        const int art = Adressart ? Adressart() : 0;
        // 1 searches the customers, any other value the suppliers. The reference is bound before
        // art is tested, but with 0, nothing chosen or no menu, the search is not called.
        const auto& suche = art == 1 ? SucheKunden : SucheLiefer;
        if (art == 0 || !suche)
            return;
        const QVariant v = suche();
        // A null value means nothing was picked and leaves the address as it is.
        if (!v.isNull())
            edit->setText(v.toString());
    });
}

} // namespace kh
