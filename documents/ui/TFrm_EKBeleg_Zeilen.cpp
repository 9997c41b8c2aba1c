// The line side of "Wareneingangsbeleg": the line grid typed column by
// column, the stock-article panel, the current line's details and the line menu.
#include "documents/ui/TFrm_EKBeleg.h"
#include "documents/ui/EntrySteps.h"
#include "documents/HeaderEdits.h"

#include "documents/rules/DocumentTotals.h"
#include "documents/PurchaseLineEntry.h"
#include "documents/TDMBelegEK.h"
#include "documents/TDMPROCS.h"
#include "documents/ui/EKZeilenModell.h"
#include "documents/ui/EntryDialogs.h"
#include "documents/ui/LfdNrGrid.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/DataSetGuards.h"
#include "core/db/Table.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/DataBinder.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/StatusBar.h"
#include "core/ui/UiServices.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kh {

using kh::db::DataSet;
using kh::db::DataSetState;

namespace {

// Returns a reference to the field itself and not a copy, so setValue on the result writes into
// the data set.
kh::db::Field& f(DataSet& ds, const char* name)
{
    return ds.FieldByName(QLatin1String(name));
}

// Qt reports the main key as Key_Return and the one on the number pad as Key_Enter; both must
// count, or the pad would not step through the columns.
bool istEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

// Places the number grid, the line grid and the stock panel side by side and watches the focus to
// call GridBetreten and GridVerlassen. The line grid has no model yet; zeilenSpalten supplies it
// once the columns are known.
QWidget* TFrm_EKBeleg::bauenZeilen()
{
    auto* seite = new QWidget;
    auto* h = new QHBoxLayout(seite);
    h->setContentsMargins(0, 0, 0, 0);
    DBG_Nummern = new LfdNrGrid(m_dm.TB_BELEGPOSEK, seite);
    DBG_Nummern->setObjectName(QStringLiteral("DBG_Nummern"));
    DBG_Positionen = new DBGrid(seite);
    DBG_Positionen->setObjectName(QStringLiteral("DBG_Positionen"));
    DBG_Positionen->setContextMenuPolicy(Qt::CustomContextMenu);
    DBG_Positionen->installEventFilter(this);
    DBG_Positionen->setSelectionMode(QAbstractItemView::SingleSelection);
    h->addWidget(DBG_Nummern);
    h->addWidget(DBG_Positionen, 1);
    DBG_Nummern->begleiten(DBG_Positionen);

    // The current line's stock article.
    auto* lager = new QGroupBox(seite);
    auto* g = new QGridLayout(lager);
    const std::pair<const char*, const char*> artikel[] = {
        {"AR_MASSE", "Gewicht"},       {"AR_BESTAND", "Bestand"},     {"AR_KOLLIBESTAND", "Bestand(Kolli)"},
        {"AR_BEMENGE", "Best.Menge"},  {"AR_EKMENGE", "EK-Menge"},    {"AR_EKWERT", "EK-Wert"},
        {"AR_EKPREIS", "EK-Preis"},    {"AR_DEKPREIS", "d.EK-Preis"}, {"AR_KOLLIPREIS", "Kollipreis"},
        {"AR_VKMENGE", "VK-Menge"},    {"AR_VKWERT", "VK-Wert"},      {"AR_VKPREIS", "VK-Preis"},
        {"AR_DVKPREIS", "d.VK-Preis"}};
    int r = 0;
    for (const auto& [name, text] : artikel) {
        g->addWidget(new QLabel(QString::fromUtf8(text), lager), r, 0);
        g->addWidget(feld(QLatin1String(name), lager, true), r++, 1);
    }
    // Although it stands in the stock panel, this count is a header column, hence the header's
    // binder and no entry in Felder.
    auto* kolli = new QLineEdit(lager);
    kolli->setFocusPolicy(Qt::NoFocus);
    m_kopfBinder->bind(kolli, QStringLiteral("BE_KOLLI"));
    g->addWidget(new QLabel(QStringLiteral("Kolli"), lager), r, 0);
    g->addWidget(kolli, r, 1);
    // The limit keeps the panel narrow; the line grid has the stretch factor and takes the
    // remaining width.
    lager->setMaximumWidth(220);
    h->addWidget(lager);

    // For a scroll area the position is given in viewport coordinates, so it is mapped from the
    // viewport; mapping from the grid would shift the menu by the headers. PM_Zeilen is read when
    // the click comes, so the menu may be built after this panel.
    connect(DBG_Positionen, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PM_Zeilen->popup(DBG_Positionen->viewport()->mapToGlobal(p)); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* alt, QWidget* neu) {
        // The signal covers the whole application. When the user switches to another program one
        // side is null, and a focus move into another window fails the ancestor test, so neither
        // posts or drops the line being typed. Moves made during a column step are left out by
        // m_imSchritt.
        if (m_imSchritt || !alt || !neu || !isAncestorOf(neu))
            return;
        // A cell editor is a child of the grid, so going from the grid to its editor and back is
        // neither entering nor leaving.
        const bool warImGrid = alt == DBG_Positionen || DBG_Positionen->isAncestorOf(alt);
        const bool istImGrid = neu == DBG_Positionen || DBG_Positionen->isAncestorOf(neu);
        if (!warImGrid && istImGrid)
            GridBetreten();
        else if (warImGrid && !istImGrid)
            GridVerlassen();
    });
    return seite;
}

// Builds the page for the current line: its fields, the names behind its keys, the complaint group
// and the extra information. Everything follows the lines' data set through m_zeilenBinder, so
// moving with the navigator changes the whole page.
QWidget* TFrm_EKBeleg::bauenPositionsInfo()
{
    auto* seite = new QWidget;
    auto* v = new QVBoxLayout(seite);
    auto* nav = new DBNavigator(seite, DBNavigator::Moving);
    nav->setDataSet(&m_dm.TB_BELEGPOSEK);
    v->addWidget(nav);
    auto* g = new QGridLayout;
    const std::pair<const char*, const char*> zeile[] = {
        {"BP_BEZEICHNUNG", "Text"},   {"BP_HAUPTARTIKEL", "Artikel"}, {"BP_POSNR", "Pos.-Nr."},
        {"BP_EANCODE", "EAN"},        {"BP_SS", "St-Schlüssel"},      {"BP_STSATZ", "Satz"},
        {"BP_PFANDNR", "Pfandart"},   {"BP_RABATT", "Rabatt"},         {"BP_ENTSORGUNG", "Entsorgung"},
        {"BP_VERGUETUNG", "Vergütung"}, {"BP_PROVISION", "Provision"}, {"BP_URBELEG", "Urbeleg"},
        {"BP_URDATUM", "Urdatum"},    {"BP_LIEFDAT", "Lief.-Dat."},   {"BP_DATUM", "Beleg-Dat."},
        {"BP_INTERNENR", "Interne Nr."}, {"BP_KOLLIPREIS", "Kollipreis"}, {"BP_ART", "Art"},
        {"BP_PARTIE", "Partie"}};
    int i = 0;
    for (const auto& [name, text] : zeile) {
        // Three pairs share a row. The nineteenth field, BP_PARTIE, is entry 18 and gets row 6,
        // column 0; i is then 19, so the price kind below goes to row 19 / 3 + 1 = 7.
        g->addWidget(new QLabel(QString::fromUtf8(text), seite), i / 3, (i % 3) * 2);
        // The position number and the lot are not typed here: numbers change by renumbering, lots
        // by F5 or the lot dialog.
        const bool nurLesen = QLatin1String(name) == u"BP_POSNR" || QLatin1String(name) == u"BP_PARTIE";
        g->addWidget(feld(QLatin1String(name), seite, nurLesen), i / 3, (i % 3) * 2 + 1);
        ++i;
    }
    auto* preisart = new QComboBox(seite);
    preisart->setObjectName(QStringLiteral("DB_BP_PREISART"));
    // The index of a text is its item data: Kolli 0, kg 1, Stück 2, m² 3. The order is therefore
    // part of the stored data; a new kind belongs at the end, with the loop's limit raised.
    const char* arten[] = {"Kolli", "kg", "Stück", "m²"};
    for (int n = 0; n < 4; ++n)
        preisart->addItem(QString::fromUtf8(arten[n]), n);
    m_zeilenBinder->bind(preisart, QStringLiteral("BP_PREISART"));
    Felder.insert(QStringLiteral("BP_PREISART"), preisart);
    g->addWidget(new QLabel(QStringLiteral("Preisart"), seite), i / 3 + 1, 0);
    g->addWidget(preisart, i / 3 + 1, 1);
    v->addLayout(g);

    // What the line's keys name, looked up by key without moving the master tables.
    auto* info = new QGridLayout;
    // The texts serve as captions and as keys of ZeilenInfo. zeilenInfo() asks for the same
    // spellings, and a text changed in one place alone leaves its label without a value, with no
    // error.
    const char* infoTexte[] = {"Artikelbezeichnung", "Steuerschlüssel", "Pfandkisten", "Preis je Einheit",
                               "mit Pfandberechnung", "Adress-Artikel-Info", "SS", "Kurzzeichen"};
    int k = 0;
    for (const char* text : infoTexte) {
        auto* wert = new QLabel(seite);
        wert->setObjectName(QStringLiteral("LB_Info%1").arg(k));
        info->addWidget(new QLabel(QString::fromUtf8(text), seite), k / 2, (k % 2) * 2);
        info->addWidget(wert, k / 2, (k % 2) * 2 + 1);
        ZeilenInfo.insert(QString::fromUtf8(text), wert);
        ++k;
    }
    v->addLayout(info);

    GB_Reklamation = new QGroupBox(QStringLiteral("Reklamation"), seite);
    auto* gr = new QHBoxLayout(GB_Reklamation);
    auto* rkg = new QComboBox(GB_Reklamation);
    rkg->setObjectName(QStringLiteral("DB_BP_KZ1"));
    m_zeilenBinder->bind(rkg, QStringLiteral("BP_KZ1"));
    Felder.insert(QStringLiteral("BP_KZ1"), rkg);
    gr->addWidget(new QLabel(QStringLiteral("RKG"), GB_Reklamation));
    gr->addWidget(rkg);
    gr->addWidget(new QLabel(QStringLiteral("KZ2"), GB_Reklamation));
    gr->addWidget(feld(QStringLiteral("BP_KZ2"), GB_Reklamation));
    auto* lagerKz = static_cast<QCheckBox*>(feld(QStringLiteral("BP_LAGER"), GB_Reklamation));
    lagerKz->setText(QStringLiteral("LagerKZ"));
    // A stock-effective line cannot be made non-effective.
    connect(lagerKz, &QCheckBox::toggled, this, [this, lagerKz](bool an) {
        DataSet& bp = m_dm.TB_BELEGPOSEK;
        // The test reads the stored value, so loading a line that is not stock-effective clears
        // the box normally. If the user unticks a stock-effective line, setChecked(true) sends
        // toggled once more, now with an = true, and the handler ends there instead of looping.
        if (!an && bp.Active() && bp.State() == DataSetState::Browse && f(bp, "BP_LAGER").asBoolean())
            lagerKz->setChecked(true);
    });
    gr->addWidget(lagerKz);
    v->addWidget(GB_Reklamation);
    auto* zusatz = new QPushButton(QStringLiteral("Zusatzinfo"), seite);
    zusatz->setAutoDefault(false);
    connect(zusatz, &QPushButton::clicked, this, [this] { ZeigeBelegPosInfo(m_dm.TB_BELEGPOSEK); });
    v->addWidget(zusatz);
    v->addStretch();
    return seite;
}

// Fills the labels from the current line's keys. With no line, wert() gives null for each key and
// the labels fed by such a key are emptied rather than left with the previous line's names.
void TFrm_EKBeleg::zeilenInfo()
{
    if (ZeilenInfo.isEmpty())
        return;
    DataSet& bp = m_dm.TB_BELEGPOSEK;
    // While the first line of a document is being inserted the table may still count as empty, so
    // editing alone is enough for a line to exist.
    const bool zeile = bp.Active() && (bp.isEditing() || !bp.IsEmpty());
    const auto nachschlagen = [](DataSet& tabelle, const char* schluessel, const QVariant& wert, const char* feld) {
        // A closed master table or a null key gives an empty text without a look-up.
        if (!tabelle.Active() || wert.isNull())
            return QString();
        return kh::db::displayString(tabelle.Lookup(QLatin1String(schluessel), {wert}, QLatin1String(feld)));
    };
    const auto wert = [&](const char* feld) { return zeile ? f(bp, feld).value() : QVariant(); };
    const QVariant artikel = wert("BP_HAUPTARTIKEL");
    const QVariant pfand = wert("BP_PFANDNR");
    const auto setze = [this](const char* text, const QString& inhalt) {
        if (QLabel* l = ZeilenInfo.value(QString::fromUtf8(text)))
            l->setText(inhalt.trimmed());
    };
    // These labels only inform, so a failing look-up must not disturb the entry. A throw ends the
    // block at that label, and the ones after it keep the text they had.
    runIgnoringErrors([&] {
        setze("Artikelbezeichnung",
              nachschlagen(m_dm.Tb_Hauptartikel, "HA_ARTIKELNUMMER", artikel.toString().trimmed(), "HA_BEZEICHNUNG"));
        setze("Steuerschlüssel", nachschlagen(m_dm.Tb_Steuer, "SS_NR", wert("BP_SS"), "SS_BEZ"));
        setze("Pfandkisten", nachschlagen(m_dm.Tb_Pfandart, "PF_NUMMER", pfand, "PF_BEZEICHNUNG"));
        setze("Preis je Einheit", nachschlagen(m_dm.Tb_Pfandart, "PF_NUMMER", pfand, "PF_PREIS"));
        // There are three outcomes: an empty text stays empty, so an unknown deposit type is not
        // shown as "nein"; "true" and "1" give "ja"; anything else gives "nein".
        const auto ja = [&](const char* feld) {
            const QString v = nachschlagen(m_dm.Tb_Pfandart, "PF_NUMMER", pfand, feld);
            return v.isEmpty() ? QString() : (v == u"true" || v == u"1" ? QStringLiteral("ja") : QStringLiteral("nein"));
        };
        setze("mit Pfandberechnung", ja("PF_PFANDOK"));
        setze("Adress-Artikel-Info", ja("PF_ADRART"));
        setze("SS", nachschlagen(m_dm.Tb_Pfandart, "PF_NUMMER", pfand, "PF_SS_EK"));
        setze("Kurzzeichen", nachschlagen(m_dm.Tb_Pfandart, "PF_NUMMER", pfand, "PF_KURZ"));
    });
}

// Builds the line menu. An entry's action runs inside runTagged with its own tag, which goes with
// the errors raised by that command.
void TFrm_EKBeleg::bauenZeilenMenue()
{
    PM_Zeilen = new QMenu(this);
    // The lambda outlives this call, so tag and action are captured by value. Abort is caught
    // inside runTagged and ends the command without going further, while other exceptions travel
    // on to runTagged. The caption is also the key in ZeilenMenue, so rewording an entry changes
    // how it is looked up.
    const auto eintrag = [this](const QString& text, const QString& tag, std::function<void()> aktion) {
        QAction* a = PM_Zeilen->addAction(text);
        connect(a, &QAction::triggered, this, [tag, aktion] {
            runTagged(tag, [&] {
                try {
                    aktion();
                } catch (const kh::db::Abort&) {
                }
            });
        });
        ZeilenMenue.insert(text, a);
        return a;
    };
    eintrag(QStringLiteral("Neu berechnen"), QString(), [this] {
        DataSet& be = m_dm.TB_BelegEK;
        // The totals are written by the program and not by the user, so the header's checks before
        // editing and posting are detached while the guard lives, until the end of this action.
        kh::db::HandlersDetached ohneRegeln(be, {&DataSet::BeforeEdit, &DataSet::BeforePost});
        UpdateBelegWerte(1, be, m_dm.TB_BELEGPOSEK);
    });
    eintrag(QStringLiteral("Neu nummerieren"), QString(), [this] {
        DataSet& be = m_dm.TB_BelegEK;
        {
            kh::db::HandlersDetached ohneRegeln(m_dm.TB_BELEGPOSEK,
                                                {&DataSet::BeforeEdit, &DataSet::BeforePost, &DataSet::AfterPost});
            TDMPROCS procs(m_dm.DB());
            procs.SP_NEUNUMMERIERN(f(be, "BE_KENNZEICHEN").asString(), f(be, "BE_BELEGART").asString(),
                                   f(be, "BE_NUMMER").asInteger(), 0);
        }
        // The procedure changes the numbers in the database; without the refresh the grid would go
        // on showing the old ones.
        m_dm.TB_BELEGPOSEK.Refresh();
    });
    eintrag(QStringLiteral("lfd.Nr/Urbeleg anzeigen"), QString(), [this] { DBG_Nummern->setMitUrbeleg(!DBG_Nummern->mitUrbeleg()); });
    eintrag(QStringLiteral("Positionsinfo"), QString(), [this] { ZeigeBelegPosInfo(m_dm.TB_BELEGPOSEK); });
    eintrag(QStringLiteral("Adress-Artikel-Info"), QStringLiteral("EK-(36) "), [this] {
        DataSet& bp = m_dm.TB_BELEGPOSEK;
        kh::db::Query& q = m_dm.Qy_AdrArtInfo;
        // Closing first makes sure that Open runs with the parameters set here, even if the query
        // was still open.
        q.Close();
        q.setParam(QStringLiteral("Artikel"), f(bp, "BP_HAUPTARTIKEL").asString());
        q.setParam(QStringLiteral("Adresse"), f(bp, "BP_ADRESSNR").asInteger());
        q.setParam(QStringLiteral("Art"), f(bp, "BP_POSART").asString());
        q.Open();
        try {
            if (m_umgebung.adrArtInfo)
                m_umgebung.adrArtInfo(q, bp);
        } catch (...) {
            // The query is closed on the failing path too, and the error is passed on so that it
            // still reaches runTagged with this entry's tag.
            q.Close();
            throw;
        }
        q.Close();
    });
    eintrag(QStringLiteral("Verfügbarkeit"), QString(), [] {})->setEnabled(false);
    eintrag(QStringLiteral("Kalkulation"), QString(), [this] { ZeigeKalkulation(m_dm.TB_BELEGPOSEK); });
    eintrag(QStringLiteral("Rab./Ents/RV/Prov"), QString(), [this] { ProzentDialog(); });
    eintrag(QStringLiteral("Position neu rechnen"), QStringLiteral("EK-(32) "), [this] {
        DataSet& bp = m_dm.TB_BELEGPOSEK;
        if (bp.IsEmpty())
            return;
        // An unchanged line is put into edit first, so that PostLine has something to post and the
        // posting rules calculate it again. A line already being edited or inserted is posted as
        // it stands.
        if (!bp.isEditing())
            bp.Edit();
        m_dm.PostLine();
    });
    eintrag(QStringLiteral("Partie"), QStringLiteral("EK-(39) "), [this] {
        DataSet& bp = m_dm.TB_BELEGPOSEK;
        // Lots exist for lines of kind "A" only. The kind is trimmed and raised first, so "a "
        // passes as well; other kinds leave without a message.
        if (f(bp, "BP_POSART").asString().trimmed().toUpper() != u"A")
            return;
        // Calling an empty std::function throws, so the callbacks a caller may leave unset are
        // tested first.
        if (m_umgebung.partieDialog)
            m_umgebung.partieDialog(m_dm.Tb_PartieEK, bp);
    });
    eintrag(QStringLiteral("Grideinstellugen speichern"), QStringLiteral("EK-(40.0) "), [this] {
        SaveDatengrid(objectName(), DBG_Positionen, m_umgebung.benutzerVerzeichnis);
    });
    eintrag(QStringLiteral("Grideinstellungen löschen"), QStringLiteral("EK-(40) "), [this] {
        // The purchase grid keeps its layout by general option 27.
        QString optionen = ctx().stOptionen;
        // The option text is a local copy that ends with this action; the switch-off for the rest
        // of the run goes through allgemeineOptionAus. If nothing was erased, saving and option 27
        // stay as they are.
        if (EraseDatengrid(objectName(), DBG_Positionen, m_umgebung.benutzerVerzeichnis, optionen)) {
            m_gridSpeichern = false;
            if (m_umgebung.allgemeineOptionAus)
                m_umgebung.allgemeineOptionAus(27);
        }
    });
    eintrag(QStringLiteral("Zeilenhöhe"), QString(), [this] {
        // The height goes round in steps of 17: 17, 34, 51 and back to 17.
        m_zeilenhoehe = m_zeilenhoehe >= 51 ? 17 : m_zeilenhoehe + 17;
        DBG_Positionen->verticalHeader()->setDefaultSectionSize(m_zeilenhoehe);
        // The number grid has to follow, or its rows would no longer stand beside the lines they
        // number.
        DBG_Nummern->angleichen();
    });
}

// Builds the grid's model anew from the current rules. The callbacks are set before the model goes
// into the grid; hiding columns and connecting the selection come after it, because setModel gives
// the view a new selection model and new header sections. The callbacks use m_eingabe, which must
// outlive the model.
void TFrm_EKBeleg::zeilenSpalten()
{
    const DocumentRulesContext c = ctx();
    QStringList felder, titel;
    // Hidden columns go into the model too, so a column's number stays equal to its EKSpalte
    // constant whatever the options show.
    for (int s = 0; s < EKSpalte::Anzahl; ++s) {
        const EKGridSpalte sp = ekGridSpalte(s, c);
        felder << sp.field;
        titel << sp.title;
    }
    // The grid lets go of the old model before it is deleted.
    DBG_Positionen->setModel(nullptr);
    delete m_zeilenModell;
    m_zeilenModell = new EKZeilenModell(m_dm.TB_BELEGPOSEK, felder, titel, this);
    m_zeilenModell->editable = [this](int spalte) {
        // Whether kind and article may be changed depends on the line's state and is asked each
        // time; the other columns are always editable as far as the model is concerned.
        if (spalte == EKSpalte::Posart)
            return m_eingabe->kindColumnEditable();
        if (spalte == EKSpalte::Hauptartikel)
            return m_eingabe->articleColumnEditable();
        return true;
    };
    m_zeilenModell->validate = [this](const QString& feld, const QVariant& wert) { m_dm.ValidateLineField(feld, wert); };
    m_zeilenModell->changed = [this](const QString& feld) { m_dm.LineFieldChanged(feld); };
    m_zeilenModell->background = [](int row) -> QVariant {
        // Rows 1, 3, 5 and so on get the tint; an empty value leaves the grid's own colour.
        return row % 2 ? QVariant(QColor(0xF0, 0xF0, 0xE0)) : QVariant();
    };
    m_zeilenModell->foreground = [this](int row) -> QVariant {
        DataSet& bp = m_dm.TB_BELEGPOSEK;
        kh::db::Field* partie = bp.FindField(QStringLiteral("BP_PARTIE"));
        // A row the data set has not fetched has no value to read, so it keeps the normal colour.
        if (!partie || row >= bp.fetchedRowCount())
            return {};
        // Red marks a line without a lot. A null lot converts to 0 and is marked as well.
        return bp.valueAt(row, partie->index()).toLongLong() == 0 ? QVariant(QColor(Qt::red)) : QVariant();
    };
    DBG_Positionen->setModel(m_zeilenModell);
    for (int s = 0; s < EKSpalte::Anzahl; ++s)
        DBG_Positionen->setColumnHidden(s, !ekGridSpalte(s, c).shown);
    connect(DBG_Positionen->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& neu, const QModelIndex& alt) {
                // The status text changes with the column only; the second test covers the first
                // cell entered, when there is no previous index to compare with.
                if (neu.column() != alt.column() || !alt.isValid())
                    SpalteBetreten(neu.column());
                // A click on another row moves the lines there (a line being typed is posted first).
                if (!m_imSchritt && neu.isValid() && neu.row() != m_zeilenModell->currentGridRow()
                    && neu.row() < m_dm.TB_BELEGPOSEK.fetchedRowCount())
                    runTagged(QString(), [&] { m_dm.TB_BELEGPOSEK.moveTo(neu.row()); });
            });
}

// Applies the user's saved layout. It must run after zeilenSpalten, since the layout works on the
// columns of the model then in place. Without a user folder the grid keeps its standard columns.
void TFrm_EKBeleg::gridEinstellungenLaden()
{
    if (m_umgebung.benutzerVerzeichnis.isEmpty())
        return;
    const QString datei = LoadDatengrid(objectName(), DBG_Positionen, m_umgebung.benutzerVerzeichnis);
    // Columns the file does not name keep their place; the options decide what is shown.
    applyGridLayout(DBG_Positionen, datei);
    const DocumentRulesContext c = ctx();
    // The loop only hides. It takes back columns a saved layout shows against the current options,
    // but does not bring out one that the layout left hidden.
    for (int s = 0; s < EKSpalte::Anzahl; ++s)
        if (!ekGridSpalte(s, c).shown)
            DBG_Positionen->setColumnHidden(s, true);
}

// Shows the hint for the column in the status bar; a window without one does nothing here.
void TFrm_EKBeleg::SpalteBetreten(int spalte)
{
    if (SB1)
        SB1->setSimpleText(ekSpaltenStatus(spalte));
}

// Puts the cursor on a column of the current line, or on the next usable one in the direction of
// travel. m_spalte remembers the result for SpalteVerlassen, which falls back on it when the grid
// has no current cell.
void TFrm_EKBeleg::spalteSetzen(int spalte, bool rueckwaerts)
{
    const int n = EKSpalte::Anzahl;
    const DocumentRulesContext c = ctx();
    // A hidden or skipped column passes the cursor on in the direction of travel.
    for (int i = 0; i < n; ++i) {
        if (!DBG_Positionen->isColumnHidden(spalte) && !ekSpalteUebersprungen(spalte, c))
            break;
        // Adding n - 1 is one step back without going below zero: from column 0 backwards, (0 + n
        // - 1) % n is the last column. The loop ends after n steps, so it stops even if no column
        // can be entered.
        spalte = (spalte + (rueckwaerts ? n - 1 : 1)) % n;
    }
    const int zeile = m_zeilenModell->currentGridRow();
    // With no current line there is no cell to stand on, and m_spalte keeps its former value.
    if (zeile < 0)
        return;
    // The flag keeps the selection handler and the focus handler from taking this move for the
    // user's own.
    m_imSchritt = true;
    DBG_Positionen->setCurrentIndex(m_zeilenModell->index(zeile, spalte));
    m_imSchritt = false;
    m_spalte = spalte;
    // Called directly because the selection handler reports a change of column only, and the
    // cursor may have come back to the same one.
    SpalteBetreten(spalte);
}

// Prepares the lines when the focus comes into the grid: the header is posted, and a document
// without lines gets its first one, with the cursor on the kind column. A grid without edit
// triggers is for reading only and gets neither.
void TFrm_EKBeleg::GridBetreten()
{
    schritt(QString(), [this] {
        DataSet& be = m_dm.TB_BelegEK;
        DataSet& bp = m_dm.TB_BELEGPOSEK;
        if (!be.Active() || be.IsEmpty() || DBG_Positionen->editTriggers() == QAbstractItemView::NoEditTriggers)
            return;
        // The header goes first, so that the lines are entered under a stored document.
        if (be.isEditing())
            be.Post();
        if (bp.Active() && bp.IsEmpty() && !bp.isEditing()) {
            m_imSchritt = true;
            bp.Append();
            m_imSchritt = false;
            // The model has to take in the appended row before spalteSetzen asks it for the
            // current one.
            m_zeilenModell->reset();
            spalteSetzen(EKSpalte::Posart, false);
        }
    });
}

// Settles the line when the focus leaves the grid. A changed line is posted, but one still being
// inserted is cancelled, so a new line stays only if the column steps posted it before.
void TFrm_EKBeleg::GridVerlassen()
{
    schritt(QString(), [this] {
        DataSet& bp = m_dm.TB_BELEGPOSEK;
        if (bp.Active() && bp.State() == DataSetState::Edit)
            m_dm.PostLine();
        else if (bp.Active() && bp.State() == DataSetState::Insert)
            bp.Cancel();
    });
    if (SB1)
        SB1->setSimpleText(QString());
}

// Ends the entry in one column and moves on. The cell's text is written, PurchaseLineEntry works
// on the column, and its answer decides where the cursor goes. FormKeyPress calls it for Enter,
// with Shift for going backwards.
void TFrm_EKBeleg::SpalteVerlassen(bool mitEnter, bool rueckwaerts)
{
    if (!m_zeilenModell)
        return;
    // A cell being typed is written first.
    QWidget* fokus = focusWidget();
    // Focus inside the viewport means an open cell editor. Its text is committed before it is
    // closed, so leaveColumn sees the new value and not the old one.
    if (fokus && DBG_Positionen->viewport()->isAncestorOf(fokus)) {
        emit DBG_Positionen->itemDelegate()->commitData(fokus);
        emit DBG_Positionen->itemDelegate()->closeEditor(fokus, QAbstractItemDelegate::NoHint);
        DBG_Positionen->setFocus();
    }
    // Without a current cell, as after a model reset, the column last set by spalteSetzen counts.
    const int spalte = DBG_Positionen->currentIndex().isValid() ? DBG_Positionen->currentIndex().column() : m_spalte;
    EKSpaltenSchritt schrittErgebnis;
    m_imSchritt = true;
    const bool ok = runTagged(QString(), [&] {
        // An Abort ends the step quietly and the cursor still moves on from here.
        try {
            schrittErgebnis = m_eingabe->leaveColumn(spalte, mitEnter);
        } catch (const kh::db::Abort&) {
        }
    });
    m_imSchritt = false;
    DBG_Positionen->setFocus();
    // The reset makes the grid show what the step changed in other columns or rows. It also loses
    // the current cell, which spalteSetzen sets again below.
    m_zeilenModell->reset();
    const int n = EKSpalte::Anzahl;
    int ziel = (spalte + (rueckwaerts ? n - 1 : 1)) % n;
    // A new line starts at the kind column whatever the direction. A field named by the step
    // counts only when going forwards; backwards, or when ok is false, the neighbouring column
    // stays the target.
    if (ok && schrittErgebnis.neueZeile) {
        ziel = EKSpalte::Posart;
    } else if (ok && !rueckwaerts && !schrittErgebnis.naechstesFeld.isEmpty()) {
        const int c = m_zeilenModell->columnOfField(schrittErgebnis.naechstesFeld);
        // A name the model does not know gives a negative column and leaves the neighbour as the
        // target.
        if (c >= 0)
            ziel = c;
    }
    spalteSetzen(ziel, rueckwaerts);
}

// Sorts the window's keys by where the focus is: in the line grid, in the number field or in the
// supplier field. A result of true means the key is used up. Keys the grid has no use for return
// false and do not reach the standard window's handling.
bool TFrm_EKBeleg::FormKeyPress(QKeyEvent* event)
{
    QWidget* fokus = focusWidget();
    const bool imGrid = fokus && (fokus == DBG_Positionen || DBG_Positionen->isAncestorOf(fokus));
    if (imGrid) {
        DataSet& bp = m_dm.TB_BELEGPOSEK;
        const int spalte = DBG_Positionen->currentIndex().column();
        if (istEnter(event)) {
            SpalteVerlassen(true, event->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
        if (event->key() == Qt::Key_Escape) {
            // Moving the focus out of the grid also runs GridVerlassen, so Escape posts a changed
            // line and drops one still being inserted.
            ED_Nummer->setFocus();
            return true;
        }
        // A character typed on a cell opens its editor with that character in place of the value.
        const QModelIndex zelle = DBG_Positionen->currentIndex();
        // The focus must be on the grid itself: with an editor open, the characters belong to the
        // editor. Control keys carry no printable text and fall through to the cases below.
        if (fokus == DBG_Positionen && zelle.isValid() && !event->text().isEmpty() && event->text().at(0).isPrint()
            && (m_zeilenModell->flags(zelle) & Qt::ItemIsEditable)
            && DBG_Positionen->editTriggers() != QAbstractItemView::NoEditTriggers) {
            DBG_Positionen->edit(zelle);
            const auto editoren = DBG_Positionen->viewport()->findChildren<QLineEdit*>();
            for (QLineEdit* editor : editoren) {
                // An editor that was closed can remain as a hidden child until Qt deletes it; the
                // character must go into the visible one.
                if (editor->isHidden())
                    continue;
                editor->setText(event->text());
                editor->setFocus();
            }
            return true;
        }
        // F5 makes a lot for a stored line. During an insert in the text column the same key calls
        // a text template further down, so the browse test keeps the two uses apart.
        if (event->key() == Qt::Key_F5 && bp.Active() && bp.State() == DataSetState::Browse && !bp.IsEmpty()) {
            schritt(QString(), [&] {
                const qint64 vorher = f(bp, "BP_PARTIE").asInteger();
                m_dm.PartieAnlegen();
                // The message appears only if the line had no lot before and has one now, so
                // pressing F5 again stays silent.
                if (vorher == 0 && f(bp, "BP_PARTIE").asInteger() != 0)
                    showInformation(QStringLiteral("Partie angelegt"));
            });
            return true;
        }
        if (bp.Active() && bp.State() == DataSetState::Insert) {
            if (spalte == EKSpalte::Bezeichnung && event->key() >= Qt::Key_F2 && event->key() <= Qt::Key_F12
                && m_umgebung.textVorlage) {
                // The template receives the Windows virtual key code, which is 113 for F2: F5
                // gives 113 + 3 = 116 and F12 gives 123.
                schritt(QString(), [&] { m_umgebung.textVorlage(bp, 113 + (event->key() - Qt::Key_F2)); });
                m_zeilenModell->reset();
                spalteSetzen(spalte, false);
                return true;
            }
            if (spalte == EKSpalte::PfandNr && event->key() == Qt::Key_F4) {
                schritt(QString(), [&] {
                    // After a confirmed pick the deposit table stands on the chosen row, so its
                    // number is read from there; a cancelled pick leaves the line unchanged.
                    if (m_umgebung.suchePfandkiste && m_umgebung.suchePfandkiste())
                        f(bp, "BP_PFANDNR").setValue(f(m_dm.Tb_Pfandart, "PF_NUMMER").value());
                });
                return true;
            }
        }
        return false;
    }
    if (fokus == ED_Nummer) {
        if (istEnter(event)) {
            NummerVerlassen();
            return true;
        }
        if (event->key() == Qt::Key_F4) {
            BelegSuchen();
            return true;
        }
    }
    if (fokus == ED_Lieferant) {
        if (event->key() == Qt::Key_F4) {
            LieferantSuchen();
            return true;
        }
        if (istEnter(event)) {
            // There is no return after this: the key goes on to the standard handling, which moves
            // the focus. The focus event then finds the text already looked up and does not search
            // again.
            LieferantVerlassen();
            // Then on to the next control as everywhere.
        }
    }
    return TFrm_Standard::FormKeyPress(event);
}

// Runs the rules for a header field after the control has written its value. Validation comes
// first, and if it throws, the dependent values are not touched. Without a header in edit nothing
// was changed, so merely passing through a field costs nothing.
void TFrm_EKBeleg::kopfGeaendert(const QString& feld)
{
    DataSet& be = m_dm.TB_BelegEK;
    if (!be.Active() || !be.isEditing())
        return;
    schritt(QString(), [&] {
        try {
            m_dm.ValidateHeaderField(feld, be.FieldByName(feld).value());
        } catch (const TaggedError&) {
            // The focus goes back to the rejected field, and the error is thrown on so that
            // schritt still gets it.
            if (QWidget* w = Felder.value(feld))
                w->setFocus();
            throw;
        }
        m_dm.HeaderFieldChanged(feld);
    });
}

// Reacts to focus and key events of the window's own fields: colours, checks on leaving and the
// supplier search. Apart from the two cases that return true, events go on to the standard window,
// so controls still receive them.
bool TFrm_EKBeleg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PN_Status && event->type() == QEvent::MouseButtonDblClick) {
        StatusDoppelklick();
        return true;
    }
    // The window's filter sees the whole application's events; only its own header and line fields count.
    const QEvent::Type art = event->type();
    // This cheap test comes first because Felder.key() below searches the whole table by value,
    // too slow for each paint or mouse event of the application.
    if (art != QEvent::KeyPress && art != QEvent::FocusIn && art != QEvent::FocusOut)
        return TFrm_Standard::eventFilter(watched, event);
    auto* eigenes = qobject_cast<QWidget*>(watched);
    if (eigenes && eigenes != ED_Lieferant && eigenes != ED_Nummer && Felder.key(eigenes).isEmpty())
        return TFrm_Standard::eventFilter(watched, event);
    if (auto* combo = qobject_cast<QComboBox*>(watched); combo && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        // A space opens the list of a look-up.
        combo->showPopup();
        return true;
    }
    if (auto* w = qobject_cast<QWidget*>(watched); w && w != DBG_Positionen) {
        if (event->type() == QEvent::FocusIn) {
            SetEnterColor(w);
            // A new visit to the field allows the terms to be taken once more.
            if (w == Felder.value(QStringLiteral("BE_ZB")))
                m_zbVerlassen = false;
        } else if (event->type() == QEvent::FocusOut) {
            SetExitColor(w);
            const QString feld = Felder.key(w);
            if (watched == ED_Lieferant && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason
                && !m_imSchritt && isVisible()) {
                // Leaving by mouse or tab looks the supplier up too (Enter did already).
                const QString text = ED_Lieferant->text().trimmed();
                // A text equal to the remembered supplier or to the one last looked up needs no
                // search, so crossing the field or leaving it after Enter stays quiet.
                if (text != m_lieferantText && text != m_lieferantGeprueft)
                    LieferantVerlassen();
            } else if (feld == u"BE_RABATT" || feld == u"BE_ENTSORGUNG" || feld == u"BE_VERGUETUNG"
                       || feld == u"BE_PROVISION") {
                ProzentVerlassen(feld);
            } else if (feld == u"BE_DATUM" || feld == u"BE_NUMMER_LIEFERANT" || feld == u"BE_LIEFDAT") {
                kopfGeaendert(feld);
            } else if (feld == u"BE_ZB" && m_umgebung.zahlungsbedingung && !m_zbVerlassen
                       && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason
                       && !static_cast<QComboBox*>(w)->view()->isVisible()) {
                // Opening the list is no leaving; the window sees one leaving twice
                // (the field's filter and the application's), the terms are taken once.
                m_zbVerlassen = true;
                schritt(QStringLiteral("EK-(30) "), [this] {
                    DataSet& be = m_dm.TB_BelegEK;
                    QVariantList werte;
                    // An unknown code or fewer than the five values (days, days 1, discount 1,
                    // days 2, discount 2) leaves the header's terms as they are.
                    if (!m_umgebung.zahlungsbedingung(f(be, "BE_ZB").asString(), werte) || werte.size() < 5)
                        return;
                    zahlungsbedingungSetzen(be, werte);
                });
            }
        }
    }
    return TFrm_Standard::eventFilter(watched, event);
}

} // namespace kh
