// TFrm_Adressen: the pages of the window and their controls.
#include "masterdata/ui/TFrm_Adressen.h"

#include "masterdata/TDMSTAMM.h"

#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/db/Table.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DataBinder.h"
#include "core/ui/UiServices.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace kh {

using kh::db::DataSet;

namespace {

// The deposit grid: the price always editable, the quantity and value
// columns only after their title was clicked.
class PfandModel : public kh::db::DataSetModel
{
public:
    // Takes the set of opened columns by reference, so a column added to the window's m_pfandOffen
    // after the model was built counts at the next flags or data call. A copy would keep the set
    // as it stood when the page was made.
    PfandModel(DataSet& ds, const QSet<QString>& offen, QObject* parent)
        : DataSetModel(ds, parent), m_offen(offen)
    {
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags fl = DataSetModel::flags(index);
        const int f = fieldIndexOfColumn(index.column());
        // A grid column with no dataset field behind it keeps the flags of the base class;
        // fields(f) needs a valid index.
        if (f < 0)
            return fl;
        const QString name = dataSet().fields(f).name().toUpper();
        // This step can only take the edit flag away, so what the base class refuses stays
        // refused. With an empty set AA_PREIS keeps its flag and AA_VKMENGE loses it; once the set
        // holds AA_VKMENGE, that column keeps it too. The name is upper-cased because the set is
        // searched by exact spelling.
        if (name != u"AA_PREIS" && !m_offen.contains(name))
            fl &= ~Qt::ItemIsEditable;
        return fl;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::BackgroundRole) {
            const int f = fieldIndexOfColumn(index.column());
            // Marks the opened columns with the same test that flags uses, so the coloured cells
            // are the ones a title click has released. The number behind the colour is the same
            // value packed as blue, green, red: 188*65536 + 252*256 + 254 = 12385534.
            if (f >= 0 && m_offen.contains(dataSet().fields(f).name().toUpper()))
                return QColor(254, 252, 188); // 12385534
        }
        return DataSetModel::data(index, role);
    }

private:
    const QSet<QString>& m_offen;
};

} // namespace

// Makes one line edit for a column of the address: the kind turns the suffix into the full column
// name, which then serves as object name, binding and key in Felder. m_binder must exist before
// the first call. A maxLength of 0 sets no limit here, and a link of 1 to 4 adds the reference
// button to the row.
QLineEdit* TFrm_Adressen::feld(QWidget* parent, QFormLayout* form, const QString& caption, const char* suffix,
                               int maxLength, int link)
{
    auto* e = new QLineEdit(parent);
    const QString spalte = m_art.feld(suffix);
    e->setObjectName(spalte);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    zeileMitLink(parent, form, caption, e, link);
    m_binder->bind(e, spalte);
    Felder.insert(spalte, e);
    return e;
}

// Adds a captioned row and, for link 1 to 4, a small "?" button behind the field. The kind is
// one-based while the arrays start at 0: link 4 on the postal code gives the name "SB_LinkPlz" and
// the slot SB_Link[3]. Two fields with the same kind would share one slot, which then holds the
// later button.
void TFrm_Adressen::zeileMitLink(QWidget* parent, QFormLayout* form, const QString& caption, QWidget* feld, int link)
{
    // Any value outside 1 to 4 means a plain row, and this also guards the two array accesses
    // below.
    if (link < 1 || link > 4) {
        form->addRow(caption, feld);
        return;
    }
    auto* zeile = new QHBoxLayout;
    zeile->addWidget(feld, 1);
    auto* b = new QPushButton(QStringLiteral("?"), parent);
    static const char* namen[] = {"SB_LinkUstId", "SB_LinkSwift", "SB_LinkBank", "SB_LinkPlz"};
    b->setObjectName(QLatin1String(namen[link - 1]));
    // The focus stays in the field the clerk is editing when the button is clicked, and Tab passes
    // the button by.
    b->setFocusPolicy(Qt::NoFocus);
    // A narrow button: the room of the row belongs to the value (a SWIFT
    // code or VAT id must show whole also in the narrow supplier window).
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("?")) + 16);
    zeile->addWidget(b);
    form->addRow(caption, zeile);
    SB_Link[link - 1] = b;
    // link is copied into the outer lambda because the parameter is gone by the time of the click.
    // The inner one may capture by reference, as it is used up during the call.
    connect(b, &QPushButton::clicked, this, [this, link] { runTagged(QString(), [&] { LinkClick(link); }); });
}

// Makes the control that fits the kind of an extra field, binds it to its column and enters it in
// Felder under that name. The caller places it in a form. The switch has no default: a new FeldArt
// needs its own case, because w is used right after the switch.
QWidget* TFrm_Adressen::zusatzFeld(QWidget* parent, const ZusatzFeld& z)
{
    QWidget* w = nullptr;
    switch (z.art) {
    case FeldArt::Text: {
        auto* e = new QLineEdit(parent);
        m_binder->bind(e, z.feld);
        w = e;
        break;
    }
    case FeldArt::Haken: {
        // The check box carries its title itself, which is why the caller adds it as a row without
        // a caption.
        auto* c = new QCheckBox(z.titel, parent);
        m_binder->bind(c, z.feld);
        w = c;
        break;
    }
    case FeldArt::Datum: {
        auto* d = new QDateEdit(parent);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        // A date edit cannot be empty, so the minimum date stands for "no date": when the value
        // equals 30.12.1899, Qt shows the special text instead. That text is a space because an
        // empty string would switch the feature off.
        d->setMinimumDate(QDate(1899, 12, 30));
        d->setSpecialValueText(QStringLiteral(" "));
        m_binder->bind(d, z.feld);
        w = d;
        break;
    }
    case FeldArt::Memo: {
        auto* t = new QPlainTextEdit(parent);
        m_binder->bind(t, z.feld);
        w = t;
        break;
    }
    case FeldArt::Auswahl: {
        auto* c = new QComboBox(parent);
        // The user sees text, while wert travels along as the item's data. The fixed entries go in
        // before the binding, so they are there when the box is first bound.
        for (const auto& [wert, text] : festeEintraege(z.liste))
            c->addItem(text, wert);
        // A list that has a query is also noted in m_listen, from which the box gets its entries
        // on activation. A list of fixed entries alone needs no such refill.
        if (!listenAbfrage(z.liste).sql.isEmpty())
            m_listen.append({c, z.liste});
        m_binder->bind(c, z.feld);
        w = c;
        break;
    }
    }
    w->setObjectName(z.feld);
    Felder.insert(z.feld, w);
    return w;
}

// The fields beyond the address block: beside it, or on the sub-pages below.
void TFrm_Adressen::zusatzFelderAnlegen(QWidget* seite, QFormLayout* daneben)
{
    // Created here but not yet laid out: datenSeite puts it into the third column after this
    // method has filled it.
    PC_Zusatz = new QTabWidget(seite);
    PC_Zusatz->setObjectName(QStringLiteral("PC_Zusatz"));
    QMap<QString, QFormLayout*> gruppen;
    for (const ZusatzFeld& z : zusatzFelder(m_art)) {
        QFormLayout* form = daneben;
        if (!z.gruppe.isEmpty()) {
            // The first field of a group makes its tab and later ones find the form in the map, so
            // the tabs stand in the order in which the groups first appear. Fields of one group
            // need not follow each other. A field without a group goes to the form beside the
            // address block.
            form = gruppen.value(z.gruppe);
            if (!form) {
                auto* blatt = new QWidget;
                form = new QFormLayout(blatt);
                PC_Zusatz->addTab(blatt, z.gruppe);
                gruppen.insert(z.gruppe, form);
            }
        }
        // PC_Zusatz is just the first parent. Adding the control to a form moves it to the widget
        // that owns that form, be it a tab or the data page.
        QWidget* w = zusatzFeld(PC_Zusatz, z);
        // A check box spans the row without a caption, and a link given for it has no effect, as
        // only the other branch passes z.link on.
        if (z.art == FeldArt::Haken)
            form->addRow(w);
        else
            zeileMitLink(PC_Zusatz, form, z.titel, w, z.link);
    }
}

// Builds the entry fields of the current note below the note grid. m_notizBinder must already
// exist, as notizSeite makes it just before the call. The controls are also entered in NotizFelder
// by column name.
void TFrm_Adressen::notizFelderAnlegen(QWidget* parent, QFormLayout* form)
{
    const auto datum = [&](const QString& feld, const QString& titel) {
        auto* d = new QDateEdit(parent);
        d->setObjectName(feld);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        // Same convention as for the address dates: the minimum date stands for "no date" and is
        // shown as a blank.
        d->setMinimumDate(QDate(1899, 12, 30));
        d->setSpecialValueText(QStringLiteral(" "));
        m_notizBinder->bind(d, feld);
        form->addRow(titel, d);
        NotizFelder.insert(feld, d);
    };
    datum(QStringLiteral("NO_SENDDAT"), QStringLiteral("Sendedatum"));
    datum(QStringLiteral("NO_TERMINDAT"), QStringLiteral("Termindatum"));
    auto* text = new QPlainTextEdit(parent);
    text->setObjectName(QStringLiteral("NO_TEXT"));
    m_notizBinder->bind(text, QStringLiteral("NO_TEXT"));
    form->addRow(text);
    NotizFelder.insert(QStringLiteral("NO_TEXT"), text);
    auto* haken = new QHBoxLayout;
    for (const auto& [feld, titel] : {std::pair{"NO_ERLEDIGT", "erledigt"}, std::pair{"NO_GELESEN", "gelesen"}}) {
        auto* c = new QCheckBox(QLatin1String(titel), parent);
        c->setObjectName(QLatin1String(feld));
        m_notizBinder->bind(c, QLatin1String(feld));
        haken->addWidget(c);
        NotizFelder.insert(QLatin1String(feld), c);
    }
    form->addRow(haken);
    // The responsible user: full names shown, user names stored.
    m_benutzer = new QComboBox(parent);
    m_benutzer->setObjectName(QStringLiteral("NO_USERID"));
    m_notizBinder->bind(m_benutzer, QStringLiteral("NO_USERID"));
    form->addRow(QStringLiteral("verantwortlich"), m_benutzer);
    NotizFelder.insert(QStringLiteral("NO_USERID"), m_benutzer);
    // Author and change date come from the module; shown only.
    for (const auto& [feld, titel] : {std::pair{"NO_USER", "Benutzer"}, std::pair{"NO_AENDAT", "Änderungsdatum"}}) {
        // These two are plain labels without a binding, so no input can reach the columns and the
        // binder does not fill them. Their text has to be set through NotizFelder.
        auto* l = new QLabel(parent);
        l->setObjectName(QLatin1String(feld));
        // One of these titles has an umlaut, so both go through fromUtf8; the Latin-1 form used
        // for the check boxes would garble it.
        form->addRow(QString::fromUtf8(titel), l);
        NotizFelder.insert(QLatin1String(feld), l);
    }
}

// Makes a read-only grid on a dataset and ties the two together, so that selecting a row moves the
// dataset to it. The pairs are column name and title, in display order. The grid owns its model,
// but the dataset is only referenced and must outlive the grid.
DBGrid* TFrm_Adressen::grid(QWidget* parent, DataSet& ds, const QList<std::pair<QString, QString>>& spalten)
{
    auto* g = new DBGrid(parent);
    auto* m = new kh::db::DataSetModel(ds, g);
    QStringList namen;
    for (const auto& [f, t] : spalten)
        namen << f;
    m->setColumns(namen);
    for (const auto& [f, t] : spalten)
        m->setColumnTitle(f, t);
    m->setReadOnly(true);
    g->setModel(m);
    // Has to follow setModel, because that call gives the view a new selection model. Setting
    // another model later would drop this connection.
    connect(g->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [&ds](const QModelIndex& cur, const QModelIndex&) {
                // Nothing is done for an invalid index, a closed dataset or a row the dataset
                // already stands on. The last test avoids a needless move when view and dataset
                // already agree.
                if (cur.isValid() && ds.Active() && ds.currentRow() != cur.row())
                    runTagged(QString(), [&] { ds.moveTo(cur.row()); });
            });
    return g;
}

// Builds the find page: the search edit above a grid of the address table itself, so picking a row
// here changes the current address for the other pages as well.
QWidget* TFrm_Adressen::suchSeite()
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    LB_Suche = new QLabel(suchModusText(m_suchModus), w);
    ED_Suche = new QLineEdit(w);
    ED_Suche->setObjectName(QStringLiteral("ED_Suche"));
    // Lets the window's eventFilter see the keys of the search edit before the edit handles them.
    ED_Suche->installEventFilter(this);
    v->addWidget(LB_Suche);
    v->addWidget(ED_Suche);
    // textEdited is sent for typing only. Text the program puts into the edit therefore starts no
    // search.
    connect(ED_Suche, &QLineEdit::textEdited, this, [this](const QString& t) { runTagged(QString(), [&] { suchen(t); }); });
    GR_Suche = grid(w, adressen(),
                    {{m_art.feld("NUMMER"), QStringLiteral("Nummer")},
                     {m_art.feld("SUCHNAME"), QStringLiteral("Suchname")},
                     {m_art.feld("NAME1"), QStringLiteral("Name 1")},
                     {m_art.feld("NAME2"), QStringLiteral("Name 2")},
                     {m_art.feld("STRASSE"), QStringLiteral("Straße")},
                     {m_art.feld("PLZ"), QStringLiteral("PLZ")},
                     {m_art.feld("ORT"), QStringLiteral("Ort")},
                     {m_art.feld("TELEFON"), QStringLiteral("Telefon")}});
    // A title click orders by that column where an index exists.
    connect(GR_Suche->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        runTagged(QString(), [&] {
            // The plain cast holds because grid() gave this view a DataSetModel; a different model
            // on GR_Suche would need this line changed.
            auto* m = static_cast<kh::db::DataSetModel*>(GR_Suche->model());
            const int f = m->fieldIndexOfColumn(column);
            if (f < 0)
                return;
            const QString feld = adressen().fields(f).name().toUpper();
            // The two columns accepted here are the number and the search name. A click on the
            // town title, for instance, shows the message with the column's name and leaves the
            // order as it is.
            if (feld != m_art.feld("NUMMER") && feld != m_art.feld("SUCHNAME")) {
                showInformation(QStringLiteral("%1 nicht vorhanden !").arg(feld));
                return;
            }
            // Comes before the index change, so that the dataset is back in browse mode when its
            // rows are put in another order.
            adressen().CheckBrowseMode();
            adressen().setIndexFieldNames(feld);
        });
    });
    v->addWidget(GR_Suche, 1);
    return w;
}

// Builds the data page in three columns: address and contacts, conditions and switches, and the
// sub-pages. Both kinds of address share it, differing in captions, in the contact table and in
// how the program switches are entered. m_binder and Client must exist beforehand. The widths are
// set last, when the rows are complete.
QWidget* TFrm_Adressen::datenSeite()
{
    // Made inside the window, so that the rows measured below for the
    // switches and the contacts already have the window's font.
    auto* w = new QWidget(Client);
    auto* seite = new QVBoxLayout(w);
    auto* h = new QHBoxLayout;
    seite->addLayout(h, 1);
    auto* links = new QFormLayout;
    auto* rechts = new QFormLayout;
    h->addLayout(links, 1);
    h->addLayout(rechts, 1);
    ED_Nummer = new QLineEdit(w);
    ED_Nummer->setObjectName(QStringLiteral("ED_Nummer"));
    ED_Nummer->setMaxLength(5);
    // The number entry is neither bound to a column nor listed in Felder, so typing in it does not
    // alter the record. Its keys reach the window through the event filter.
    ED_Nummer->installEventFilter(this);
    links->addRow(m_art.lieferant ? QStringLiteral("Lief.-Nummer") : QStringLiteral("Kd.-Nummer"), ED_Nummer);
    const bool li = m_art.lieferant;
    feld(w, links, li ? QStringLiteral("Lief.-Name 1") : QStringLiteral("Kd.-Name 1"), "NAME1", 50);
    feld(w, links, li ? QStringLiteral("Lief.-Name 2") : QStringLiteral("Kd.-Name 2"), "NAME2", 50);
    feld(w, links, li ? QStringLiteral("Lief.-Suchname") : QStringLiteral("Suchname"), "SUCHNAME", 20);
    feld(w, links, QStringLiteral("Straße"), "STRASSE");
    feld(w, links, QStringLiteral("LKZ"), "LKZ");
    // 0 leaves the length unlimited here; 4 asks for the postal code link.
    feld(w, links, QStringLiteral("PLZ"), "PLZ", 0, 4);
    feld(w, links, QStringLiteral("Ort"), "ORT");
    feld(w, links, QStringLiteral("Telefon"), "TELEFON");
    feld(w, links, QStringLiteral("Fax"), "FAX");
    // The two edits are kept for the buttons below, which read the text on screen, including input
    // not yet saved.
    QLineEdit* mail = feld(w, links, QStringLiteral("E-Mail"), "EMAIL");
    QLineEdit* www = feld(w, links, QStringLiteral("Homepage"), "WWW");
    SB_EMail = new QPushButton(QStringLiteral("@"), w);
    SB_WWW = new QPushButton(QStringLiteral("WWW"), w);
    links->addRow(SB_EMail, SB_WWW);
    connect(SB_EMail, &QPushButton::clicked, this, [this, mail] {
        // A field that is empty or holds just blanks does nothing, without a message.
        if (!mail->text().trimmed().isEmpty())
            UrlOeffnen(QStringLiteral("mailto:") + mail->text().trimmed());
    });
    connect(SB_WWW, &QPushButton::clicked, this, [this, www] {
        if (www->text().trimmed().isEmpty())
            return;
        const QString url = webSeite(www->text());
        // An empty result from webSeite means the text gives no usable address. Blank input was
        // already sorted out above, so the error appears only when something was entered.
        if (url.isEmpty()) {
            showError(QStringLiteral("Fehler beim Aufrufen der Seite !"));
            return;
        }
        UrlOeffnen(url);
    });
    feld(w, rechts, QStringLiteral("Rabatt"), "RABATT");
    feld(w, rechts, QStringLiteral("Entsorgung"), "ENTSORGUNG");
    feld(w, rechts, li ? QStringLiteral("Rückverguetung") : QStringLiteral("Rückvergütung"), "VERGUETUNG");
    feld(w, rechts, QStringLiteral("Provision"), "PROVISION");
    CB_Adressgruppe = new QComboBox(w);
    CB_Adressgruppe->setObjectName(QStringLiteral("CB_Adressgruppe"));
    rechts->addRow(QStringLiteral("Adressgruppe"), CB_Adressgruppe);
    m_binder->bind(CB_Adressgruppe, m_art.feld("ADRGR"));
    // activated is sent when the clerk picks an entry, not when the binder sets the box for
    // another record. Browsing through the addresses therefore does not run the routine.
    connect(CB_Adressgruppe, QOverload<int>::of(&QComboBox::activated), this, [this] {
        runTagged(QStringLiteral("KD-(22) "), [this] { AdressgruppeVerlassen(); });
    });
    CB_Zahlungsbedingung = new QComboBox(w);
    CB_Zahlungsbedingung->setObjectName(QStringLiteral("CB_Zahlungsbedingung"));
    rechts->addRow(QStringLiteral("Zahlungsbedingung auswählen"), CB_Zahlungsbedingung);
    m_binder->bind(CB_Zahlungsbedingung, m_art.feld("ZB"));
    // Uses activated for the same reason as the address group: showing a record must not count as
    // a choice.
    connect(CB_Zahlungsbedingung, QOverload<int>::of(&QComboBox::activated), this, [this] {
        runTagged(QStringLiteral("KD-(26) "), [this] { ZahlungsbedingungVerlassen(); });
    });
    feld(w, rechts, QStringLiteral("Tage_0"), "ZBTAGE");
    feld(w, rechts, QStringLiteral("Tage_1"), "ZBTAGE1");
    feld(w, rechts, QStringLiteral("Skonto_1"), "ZBSK1");
    feld(w, rechts, QStringLiteral("Tage_2"), "ZBTAGE2");
    feld(w, rechts, QStringLiteral("Skonto_2"), "ZBSK2");
    if (li) {
        ED_LiButton = feld(w, rechts, QStringLiteral("Programmsteuerung"), "BUTTON", 10);
        // Up to ten characters of 0 and 1 can be typed, and an empty field is allowed.
        // "0100000000" is accepted, while in "012" the 2 is refused.
        ED_LiButton->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[01]{0,10}")), ED_LiButton));
    } else {
        CL_Button = new QListWidget(w);
        CL_Button->setObjectName(QStringLiteral("CL_Button"));
        // The order counts: the row number is handed to ButtonEintragGeklickt, so the first text
        // is switch 0 and the second is switch 1.
        for (const char* t : {"Rückvergütung nicht mit berechnen", "Entsorgung nicht mit berechen"}) {
            auto* item = new QListWidgetItem(QString::fromUtf8(t), CL_Button);
            // The flags leave out selection, so a row can be ticked but not highlighted.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        // Both switches in full, without a scroll bar hiding the second.
        CL_Button->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Width of the longest text plus both frame edges and a little air: with a hint of 200 and
        // a frame of 1 this gives 200 + 2 + 4 = 206.
        CL_Button->setMinimumWidth(CL_Button->sizeHintForColumn(0) + 2 * CL_Button->frameWidth() + 4);
        keepRowsVisible(CL_Button, CL_Button->count());
        // Must follow keepRowsVisible, whose minimum height is taken over as the maximum. The list
        // thus keeps one fixed height.
        CL_Button->setMaximumHeight(CL_Button->minimumHeight());
        rechts->addRow(QStringLiteral("Kontrollfeld"), CL_Button);
        // Connected after the entries are made, since setting their check state would otherwise
        // already run the handler.
        connect(CL_Button, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
            // A change made while m_zeigen is set is not passed on as a click, so showing a
            // record's switches does not write them back.
            if (m_zeigen)
                return;
            runTagged(QString(), [&] { ButtonEintragGeklickt(CL_Button->row(item), item->checkState() == Qt::Checked); });
        });
    }
    // The cast gives both branches the common type DataSet&, so grid() receives the module's own
    // table and no copy.
    GR_Ansprech = grid(w, li ? static_cast<DataSet&>(m_stamm.TB_AnspLiefer) : m_stamm.TB_AnspKunde,
                       {{QStringLiteral("AP_NAME"), QStringLiteral("Name")},
                        {QStringLiteral("AP_ABTEILUNG"), QStringLiteral("Abteilung")},
                        {QStringLiteral("AP_TELEFON"), QStringLiteral("Telefon")},
                        {QStringLiteral("AP_FAX"), QStringLiteral("Fax")},
                        {QStringLiteral("AP_FUNK"), QStringLiteral("Funk")},
                        {QStringLiteral("AP_EMAIL"), QStringLiteral("Email")},
                        {QStringLiteral("AP_WWW"), QStringLiteral("WEB-Site")}});
    GR_Ansprech->setObjectName(QStringLiteral("GR_Ansprech"));
    keepRowsVisible(GR_Ansprech, 3);
    links->addRow(GR_Ansprech);
    // Passes on the column that was double-clicked, by its upper-case name. A column without a
    // field is ignored.
    connect(GR_Ansprech, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        auto* m = static_cast<kh::db::DataSetModel*>(GR_Ansprech->model());
        const int f = m->fieldIndexOfColumn(i.column());
        if (f >= 0)
            TelefonClick(m->dataSet().fields(f).name().toUpper());
    });
    zusatzFelderAnlegen(w, rechts);
    // The sub-pages stand beside the two field columns: stacked below them
    // they left the window too little height for its rows. Three columns
    // need a floor under their widths, or the fields shrink to slivers.
    const int zeichen = w->fontMetrics().averageCharWidth();
    for (QFormLayout* spalte : {links, rechts})
        for (int i = 0; i < spalte->rowCount(); ++i)
            if (QLayoutItem* item = spalte->itemAt(i, QFormLayout::FieldRole); item && item->widget())
                item->widget()->setMinimumWidth(std::max(item->widget()->minimumWidth(), zeichen * 22));
    // Room for all tabs side by side, so that the tab bar needs no scroll arrows.
    PC_Zusatz->setMinimumWidth(PC_Zusatz->tabBar()->sizeHint().width() + 8);
    h->addWidget(PC_Zusatz, 1);
    return w;
}

// Builds the deposit page. It does not use grid(), because that makes its model read-only, while
// this one decides column by column. Customers get the sales columns and suppliers the purchase
// columns.
QWidget* TFrm_Adressen::pfandSeite()
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    GR_Pfand = new DBGrid(w);
    GR_Pfand->setObjectName(QStringLiteral("GR_Pfand"));
    // The model shares m_pfandOffen with the window. PfandTitelClick and pfandSpalteEditierbar
    // work with the same set of column names.
    PfandModell = new PfandModel(pfand(), m_pfandOffen, GR_Pfand);
    const QString menge = m_art.lieferant ? QStringLiteral("AA_EKMENGE") : QStringLiteral("AA_VKMENGE");
    const QString wert = m_art.lieferant ? QStringLiteral("AA_EKWERT") : QStringLiteral("AA_VKWERT");
    const QList<std::pair<QString, QString>> spalten = {
        {QStringLiteral("AA_HARTNR"), QStringLiteral("Nr.")},       {QStringLiteral("BEZEICHNUNG"), QStringLiteral("Bezeichnung")},
        {QStringLiteral("AA_PREIS"), QStringLiteral("Preis")},      {QStringLiteral("AA_LDATUM"), QStringLiteral("l.Datum")},
        {QStringLiteral("AA_LMENGE"), QStringLiteral("l.Menge")},   {QStringLiteral("AA_LPREIS"), QStringLiteral("l.Preis")},
        {menge, m_art.lieferant ? QStringLiteral("EK-Menge") : QStringLiteral("VK-Menge")},
        {wert, m_art.lieferant ? QStringLiteral("EK-Wert") : QStringLiteral("VK-Wert")},
        {QStringLiteral("AA_VORJAHR"), QStringLiteral("Vorjahr")}, {QStringLiteral("AA_VJDATUM"), QStringLiteral("ab Datum")},
        {QStringLiteral("AA_BESTAND"), QStringLiteral("Bestand")}};
    QStringList namen;
    for (const auto& [f, t] : spalten)
        namen << f;
    PfandModell->setColumns(namen);
    for (const auto& [f, t] : spalten)
        PfandModell->setColumnTitle(f, t);
    GR_Pfand->setModel(PfandModell);
    // Every title click with a field behind it is passed on, the fixed columns included. Which
    // columns can be opened is decided in PfandTitelClick.
    connect(GR_Pfand->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        const int f = PfandModell->fieldIndexOfColumn(column);
        if (f >= 0)
            PfandTitelClick(pfand().fields(f).name().toUpper());
    });
    v->addWidget(GR_Pfand);
    return w;
}

QWidget* TFrm_Adressen::artikelSeite()
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    // The dataset and the column list below are both chosen by the kind and must be changed
    // together, since the columns belong to that dataset.
    DataSet& ds = m_art.lieferant ? static_cast<DataSet&>(m_stamm.Qy_LIArt) : m_stamm.Qy_KDArt;
    // Read-only views: the customer's own article number and price beside ours and
    // the sales figures; for suppliers the purchase conditions and figures.
    const QList<std::pair<QString, QString>> spalten = m_art.lieferant
        ? QList<std::pair<QString, QString>>{
              {QStringLiteral("AA_HARTNR"), QStringLiteral("Artikelnummer")},
              {QStringLiteral("BEZEICHNUNG"), QStringLiteral("Bezeichnung")},
              {QStringLiteral("AA_PREIS"), QStringLiteral("Preis")},
              {QStringLiteral("AA_RABATT"), QStringLiteral("Rab%")},
              {QStringLiteral("AA_ENTSORGUNG"), QStringLiteral("Ents%")},
              {QStringLiteral("AA_VERGUETUNG"), QStringLiteral("RV%")},
              {QStringLiteral("AA_PROVISION"), QStringLiteral("Prov%")},
              {QStringLiteral("AA_LMENGE"), QStringLiteral("L. Menge")},
              {QStringLiteral("AA_LPREIS"), QStringLiteral("L. Preis")},
              {QStringLiteral("AA_LDATUM"), QStringLiteral("L. Datum")},
              {QStringLiteral("AA_EKMENGE"), QStringLiteral("EK-Menge")},
              {QStringLiteral("AA_EKWERT"), QStringLiteral("EK-Wert")}}
        : QList<std::pair<QString, QString>>{
              {QStringLiteral("AA_HARTNR"), QStringLiteral("Artikel")},
              {QStringLiteral("BEZEICHNUNG"), QStringLiteral("Bezeichnung")},
              {QStringLiteral("AA_ARTIKEL"), QStringLiteral("Kd-Artikelnr.")},
              {QStringLiteral("AA_ADPREIS"), QStringLiteral("Kd.-VK-Preis")},
              {QStringLiteral("AA_PREIS"), QStringLiteral("Preis")},
              {QStringLiteral("AA_LDATUM"), QStringLiteral("l.-Datum")},
              {QStringLiteral("AA_LMENGE"), QStringLiteral("l.-Menge")},
              {QStringLiteral("AA_LPREIS"), QStringLiteral("l.-Preis")},
              {QStringLiteral("AA_VKMENGE"), QStringLiteral("VK-Menge")},
              {QStringLiteral("AA_VKWERT"), QStringLiteral("VK-Wert")}};
    GR_Artikel = grid(w, ds, spalten);
    GR_Artikel->setObjectName(QStringLiteral("GR_Artikel"));
    v->addWidget(GR_Artikel);
    return w;
}

// Builds the delivery address page: a read-only grid for choosing and a panel for editing. Both
// work on TB_Lieferadr, so a row picked in the grid becomes the record that the panel shows and
// changes.
QWidget* TFrm_Adressen::lieferadrSeite()
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    SB_NeueLieferadresse = new QPushButton(QStringLiteral("Neue Lieferadresse"), w);
    connect(SB_NeueLieferadresse, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { NeueLieferadresseClick(); }); });
    v->addWidget(SB_NeueLieferadresse, 0, Qt::AlignLeft);
    GR_Lieferadr = grid(w, m_stamm.TB_Lieferadr,
                        {{QStringLiteral("LA_ID"), QStringLiteral("Nummer")},
                         {QStringLiteral("LA_NAME1"), QStringLiteral("Name")},
                         {QStringLiteral("LA_NAME2"), QStringLiteral("Name2")},
                         {QStringLiteral("LA_ORT"), QStringLiteral("Ort")}});
    v->addWidget(GR_Lieferadr, 1);
    // The edit panel of the current delivery address, in two columns.
    m_lieferBinder = new DataBinder(m_stamm.TB_Lieferadr, this);
    auto* panel = new QHBoxLayout;
    auto* links = new QFormLayout;
    auto* rechts = new QFormLayout;
    panel->addLayout(links, 1);
    panel->addLayout(rechts, 1);
    v->addLayout(panel);
    // Makes, binds and lists one edit of the panel. A length of 0 sets no limit. With a null form
    // the edit is not placed and its title is unused; the caller lays it out itself, as the row
    // for country, postal code and town does.
    const auto text = [&](QFormLayout* form, const char* feld, const char* titel, int laenge, bool nurLesen = false) {
        auto* e = new QLineEdit(w);
        e->setObjectName(QLatin1String(feld));
        if (laenge > 0)
            e->setMaxLength(laenge);
        if (form)
            form->addRow(QString::fromUtf8(titel), e);
        m_lieferBinder->bind(e, QLatin1String(feld));
        // The edit is bound first and then locked, so a locked field still shows its column.
        if (nurLesen)
            m_lieferBinder->setLocked(e, true);
        LieferFelder.insert(QLatin1String(feld), e);
        return e;
    };
    // The number and the customer number identify the record and are shown without being editable.
    text(links, "LA_ID", "Nummer", 0, true);
    text(links, "LA_KDNR", "Kunde", 0, true);
    text(links, "LA_SUCHNAME", "Suchname", 10);
    text(links, "LA_NAME1", "Name 1", 50);
    text(links, "LA_NAME2", "Name 2", 50);
    auto* ort = new QHBoxLayout;
    // The stretch factors share the row 1 : 2 : 4. Of 700 pixels, spacing aside, the country gets
    // 100, the postal code 200 and the town 400.
    ort->addWidget(text(nullptr, "LA_LKZ", "", 5), 1);
    ort->addWidget(text(nullptr, "LA_PLZ", "", 10), 2);
    ort->addWidget(text(nullptr, "LA_ORT", "", 30), 4);
    links->addRow(QStringLiteral("L-PLZ-Ort"), ort);
    text(links, "LA_STRASSE", "Strasse", 40);
    text(rechts, "LA_BEM1", "Bemerkung 1", 80);
    text(rechts, "LA_BEM2", "Bemerkung 2", 80);
    text(rechts, "LA_ILN", "ILN", 20);
    text(rechts, "LA_USTID", "Ust.-ID", 20);
    text(rechts, "LA_TEL", "Telefon", 20);
    text(rechts, "LA_FAX", "Fax", 20);
    text(rechts, "LA_MAIL", "E-Mail", 50);
    text(rechts, "LA_WEB", "WEB", 50);
    text(rechts, "LA_ANSPRECH", "Ansp.partner", 50);
    auto* tour = new QComboBox(w);
    tour->setObjectName(QStringLiteral("LA_TOUR"));
    rechts->addRow(QStringLiteral("Tour"), tour);
    // The tours come from a list that is read on activation, so the box is bound here while it is
    // still empty.
    m_listen.append({tour, Liste::Tour});
    m_lieferBinder->bind(tour, QStringLiteral("LA_TOUR"));
    LieferFelder.insert(QStringLiteral("LA_TOUR"), tour);
    text(rechts, "LA_FRACHT", "Fracht", 20);
    return w;
}

// Builds the turnover page: one row per record with the year and twelve month columns.
QWidget* TFrm_Adressen::umsatzSeite()
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    static const char* monate[] = {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli",
                                   "August", "September", "Oktober", "November", "Dezember"};
    QList<std::pair<QString, QString>> spalten{{QStringLiteral("AD_JAHR"), QStringLiteral("Jahr")}};
    for (int i = 0; i < 12; ++i)
        spalten.append({QStringLiteral("AD_U%1").arg(i + 1), QString::fromUtf8(monate[i])});
    GR_Umsatz = grid(w, m_art.lieferant ? static_cast<DataSet&>(m_stamm.Qy_LIUmsatz) : m_stamm.Qy_KDUmsatz, spalten);
    v->addWidget(GR_Umsatz);
    return w;
}

// Builds the notes page: the buttons, the note grid and the fields of the current note. The grid
// is read-only; changes go through m_notizBinder, which works on the same dataset.
QWidget* TFrm_Adressen::notizSeite()
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    // Within this method the local layout hides the member function knoepfe().
    auto* knoepfe = new QHBoxLayout;
    SB_NeueNotiz = new QPushButton(QStringLiteral("Neue &Notizinformation"), w);
    SB_NeuerTermin = new QPushButton(QStringLiteral("Neuen &Termin"), w);
    SB_NeuesDokument = new QPushButton(m_art.lieferant ? QStringLiteral("Neus Dokument") : QStringLiteral("Neues &Dokument"), w);
    SB_NeueEMail = new QPushButton(QStringLiteral("Neue &E-Mail"), w);
    SB_DokumentOeffnen = new QPushButton(QStringLiteral("Dokument öffnen"), w);
    // Left out of the button row below, as it belongs beside the subject edit and is added there.
    SB_DokumentWaehlen = new QPushButton(QStringLiteral("..."), w);
    for (QPushButton* b : {SB_NeueNotiz, SB_NeuerTermin, SB_NeuesDokument, SB_NeueEMail, SB_DokumentOeffnen})
        knoepfe->addWidget(b);
    v->addLayout(knoepfe);
    // Notes, appointments and documents share one routine and differ in the letter passed: N, T or
    // D. E-mail has a routine of its own.
    connect(SB_NeueNotiz, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { NeueNotiz(QStringLiteral("N")); }); });
    connect(SB_NeuerTermin, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { NeueNotiz(QStringLiteral("T")); }); });
    connect(SB_NeuesDokument, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { NeueNotiz(QStringLiteral("D")); }); });
    connect(SB_NeueEMail, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { NeueEMailClick(); }); });
    connect(SB_DokumentOeffnen, &QPushButton::clicked, this,
            [this] { runTagged(QStringLiteral("KD-(99) "), [this] { DokumentOeffnenClick(); }); });
    connect(SB_DokumentWaehlen, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { DokumentWaehlenClick(); }); });
    QList<std::pair<QString, QString>> notizSpalten{{QStringLiteral("NO_ART"), QStringLiteral("TYP")},
                                                   {QStringLiteral("NO_BETREFF"), QStringLiteral("Betreff")},
                                                   {QStringLiteral("NO_TERMINDAT"), QStringLiteral("Termindatum")}};
    // Suppliers get the note text as an extra column. It is appended at this point so that it
    // stands between the date and the "erl." column.
    if (m_art.lieferant)
        notizSpalten.append({QStringLiteral("NO_TEXT"), QStringLiteral("Text")});
    notizSpalten.append({QStringLiteral("NO_ERLEDIGT"), QStringLiteral("erl.")});
    notizSpalten.append({QStringLiteral("NO_AENDAT"), QStringLiteral("Änderungsdatum")});
    GR_Notizen = grid(w, notizen(), notizSpalten);
    v->addWidget(GR_Notizen, 1);
    auto* form = new QFormLayout;
    // Has to be made before notizFelderAnlegen, which binds its fields to it.
    m_notizBinder = new DataBinder(notizen(), this);
    ED_Betreff = new QLineEdit(w);
    ED_Betreff->setObjectName(QStringLiteral("NO_BETREFF"));
    m_notizBinder->bind(ED_Betreff, QStringLiteral("NO_BETREFF"));
    auto* betreff = new QHBoxLayout;
    betreff->addWidget(ED_Betreff, 1);
    betreff->addWidget(SB_DokumentWaehlen);
    form->addRow(QStringLiteral("Betreff"), betreff);
    notizFelderAnlegen(w, form);
    v->addLayout(form);
    return w;
}

} // namespace kh
