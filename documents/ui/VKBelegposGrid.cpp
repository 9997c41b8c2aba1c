/*
 * Runs the entry of sales document lines in a grid and steers the cursor itself. A filter on the
 * application sees the keys before the grid or an open cell editor does, and tasteGedrueckt
 * decides what they do. Enter writes the open editor, lets SalesLineEntry judge the column and
 * goes on to the column it names, past hidden and skipped ones. The data module's line dataset
 * holds the current row; the model is reset after an entry step to follow it, and m_imSchritt
 * marks cursor moves made by the code. betreten and verlassen frame the work: one starts a line in
 * an empty document, the other posts or drops the open line.
 */
#include "documents/ui/VKBelegposGrid.h"

#include "documents/TDMBelegVK.h"
#include "documents/ui/EKZeilenModell.h"

#include "core/app/ErrorTags.h"
#include "core/db/DataSet.h"
#include "core/db/DbError.h"
#include "core/ui/BetragDelegate.h"
#include "core/ui/UiServices.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>

namespace kh {

using kh::db::DataSet;
using kh::db::DataSetState;

namespace {

// Qt reports the main key as Key_Return and the one on the number pad as Key_Enter.
bool istEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// A cell editor that offers fixed choices (shown text, stored value); the
// list drops down on a blank. Its editor passes the leave keys on to the
// grid as every cell editor does.
class AuswahlDelegate : public BetragDelegate
{
public:
    AuswahlDelegate(QString name, QList<std::pair<QString, QString>> eintraege, QObject* parent)
        : BetragDelegate(parent)
        , m_name(std::move(name))
        , m_eintraege(std::move(eintraege))
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        box->setObjectName(m_name);
        // The text is what the clerk sees; the stored value travels along as item data, which the
        // two methods below read.
        for (const auto& [text, wert] : m_eintraege)
            box->addItem(text, wert);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        // The cell value is searched without blanks around it, and an unknown value falls back to
        // the first entry. A stored " " is therefore looked up as "", not found, and shown as
        // "<leer>", the first entry of the BP_ART list.
        const int i = box->findData(index.data(Qt::EditRole).toString().trimmed());
        box->setCurrentIndex(i < 0 ? 0 : i);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        // Stores the item data and not the shown text: choosing "kg" writes "1".
        model->setData(index, box->currentData().toString(), Qt::EditRole);
    }

private:
    QString m_name;
    QList<std::pair<QString, QString>> m_eintraege;
};

} // namespace

VKBelegposGrid::VKBelegposGrid(VKGrid grid, TDMBelegVK& dm, std::function<DocumentRulesContext()> context,
                               VKEingabeDienste dienste, QWidget* parent)
    : DBGrid(parent)
    , m_grid(grid)
    , m_dm(dm)
    , m_context(std::move(context))
{
    setObjectName(grid == VKGrid::Klassisch ? QStringLiteral("DGR_Belegpos") : QStringLiteral("DGR_Belegposneu"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Without a service of its own the entry posts through the data module. This has to be set
    // before dienste is moved into the entry.
    if (!dienste.postLine)
        dienste.postLine = [this] { m_dm.PostLine(); };
    // Created before the columns, because the model's editable callback asks it.
    m_entry = std::make_unique<SalesLineEntry>(grid, vkEingabeTabellen(dm), m_context, std::move(dienste));
    spaltenAnwenden();
    // The filter sits on the application because an open cell editor, not the grid, gets the keys;
    // eventFilter sorts out foreign widgets.
    qApp->installEventFilter(this);
}

VKBelegposGrid::~VKBelegposGrid()
{
    // Taken off while the members that the filter uses still exist.
    qApp->removeEventFilter(this);
}

// The line kinds are built into a cell editor, so a new list needs the columns to be built again.
void VKBelegposGrid::setPosArten(const QStringList& nameWert)
{
    m_posArten = nameWert;
    spaltenAnwenden();
}

void VKBelegposGrid::setNurLesen(bool nurLesen)
{
    if (nurLesen == m_nurLesen)
        return;
    m_nurLesen = nurLesen;
    // The editable callback reads the flag for later edits; an editor that is already open has to
    // be closed here.
    if (m_nurLesen && state() == EditingState)
        editorSchliessen();
}

// Builds model, headings, visibility and cell editors anew from the options in force. The steps
// depend on their order: the view lets go of the old model before it is deleted, and hiding
// columns or connecting to the selection needs the new model in place.
void VKBelegposGrid::spaltenAnwenden()
{
    const DocumentRulesContext c = m_context();
    m_spalten = vkGridSpalten(m_grid, c, m_zusatzspalten);
    QStringList felder, titel;
    for (const VKGridSpalte& s : m_spalten) {
        felder << s.field;
        titel << s.title;
    }
    setModel(nullptr);
    delete m_model;
    m_model = new EKZeilenModell(m_dm.Tb_BelegPosVK, felder, titel, this);
    // Columns 0 and 1 hold the line kind and the article; whether they may be changed is for the
    // entry to say. The other columns are open unless the grid is read-only.
    m_model->editable = [this](int spalte) {
        if (m_nurLesen)
            return false;
        if (spalte == 0)
            return m_entry->kindColumnEditable();
        if (spalte == 1)
            return m_entry->articleColumnEditable();
        return true;
    };
    m_model->validate = [this](const QString& feld, const QVariant& wert) { m_dm.ValidateLineField(feld, wert); };
    m_model->changed = [this](const QString& feld) { m_dm.LineFieldChanged(feld); };
    // The columns the cursor passes over show their titles in the active border's colour.
    const QVector<int> skip = vkSkipSet(m_grid, c);
    // skip is copied into the callback, so changed options reach the headings at the next rebuild.
    m_model->headerForeground = [skip](int spalte) -> QVariant {
        return skip.contains(spalte) ? QVariant(QApplication::palette().color(QPalette::Active, QPalette::Highlight))
                                     : QVariant();
    };
    setModel(m_model);
    for (int s = 0; s < m_spalten.size(); ++s) {
        setColumnHidden(s, !m_spalten[s].shown);
        // The view does not own its delegates; they are taken off the columns here and deleted
        // through m_delegates below.
        setItemDelegateForColumn(s, nullptr);
    }
    qDeleteAll(m_delegates);
    m_delegates.clear();
    // The extended grid's choices are in-cell lists unless general option 34 types them as text.
    if (m_grid == VKGrid::Erweitert && c.stOption(StOpt::Auswahlboxen)) {
        auto* preisart = new AuswahlDelegate(
            QStringLiteral("DBCB_preisart"),
            {{QStringLiteral("Kolli"), QStringLiteral("0")}, {QStringLiteral("kg"), QStringLiteral("1")},
             {QStringLiteral("Stück"), QStringLiteral("2")}, {QStringLiteral("m²"), QStringLiteral("3")}},
            this);
        QList<std::pair<QString, QString>> arten{{QStringLiteral("<leer>"), QStringLiteral(" ")}};
        for (const QString& z : m_posArten) {
            const int gleich = z.indexOf(u'=');
            // An entry reads value=text: "1=Ware" is shown as "Ware" and stores "1". Entries
            // without an equals sign, or with nothing before it, are left out.
            if (gleich > 0)
                arten.push_back({z.mid(gleich + 1), z.left(gleich)});
        }
        auto* art = new AuswahlDelegate(QStringLiteral("DBCB_art"), arten, this);
        // The line kind; typing its first letter still chooses it.
        auto* posart = new AuswahlDelegate(
            QStringLiteral("DBCB_posart"),
            {{QStringLiteral("Artikel"), QStringLiteral("A")}, {QStringLiteral("Pfand"), QStringLiteral("P")},
             {QStringLiteral("Text"), QStringLiteral("T")}, {QStringLiteral("Unwirksam"), QStringLiteral("U")}},
            this);
        setItemDelegateForColumn(spalteVon(QStringLiteral("BP_PREISART")), preisart);
        setItemDelegateForColumn(spalteVon(QStringLiteral("BP_ART")), art);
        setItemDelegateForColumn(spalteVon(QStringLiteral("BP_POSART")), posart);
        m_delegates << preisart << art << posart;
    }
    // setModel gives the view a new selection model, so the connection is made again after each
    // rebuild.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& neu, const QModelIndex& alt) {
                // A row change by the clerk moves the dataset along. Moves made by the code are
                // excluded through m_imSchritt, as are the row the dataset already stands on and
                // rows beyond those fetched.
                if (!m_imSchritt && neu.isValid() && neu.row() != m_model->currentGridRow()
                    && neu.row() < m_dm.Tb_BelegPosVK.fetchedRowCount())
                    runTagged(QString(), [&] { m_dm.Tb_BelegPosVK.moveTo(neu.row()); });
                // The status text belongs to the column, so a change of row alone sends nothing.
                if (neu.isValid() && (!alt.isValid() || neu.column() != alt.column()))
                    emit statusText(vkSpaltenStatus(m_grid, feldVon(neu.column()), m_spalten.value(neu.column()).title));
            });
}

// Changes visibility only and keeps the model, so the cursor and an open editor are not lost to a
// rebuild.
void VKBelegposGrid::setZusatzspalten(bool an)
{
    m_zusatzspalten = an;
    spaltenSichtbarkeit();
}

void VKBelegposGrid::spaltenSichtbarkeit()
{
    // The model keeps its columns, so the list must have the same fields in the same order as at
    // the last rebuild; only shown may differ.
    m_spalten = vkGridSpalten(m_grid, m_context(), m_zusatzspalten);
    for (int s = 0; s < m_spalten.size(); ++s)
        setColumnHidden(s, !m_spalten[s].shown);
}

int VKBelegposGrid::spalteVon(const QString& field) const
{
    return vkSpalteVonFeld(m_grid, field);
}

QString VKBelegposGrid::feldVon(int column) const
{
    // value gives an empty entry for a column outside the list, hence an empty field name instead
    // of an access error.
    return m_spalten.value(column).field;
}

bool VKBelegposGrid::zeileInBearbeitung() const
{
    return m_dm.Tb_BelegPosVK.Active() && m_dm.Tb_BelegPosVK.isEditing();
}

int VKBelegposGrid::aktuelleSpalte() const
{
    return currentIndex().isValid() ? currentIndex().column() : 0;
}

// Puts the cursor on the given column of the dataset's current row, or on the next one in the
// direction of travel that may be entered. Past either end it goes round.
void VKBelegposGrid::zuSpalte(int spalte, bool rueckwaerts)
{
    const int n = int(m_spalten.size());
    if (n == 0)
        return;
    const DocumentRulesContext c = m_context();
    // Going backwards adds n - 1 instead of subtracting 1, which keeps the remainder from turning
    // negative: with 10 columns, 0 leads to 9.
    auto weg = [&](int s) { return (s + (rueckwaerts ? n - 1 : 1)) % n; };
    // Hidden columns are passed over in the direction of travel.
    auto sichtbar = [&](int s) {
        // Limited to n steps, so the loop ends even if all columns are hidden.
        for (int i = 0; i < n && isColumnHidden(s); ++i)
            s = weg(s);
        return s;
    };
    spalte = sichtbar(spalte);
    // The classic grid passes over its columns whatever the state of the line.
    if (m_grid == VKGrid::Klassisch) {
        for (int i = 0; i < n && vkKlassischUebersprungen(feldVon(spalte), c); ++i)
            spalte = sichtbar(weg(spalte));
    } else {
        const QVector<int> skip = vkSkipSet(m_grid, c);
        const bool text = m_dm.Tb_BelegPosVK.Active()
                          && m_dm.Tb_BelegPosVK.FieldByName(QStringLiteral("BP_POSART")).asString().trimmed() == u"T";
        // The extended grid passes over columns just while a line is being edited; in text lines
        // and in lines merely looked at, the cursor stops at each visible column.
        if (!text && zeileInBearbeitung())
            for (int i = 0; i < n && skip.contains(spalte); ++i)
                spalte = sichtbar(weg(spalte));
    }
    // The row comes from the model and not from the current index, because the dataset may have
    // moved on.
    const int zeile = m_model->currentGridRow();
    if (zeile < 0)
        return;
    m_imSchritt = true;
    setCurrentIndex(m_model->index(zeile, spalte));
    m_imSchritt = false;
    // Sent here as well because currentChanged reports nothing when the column stays the same.
    emit statusText(vkSpaltenStatus(m_grid, feldVon(spalte), m_spalten.value(spalte).title));
}

void VKBelegposGrid::zuFeld(const QString& field)
{
    const int c = spalteVon(field);
    if (c >= 0)
        zuSpalte(c, false);
}

void VKBelegposGrid::betreten()
{
    runTagged(QStringLiteral("VK-(18) "), [this] {
        DataSet& be = m_dm.TB_BelegVK;
        DataSet& bp = m_dm.Tb_BelegPosVK;
        if (!be.Active() || be.IsEmpty())
            return;
        // The header is stored before a line is started below it.
        if (be.isEditing())
            be.Post();
        // A first line is started only in an empty document that may be changed; existing lines
        // are just shown.
        if (!m_nurLesen && bp.Active() && bp.IsEmpty() && !bp.isEditing()) {
            m_imSchritt = true;
            bp.Append();
            m_imSchritt = false;
        }
        // The model must know the appended row before zuSpalte asks for the current one.
        m_model->reset();
        zuSpalte(0, false);
    });
}

// A changed line is posted through the module, while a new line not yet posted is dropped together
// with what was typed into it.
void VKBelegposGrid::verlassen()
{
    runTagged(QStringLiteral("VK-(20) "), [this] {
        DataSet& bp = m_dm.Tb_BelegPosVK;
        if (bp.Active() && bp.State() == DataSetState::Edit)
            m_dm.PostLine();
        else if (bp.Active() && bp.State() == DataSetState::Insert)
            bp.Cancel();
    });
    if (m_grid == VKGrid::Erweitert)
        emit statusText(QString());
}

void VKBelegposGrid::editorSchliessen()
{
    // The open cell editor is written first, wherever the focus is.
    if (state() != EditingState)
        return;
    QAbstractItemDelegate* delegate = itemDelegateForIndex(currentIndex());
    // Cell editors are direct children of the viewport; hidden ones are not in use and are left
    // alone.
    for (QWidget* editor : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!editor->isVisible())
            continue;
        // Written first, then closed, since closing alone would lose the typed value. NoHint keeps
        // the view from opening a neighbouring cell.
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    setFocus();
}

void VKBelegposGrid::spalteVerlassen(bool mitEnter, bool rueckwaerts)
{
    // Comes first, so that leaveColumn judges the value just typed and not the old one.
    editorSchliessen();
    const int spalte = aktuelleSpalte();
    VKSpaltenSchritt s;
    m_imSchritt = true;
    bool abbruch = false;
    const bool ok = runTagged(QString(), [&] {
        try {
            // The Abort is caught inside runTagged's function, so it is not treated there as an
            // error; it just means that the cursor stays.
            s = m_entry->leaveColumn(feldVon(spalte), mitEnter);
        } catch (const kh::db::Abort&) {
            abbruch = true;
        }
    });
    m_imSchritt = false;
    setFocus();
    m_model->reset();
    // After an error, an Abort or the entry's wish to stay, the cursor goes back to the column it
    // came from.
    if (!ok || abbruch || s.bleiben) {
        zuSpalte(spalte, rueckwaerts);
        return;
    }
    const int n = int(m_spalten.size());
    int ziel = (spalte + (rueckwaerts ? n - 1 : 1)) % n;
    // A new line starts at column 0. The field named by the entry counts only when going forward;
    // Shift+Enter leads to the column before it.
    if (s.neueZeile)
        ziel = 0;
    else if (!s.naechstesFeld.isEmpty() && !rueckwaerts && spalteVon(s.naechstesFeld) >= 0)
        ziel = spalteVon(s.naechstesFeld);
    zuSpalte(ziel, rueckwaerts);
}

// Runs an action started by a key. An Abort ends the action quietly, and the model is reset either
// way, since part of the action may have taken effect.
void VKBelegposGrid::schritt(const std::function<void()>& fn)
{
    runTagged(QString(), [&] {
        try {
            fn();
        } catch (const kh::db::Abort&) {
        }
    });
    m_model->reset();
}

// Returns true when the key has been used up; with false it goes on to the grid or the open
// editor.
bool VKBelegposGrid::tasteGedrueckt(QKeyEvent* event)
{
    DataSet& bp = m_dm.Tb_BelegPosVK;
    const int spalte = aktuelleSpalte();
    const QString feld = feldVon(spalte);
    const bool neu = bp.Active() && bp.State() == DataSetState::Insert;
    const int key = event->key();
    if (istEnter(event)) {
        spalteVerlassen(true, event->modifiers().testFlag(Qt::ShiftModifier));
        return true;
    }
    if (key == Qt::Key_Escape) {
        editorSchliessen();
        // In the extended grid the first Escape discards the open line, and a document left empty
        // gets a fresh one. With no line open, and in the classic grid at any time, Escape ends
        // the entry.
        if (m_grid == VKGrid::Erweitert && zeileInBearbeitung()) {
            schritt([&] { bp.Cancel(); });
            if (bp.Active() && bp.IsEmpty())
                schritt([&] { bp.Append(); });
            zuSpalte(0, false);
            return true;
        }
        emit erfassungBeenden();
        return true;
    }
    auto lieferant = [&] {
        schritt([&] {
            if (m_nurLesen || !m_entry->dienste().sucheLiefer)
                return;
            // No result means nothing was chosen, and the line is not even put into edit.
            if (auto nr = m_entry->dienste().sucheLiefer()) {
                if (!bp.isEditing())
                    bp.Edit();
                bp.FieldByName(QStringLiteral("BP_ERZEUGER")).setValue(*nr);
            }
        });
    };
    auto pfand = [&](const char* ziel) {
        schritt([&] {
            if (m_nurLesen || !m_entry->dienste().suchePfandkiste)
                return;
            if (auto nr = m_entry->dienste().suchePfandkiste()) {
                if (!bp.isEditing())
                    bp.Edit();
                // The article column is given the number as text, the deposit column as a number.
                bp.FieldByName(QLatin1String(ziel)).setValue(
                    QLatin1String(ziel) == u"BP_HAUPTARTIKEL" ? QVariant(QString::number(*nr)) : QVariant(*nr));
            }
        });
    };
    if (m_grid == VKGrid::Klassisch) {
        // In the classic grid the keys below work in a new line only; in stored lines they go on
        // to the grid.
        if (!neu)
            return false;
        if (feld == u"BP_POSART" && key == Qt::Key_F3) {
            m_entry->kundenArtikelBeimNaechstenMal();
            zuSpalte(1, false);
            return true;
        }
        if (feld == u"BP_BEZEICHNUNG" && textVorlage && key >= Qt::Key_F1 && key <= Qt::Key_F12) {
            schritt([&] { textVorlage(key); });
            return true;
        }
        if (feld == u"BP_ERZEUGER" && key == Qt::Key_F4) {
            lieferant();
            return true;
        }
        if ((feld == u"BP_ST_KG" || feld == u"BP_MENGE") && key == Qt::Key_F5 && mengenKalkulator) {
            schritt(mengenKalkulator);
            return true;
        }
        if (feld == u"BP_PFANDNR" && key == Qt::Key_F4) {
            pfand("BP_PFANDNR");
            return true;
        }
        return false;
    }
    // Extended grid: the field decides, whatever column shows it.
    if (feld == u"BP_HAUPTARTIKEL" && neu) {
        // In a deposit line the same column holds the deposit article, so F4 opens a different
        // search there and F2 and F3 are not handled.
        const bool pfandZeile = bp.FieldByName(QStringLiteral("BP_POSART")).asString().trimmed().toUpper() == u"P";
        if (pfandZeile && key == Qt::Key_F4) {
            pfand("BP_HAUPTARTIKEL");
            return true;
        }
        if (!pfandZeile && (key == Qt::Key_F2 || key == Qt::Key_F3 || key == Qt::Key_F4)) {
            const VKEingabeDienste& d = m_entry->dienste();
            bool gewaehlt = false;
            schritt([&] {
                if (key == Qt::Key_F2 && d.sucheAdressArtikel) {
                    // The search by address needs the customer of the open document and yields a
                    // bare number, which is wrapped into the form that the other two searches
                    // return.
                    if (auto nr = d.sucheAdressArtikel(m_dm.TB_BelegVK.FieldByName(QStringLiteral("BE_ADRESSNR")).asInteger()))
                        gewaehlt = m_entry->artikelGewaehlt(VKArtikelWahl{*nr, 0});
                } else if (key == Qt::Key_F3 && d.sucheLagerArtikel) {
                    gewaehlt = m_entry->artikelGewaehlt(d.sucheLagerArtikel());
                } else if (key == Qt::Key_F4 && d.sucheHauptArtikel) {
                    gewaehlt = m_entry->artikelGewaehlt(d.sucheHauptArtikel());
                }
            });
            // Moves on to the column after the article only if the entry accepted the choice;
            // otherwise the cursor stays.
            if (gewaehlt)
                zuSpalte(2, false);
            return true;
        }
    }
    if (feld == u"BP_BEZEICHNUNG" && textVorlage && key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        schritt([&] { textVorlage(key); });
        return true;
    }
    // Not tied to a new line as in the classic grid: lieferant puts a stored line into edit
    // itself.
    if (feld == u"BP_ERZEUGER" && key == Qt::Key_F4) {
        lieferant();
        return true;
    }
    if (feld == u"BP_PFANDNR" && key == Qt::Key_F4 && neu) {
        pfand("BP_PFANDNR");
        return true;
    }
    if ((feld == u"BP_PREISART" || feld == u"BP_ART" || feld == u"BP_POSART") && key == Qt::Key_Space && neu
        && state() != EditingState) {
        edit(currentIndex());
        // With the choices typed as text there is no list to drop down, and the blank just opens
        // the editor.
        if (auto* box = viewport()->findChild<QComboBox*>())
            box->showPopup();
        return true;
    }
    return false;
}

bool VKBelegposGrid::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees all events of the program, so anything but keys is passed on at once.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return DBGrid::eventFilter(watched, event);
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || (w != this && !isAncestorOf(w)) || !m_model)
        return DBGrid::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::KeyRelease) {
        // Acts on the release, when the press has already been dealt with. Repeats of a held key
        // are ignored.
        if (m_grid == VKGrid::Klassisch && key->key() == Qt::Key_Insert && !key->isAutoRepeat()) {
            zuSpalte(0, false);
            return true;
        }
        return false;
    }
    // An open list takes its own keys except Enter, which closes the cell.
    if (qobject_cast<QComboBox*>(w) && !istEnter(key))
        return false;
    if (tasteGedrueckt(key))
        return true;
    // A character typed on a cell opens its editor with that character in place of the value.
    const QModelIndex zelle = currentIndex();
    // Applies to keys sent to the grid itself, not to an open editor, and not to columns with a
    // choice list, where a letter selects an entry.
    if (w == this && zelle.isValid() && !key->text().isEmpty() && key->text().at(0).isPrint()
        && (m_model->flags(zelle) & Qt::ItemIsEditable) && !itemDelegateForColumn(zelle.column())) {
        edit(zelle);
        for (QLineEdit* editor : viewport()->findChildren<QLineEdit*>()) {
            if (editor->isHidden())
                continue;
            // Replaces the value: typing 5 on a cell with 12 gives 5 and not 125.
            editor->setText(key->text());
            editor->setFocus();
        }
        return true;
    }
    return false;
}

} // namespace kh
