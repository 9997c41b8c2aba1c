/*
 * Runs two modal searches on tables the caller owns: the main-article search, which can also pick
 * a lot and duplicate an article, and the stock-article search. In both, the first key typed into
 * the empty field chooses the table's order and the mode kept in m_nummer; key releases then
 * narrow the table or move it to a row beginning with the text. Order and mode have to change
 * together, because the later lookups take their column from m_nummer. The result goes back
 * through the table's current row and, in the main search, through gewaehltePartie of the document
 * context.
 */
#include "masterdata/ui/TFrm_Hauptsuche.h"

#include "masterdata/ArtikelDuplikat.h"

#include "masterdata/SearchRules.h"
#include "masterdata/ui/SearchGrid.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/Table.h"
#include "core/db/DataSetModel.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DialogButtons.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

namespace kh {

namespace {

// The function-local static is built on first use, so a dialog may be set before other statics of
// the program are initialised. Until then the function object is empty and partieWahl() records no
// lot.
PartieWahl& partieWahlHook()
{
    static PartieWahl wahl;
    return wahl;
}

NeuerHauptartikel& neuerHauptartikelHook()
{
    static NeuerHauptartikel maske;
    return maske;
}

bool istZiffer(const QString& text)
{
    return text.size() == 1 && text.at(0).isDigit();
}

// The first key typed into the empty field chooses the search.
bool ersteTaste(const QLineEdit* feld, const QKeyEvent* key)
{
    // Evaluated on the press, when the event filter runs ahead of the line edit and the character
    // is not in the field yet. Once the field is emptied, the next character chooses the mode
    // again.
    return feld->text().isEmpty() && !istNavigationstaste(key->key()) && !key->text().isEmpty()
           && key->key() != Qt::Key_Backspace && key->key() != Qt::Key_Escape && !istEnter(key->key());
}

// The two searches of an article table: by number, or by a name field.
struct Suchart
{
    // Both columns are passed to setIndexFieldNames. The lookups on key release name the same
    // columns themselves, so a change here has to be made there too.
    const char* nummerFeld;
    const char* nameFeld;
    const char* nameText;   // the label while searching by name
};
const Suchart kHauptSuchart{"HA_ARTIKELNUMMER", "HA_SUCHNAME", "Suchen nach Suchname"};
const Suchart kLagerSuchart{"AR_ARTIKELNUMMER", "AR_BEZEICHNUNG", "Suchen nach Bezeichnung"};

// A digit as the first key searches by number, anything else by name: the
// label says which and the table is ordered by it. Returns whether by number.
bool suchartWaehlen(const QKeyEvent* key, QLabel* label, kh::db::Table& tabelle, const Suchart& art)
{
    const bool nummer = istZiffer(key->text());
    label->setText(nummer ? QStringLiteral("Suchen nach Nummer") : QString::fromLatin1(art.nameText));
    runIgnoringErrors([&] {
        tabelle.setIndexFieldNames(QString::fromLatin1(nummer ? art.nummerFeld : art.nameFeld));
    });
    return nummer;
}

} // namespace

void setPartieWahl(PartieWahl wahl)
{
    partieWahlHook() = std::move(wahl);
}

void setNeuerHauptartikel(NeuerHauptartikel maske)
{
    neuerHauptartikelHook() = std::move(maske);
}

// ---- main-article search ------------------------------------------------------

TFrm_Hauptsuche::TFrm_Hauptsuche(kh::db::Table& haupt, kh::db::DataSet& lager, kh::db::DataSet* partien,
                                 const SuchOptionen& opt, DocumentContext& beleg, QWidget* parent)
    : QDialog(parent)
    , m_haupt(haupt)
    , m_lager(lager)
    , m_partien(partien)
    , m_opt(opt)
    , m_beleg(beleg)
{
    setObjectName(QStringLiteral("Frm_Hauptsuche"));
    setWindowTitle(QStringLiteral("Suchen nach Hauptartikeln"));
    setSizeGripEnabled(true);
    uiServices().screenScaling = true;
    Ed_Suchfeld = suchfeld(this);
    Ed_Suchfeld->installEventFilter(this);
    Lb_Suchen = new QLabel(QStringLiteral("S&uchen nach Nummer"), this);
    Lb_Suchen->setBuddy(Ed_Suchfeld);
    CB_Gesperrt = new QCheckBox(QStringLiteral("Nur nicht gesperrte Artikel anzeigen"), this);
    CB_Filter = new QCheckBox(QStringLiteral("Suchen nach Artikelnummer mit Filter"), this);
    // Filtering is switched only if the caller has set a record filter on the table; without one
    // the box has no effect.
    connect(CB_Gesperrt, &QCheckBox::toggled, this, [this](bool an) {
        if (m_haupt.OnFilterRecord)
            runIgnoringErrors([&] { m_haupt.setFiltered(an); });
    });
    connect(CB_Filter, &QCheckBox::toggled, this, [this] { filterSetzen(); });
    Lb_Tasten = new QLabel(QStringLiteral("[ENTER]-Partien    [ESC]-Abbruch    [F5]-OK"), this);
    // OK gets its own handler so that a click passes the lock and stock checks in OK() before the
    // dialog closes.
    const OkCancelButtons knoepfe = makeOkCancelButtons(this, this, QStringLiteral("Abbruch"), [this] { OK(); });
    BB_OK = knoepfe.ok;
    BB_Cancel = knoepfe.cancel;
    BB_Duplizieren = new QPushButton(QStringLiteral("&Hauptartikel duplizieren(F8)"), this);
    // QDialog may press an autoDefault button on Enter, and Enter has its own meaning in the field
    // and the grids.
    BB_Duplizieren->setAutoDefault(false);
    connect(BB_Duplizieren, &QPushButton::clicked, this, &TFrm_Hauptsuche::duplizieren);

    ArtikelGrid = suchGrid(this, haupt,
                           {{"HA_ARTIKELNUMMER", "Nummer"}, {"HA_SUCHNAME", "Suchname"},
                            {"HA_BEZEICHNUNG", "Bezeichnung"}, {"HA_WGR", "WGR"}, {"HA_HANDELSKLASSE", "HKl."},
                            {"HA_HERKUNFT", "Herkunft"}, {"HA_MARKENNAME", "Marke"}, {"HA_PFANDNR", "Pfand"}},
                           true, "ArtikelGrid");
    ArtikelGrid->installEventFilter(this);
    auto* lagerGrid = suchGrid(this, lager,
                               {{"AR_BESTAND", "Bestand"}, {"AR_KOLLIBESTAND", "Kolli-Bestand"},
                                {"AR_VORJAHR", "Vorjahr"}, {"AR_BEMENGE", "Best-Menge"}, {"AR_EKMENGE", "EK-Menge"},
                                {"AR_KOLLIEK", "EK-Kolli"}, {"AR_EKPREIS", "EK-Preis"}, {"AR_VKMENGE", "VK-Menge"},
                                {"AR_KOLLIVK", "VK-Kolli"}, {"AR_VKPREIS", "VK-Preis"}},
                               true, "LagerGrid");
    lagerGrid->setMaximumHeight(70);
    PreisGrid = zeilenGrid(this, haupt,
                           {{"HA_PREISART", "PA"}, {"HA_EKPREIS", "EKPreis"}, {"HA_PREIS1", "PL1"},
                            {"HA_PREIS2", "PL2"}, {"HA_PREIS3", "PL3"}, {"HA_PREIS4", "PL4"}, {"HA_PREIS5", "PL5"},
                            {"HA_PREIS6", "PL6"}, {"HA_PREIS7", "PL7"}, {"HA_PREIS8", "PL8"}, {"HA_PREIS9", "PL9"},
                            {"HA_PREIS10", "PL10"}},
                           "PreisGrid");
    // Columns 2 to 11 are PL1 to PL10, after PA in column 0 and the purchase price in column 1.
    // Inserting a column above shifts this range.
    for (int spalte = 2; spalte <= 11; ++spalte)
        setSpaltenFarbe(PreisGrid, spalte, kPreislistenFarbe);
    connect(ArtikelGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { zeigeAktuelleZeile(PreisGrid); });
    connect(Ed_Suchfeld, &QLineEdit::textChanged, this, [this] {
        // Ordered by number with the filter box on, the list follows the text.
        if (m_nummer && CB_Filter->isChecked())
            runTagged(QStringLiteral("PHA-(14)"), [&] {
                if (m_haupt.Active())
                    m_haupt.Refresh();
            });
    });

    // The lot grid exists only if the caller passes a lot dataset and partieGridSichtbar agrees.
    // Otherwise PartieGrid stays null, and code using it has to test for that.
    if (partien
        && withTag(QStringLiteral("PHA-(2)"), [&] {
               return partieGridSichtbar(opt.partieverwaltung, beleg.richtung, beleg.art, optionAn(opt.vk, 50),
                                         optionAn(opt.vk, 70));
           })) {
        PartieGrid = suchGrid(this, *partien,
                              {{"PA_NUMMER", "Partie"}, {"PA_LIEFER", "Lieferant"}, {"PA_EKDATUM", "EK-Datum"},
                               {"PA_TEXT", "Textinfo"}, {"PA_ST_KG", "St/Kg"}, {"PA_BESTAND", "Bestand"},
                               {"PA_KOLLI", "Kolli"}, {"PA_EKMENGE", "EK-Menge"}, {"PA_EKKOLLI", "EK-Kolli"},
                               {"PA_EKPREIS", "EK-Preis"}, {"PA_VKMENGE", "VK-Menge"}, {"PA_VKKOLLI", "VK-Kolli"},
                               {"PA_VKPREIS", "VK-Preis"}},
                              true, "PartieGrid");
        PartieGrid->installEventFilter(this);
    }

    auto* layout =
        suchLayout(this, {Lb_Suchen, Ed_Suchfeld, CB_Gesperrt, CB_Filter}, {BB_OK, BB_Cancel, BB_Duplizieren});
    layout->addWidget(new QLabel(QStringLiteral("[F6]-Partien "), this));
    layout->addWidget(Lb_Tasten);
    layout->addWidget(ArtikelGrid, 2);
    layout->addWidget(PreisGrid);
    if (PartieGrid)
        layout->addWidget(PartieGrid, 1);
    layout->addWidget(lagerGrid);
    zentriere(this, 900, 600);
}

// Prepares the table and the boxes, then runs the dialog. Order and m_nummer are reset to the
// number search before the boxes are set, because a filter box that changes state runs
// filterSetzen(), which reads m_nummer.
int TFrm_Hauptsuche::exec()
{
    FixScreenSolution(this);
    if (optionAn(m_opt.st, 21)) {
        // The purchase price counts as price level 0.
        auto* proxy = static_cast<QSortFilterProxyModel*>(PreisGrid->model());
        // The casts rely on zeilenGrid having given the grid a QSortFilterProxyModel whose source
        // is a DataSetModel; the column title is set on that source.
        static_cast<kh::db::DataSetModel*>(proxy->sourceModel())
            ->setColumnTitle(QStringLiteral("HA_EKPREIS"), QStringLiteral("PL0"));
        setSpaltenFarbe(PreisGrid, 1, kPreislistenFarbe);
    }
    withTag(QStringLiteral("PHA-(6)"), [&] {
        m_haupt.cancelRange();
        m_haupt.setIndexFieldNames(QStringLiteral("HA_ARTIKELNUMMER"));
        m_nummer = true;
        if (!m_haupt.Active())
            m_haupt.Open();
        // A box whose state changes runs its action; one that keeps it does not.
        CB_Gesperrt->setChecked(optionAn(m_opt.st, 4));
        CB_Filter->setChecked(optionAn(m_opt.st, 15));
        // Cleared at the start so that a search confirmed without a lot cannot hand back the lot
        // of an earlier search.
        m_beleg.gewaehltePartie = 0;
        Lb_Tasten->setVisible(optionAn(m_opt.vk, 50));
        if (m_partien && m_partien->Active())
            m_partien->Refresh();
        if (m_lager.Active())
            m_lager.Refresh();
    });
    zeigeAktuelle(ArtikelGrid, m_haupt);
    zeigeAktuelleZeile(PreisGrid);
    Ed_Suchfeld->setFocus();
    const int result = QDialog::exec();
    // Done after OK and cancel alike, so that the caller's table does not stay narrowed to the
    // typed prefix.
    if (CB_Filter->isChecked())
        filterAufhebenAmGewaehlten(m_haupt, QStringLiteral("HA_ARTIKELNUMMER"));
    return result;
}

void TFrm_Hauptsuche::filterSetzen()
{
    runIgnoringErrors([&] {
        const QString text = Ed_Suchfeld->text();
        if (!CB_Filter->isChecked() || text.isEmpty()) {
            m_haupt.setFilterCondition(QString());
            return;
        }
        // The rows whose number (or search name) begins with the text.
        const Bedingung b = beginntMitBedingung(m_nummer ? QStringLiteral("HA_ARTIKELNUMMER")
                                                         : QStringLiteral("HA_SUCHNAME"),
                                                text);
        // The column follows the mode: after a first key 4 the condition is on HA_ARTIKELNUMMER,
        // after a first key K on HA_SUCHNAME. The text travels as bound values beside the SQL.
        m_haupt.setFilterCondition(b.sql, b.werte);
    });
}

// Closes with Accepted only for an existing, unlocked article; the two refusals leave the dialog
// open for another choice. gewaehltePartie is not touched here, so whoever calls this sets or
// clears it beforehand.
void TFrm_Hauptsuche::OK()
{
    if (!m_haupt.Active() || m_haupt.IsEmpty()) {
        showInformation(QStringLiteral("Keine Hauptartikel vorhanden"));
        return;
    }
    if (m_haupt.FieldByName(QStringLiteral("HA_SPERRE")).asBoolean()) {
        showInformation(QStringLiteral("Hauptartikel gesperrt !"));
        return;
    }
    // Negative stock only warns: with direction V and the option on, a stock of -3 beeps and shows
    // the message, yet the article is accepted. A stock of 0 or an empty stock dataset passes
    // silently.
    if (m_beleg.richtung == QLatin1Char('V') && optionAn(m_opt.vk, 6) && m_lager.Active() && !m_lager.IsEmpty()
        && m_lager.FieldByName(QStringLiteral("AR_BESTAND")).asFloat() < 0) {
        QApplication::beep();
        QApplication::beep();
        prompts().show(PromptKind::Warning, QString(), QStringLiteral("Negativer Lagerbestand !"), PromptOk);
    }
    accept();
}

// F6 calls the separate lot dialog, used only while option 50 is off and a lot dataset exists.
// Answer 1 stores the lot and leaves the search open; a later OK() keeps that lot, whereas F5 in
// the search field resets it to 0.
void TFrm_Hauptsuche::partieWahl()
{
    if (optionAn(m_opt.vk, 50) || !m_partien)
        return;
    qint64 partie = 0;
    const PartieWahl& wahl = partieWahlHook();
    if (wahl && wahl(m_haupt, *m_partien, partie) == 1) {
        m_beleg.gewaehltePartie = partie;
        return;
    }
    m_beleg.gewaehltePartie = 0;
    ArtikelGrid->setFocus();
}

// Copies the current article into a new row, lets the mask edit it and posts it on Accepted. The
// values are collected before Append because the fields refer to the new row afterwards. If the
// copied article number is still unchanged after the mask, the duplicate check refuses the row.
void TFrm_Hauptsuche::duplizieren()
{
    if (!m_haupt.Active() || m_haupt.IsEmpty())
        return;
    QVariantList werte;
    for (int i = 0; i < m_haupt.fieldCount(); ++i)
        werte << m_haupt.fields(i).value();
    m_haupt.Append();
    for (int i = 0; i < m_haupt.fieldCount(); ++i) {
        kh::db::Field& f = m_haupt.fields(i);
        // Read-only and auto-increment fields keep what the dataset gives them, and a null in the
        // source leaves the field as Append set it.
        if (!f.isReadOnly() && !f.isAutoIncrement() && !werte[i].isNull())
            f.setValue(werte[i]);
    }
    const NeuerHauptartikel& maske = neuerHauptartikelHook();
    const int ergebnis = maske ? maske(m_haupt) : int(QDialog::Rejected);
    // The mask works on the same dataset and may have ended the edit itself; then there is nothing
    // left to post or cancel.
    if (ergebnis == QDialog::Accepted && m_haupt.isEditing()) {
        // A number taken already, also in another letter case, is the one
        // failure the clerk can mend himself; it is checked before the post
        // because the key itself tells letter cases apart.
        kh::db::Connection& conn = *m_haupt.connection();
        // Read ahead of the try block because Cancel drops the new row, while the message still
        // needs the number.
        const QString nummer = m_haupt.FieldByName(QStringLiteral("HA_ARTIKELNUMMER")).asString();
        try {
            // Thrown by hand so that a taken number and a failing Post share the catch below,
            // which cancels the row and builds the message.
            if (ArtikelnummerVergeben(conn, nummer))
                throw kh::db::DbError(kh::db::ErrorCode::DuplicateKey, QString());
            m_haupt.Post();
        } catch (const kh::db::DbError& e) {
            m_haupt.Cancel();
            const QString text = DuplikatFehlerText(conn, nummer, e);
            if (e.code() == kh::db::ErrorCode::DuplicateKey)
                showInformation(text);
            else
                showError(text);
        }
    } else if (m_haupt.isEditing()) {
        m_haupt.Cancel();
    }
    runIgnoringErrors([&] { m_haupt.Refresh(); });
    zeigeAktuelle(ArtikelGrid, m_haupt);
    ArtikelGrid->setFocus();
}

// Focus changes colour a grid and set its key hints, presses go to tasteGedrueckt(), and releases
// in the field go to losgelassen(). Returning true keeps a key from its widget; focus events are
// passed on.
bool TFrm_Hauptsuche::eventFilter(QObject* watched, QEvent* event)
{
    const bool fokus = event->type() == QEvent::FocusIn;
    if ((fokus || event->type() == QEvent::FocusOut) && (watched == ArtikelGrid || watched == PartieGrid)) {
        auto* grid = static_cast<DBGrid*>(watched);
        faerbeGrid(grid, fokus);
        if (!fokus)
            Lb_Tasten->clear();
        else if (grid == ArtikelGrid)
            Lb_Tasten->setText(QStringLiteral("[ENTER]-OK  [ESC]-zurück  [F5]-OK"));
        else
            Lb_Tasten->setText(QStringLiteral("[ENTER]-OK  [ESC]-zurück"));
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress && (watched == Ed_Suchfeld || watched == ArtikelGrid || watched == PartieGrid)) {
        bool verbraucht = false;
        runTagged(QStringLiteral("PHA-(16)"), [&] { verbraucht = tasteGedrueckt(watched, static_cast<QKeyEvent*>(event)); });
        return verbraucht || QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyRelease && watched == Ed_Suchfeld) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Repeats of a held key are ignored, so the lookup waits until the key is really let go.
        // Navigation keys were handled on the press.
        if (!key->isAutoRepeat() && !istNavigationstaste(key->key()))
            losgelassen(key->key(), key->text());
    }
    return QDialog::eventFilter(watched, event);
}

// Returns whether the key is used up. The field and the article grid share Enter, Escape, F6 and
// F8 but differ at F5: the field confirms without a lot, the grid does so only with option 50 on,
// though it consumes the key either way.
bool TFrm_Hauptsuche::tasteGedrueckt(QObject* watched, QKeyEvent* key)
{
    const int k = key->key();
    const bool press = true;
    auto enter = [this] {
        if (PartieGrid && m_partien && m_partien->Active() && !m_partien->IsEmpty())
            PartieGrid->setFocus();
        else
            OK();
    };
    auto ohnePartie = [this] {
        m_beleg.gewaehltePartie = 0;
        OK();
    };
    // The keys the search field and the article list share.
    auto gemeinsameTaste = [&] {
        switch (k) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            enter();
            return true;
        case Qt::Key_Escape:
            reject();
            return true;
        case Qt::Key_F6:
            partieWahl();
            return true;
        case Qt::Key_F8:
            duplizieren();
            return true;
        default:
            return false;
        }
    };
    if (watched == Ed_Suchfeld) {
        if (press) {
            if (ersteTaste(Ed_Suchfeld, key))
                m_nummer = suchartWaehlen(key, Lb_Suchen, m_haupt, kHauptSuchart);
            if (gemeinsameTaste())
                return true;
            if (k == Qt::Key_F5) {
                ohnePartie();
                return true;
            }
            if (navigiere(m_haupt, k, 10)) {
                zeigeAktuelle(ArtikelGrid, m_haupt);
                return true;
            }
            return false;
        }
        return false;
    }
    if (watched == ArtikelGrid && press) {
        if (gemeinsameTaste())
            return true;
        if (k == Qt::Key_F5) {
            if (optionAn(m_opt.vk, 50))
                ohnePartie();
            return true;
        }
        return false;
    }
    if (watched == PartieGrid && press) {
        if (istEnter(k)) {
            m_beleg.gewaehltePartie = m_partien->FieldByName(QStringLiteral("PA_NUMMER")).asInteger();
            accept();
            return true;
        }
        if (k == Qt::Key_Escape) {
            m_beleg.gewaehltePartie = 0;
            ArtikelGrid->setFocus();
            return true;
        }
    }
    return false;
}

// Runs on the release because the field then holds the new character. With the filter box on, the
// table is narrowed to the prefix; otherwise it only moves. In number mode a move needs a digit:
// typing 1 and 2 looks for 1, then for 12, while a released Backspace leaves the row alone.
void TFrm_Hauptsuche::losgelassen(int key, const QString& text)
{
    // These keys were dealt with on the press, and a search now could move the table off the row
    // just chosen.
    if (istEnter(key) || key == Qt::Key_Escape || key == Qt::Key_F5 || key == Qt::Key_F6)
        return;
    if (CB_Filter->isChecked()) {
        filterSetzen();
    } else {
        runIgnoringErrors([&] {
            if (!m_nummer)
                LocateBeginntMit(m_haupt, QStringLiteral("HA_SUCHNAME"), Ed_Suchfeld->text());
            else if (istZiffer(text))
                LocateBeginntMit(m_haupt, QStringLiteral("HA_ARTIKELNUMMER"), Ed_Suchfeld->text());
        });
    }
    zeigeAktuelle(ArtikelGrid, m_haupt);
}

int SucheHauptArtikel(kh::db::Table& haupt, kh::db::DataSet& lager, kh::db::DataSet* partien,
                      const SuchOptionen& opt, DocumentContext& beleg)
{
    TFrm_Hauptsuche w(haupt, lager, partien, opt, beleg, QApplication::activeWindow());
    return w.exec() == QDialog::Accepted ? 1 : 2;
}

// ---- stock-article search -------------------------------------------------------

TFrm_Haupt1Suche::TFrm_Haupt1Suche(kh::db::Table& lager, kh::db::DataSet& haupt, const SuchOptionen& opt,
                                   QWidget* parent)
    : QDialog(parent)
    , m_lager(lager)
    , m_opt(opt)
{
    setObjectName(QStringLiteral("Frm_Haupt1Suche"));
    setWindowTitle(QStringLiteral("Suchen in Lagertabelle"));
    setSizeGripEnabled(true);
    Ed_Suchfeld = suchfeld(this);
    Ed_Suchfeld->installEventFilter(this);
    Lb_Suchen = new QLabel(QStringLiteral("S&uchen nach Nummer"), this);
    Lb_Suchen->setBuddy(Ed_Suchfeld);
    CB_Gesperrt = new QCheckBox(QStringLiteral("Nur nicht gesperrte anzeigen"), this);
    CB_Bestand = new QCheckBox(QStringLiteral("Nur Artikel mit Bestand anzeigen"), this);
    CB_Filter = new QCheckBox(QStringLiteral("Suchen nach Artikelnummer mit Filter"), this);
    for (QCheckBox* b : {CB_Gesperrt, CB_Bestand, CB_Filter})
        connect(b, &QCheckBox::toggled, this, [this] { bedingungSetzen(); });
    LagerGrid = suchGrid(this, lager,
                         {{"AR_ARTIKELNUMMER", "Nummer"}, {"AR_BEZEICHNUNG", "Bezeichnung"},
                          {"AR_BESTAND", "Bestand"}, {"AR_SPERRE", "Sperre"}},
                         true, "LagerGrid");
    auto* preise = suchGrid(this, haupt,
                            {{"HA_EKPREIS", "EKPREIS"}, {"HA_PREIS1", "PREIS1"}, {"HA_PREIS2", "PREIS2"},
                             {"HA_PREIS3", "PREIS3"}, {"HA_PREIS4", "PREIS4"}, {"HA_PREIS5", "PREIS5"},
                             {"HA_PREIS6", "PREIS6"}, {"HA_PREIS7", "PREIS7"}, {"HA_PREIS8", "PREIS8"},
                             {"HA_PREIS9", "PREIS9"}, {"HA_PREIS10", "PREIS10"}},
                            true, "PreisGrid");
    preise->setMaximumHeight(70);
    const OkCancelButtons knoepfe = makeOkCancelButtons(this, this, QStringLiteral("Abbruch"));
    BB_OK = knoepfe.ok;
    BB_Cancel = knoepfe.cancel;
    auto* layout = suchLayout(this, {Lb_Suchen, Ed_Suchfeld, CB_Gesperrt, CB_Bestand, CB_Filter}, {BB_OK, BB_Cancel});
    layout->addWidget(LagerGrid, 1);
    layout->addWidget(preise);
    uiServices().screenScaling = true;
    zentriere(this, 800, 520);
}

// Builds one condition from the checked boxes. Values must be appended in the order of their
// placeholders. With CB_Gesperrt and CB_Bestand checked, the text is (AR_SPERRE IS NULL OR
// AR_SPERRE = ?) AND AR_BESTAND > 0, with the single value false; a null lock flag thus counts as
// not locked.
void TFrm_Haupt1Suche::bedingungSetzen()
{
    QStringList teile;
    QVariantList werte;
    if (CB_Gesperrt->isChecked())
        teile << QStringLiteral("(AR_SPERRE IS NULL OR AR_SPERRE = ?)"), werte << false;
    if (CB_Bestand->isChecked())
        teile << QStringLiteral("AR_BESTAND > 0");
    if (CB_Filter->isChecked() && m_nummer && !Ed_Suchfeld->text().isEmpty()) {
        const Bedingung b = beginntMitBedingung(QStringLiteral("AR_ARTIKELNUMMER"), Ed_Suchfeld->text());
        teile << b.sql;
        werte << b.werte;
    }
    runIgnoringErrors([&] { m_lager.setFilterCondition(teile.join(QStringLiteral(" AND ")), werte); });
    zeigeAktuelle(LagerGrid, m_lager);
}

// Order and mode are reset to the number search and the table is opened before the first condition
// is built, because bedingungSetzen() reads m_nummer and then shows the current row.
int TFrm_Haupt1Suche::exec()
{
    FixScreenSolution(this);
    m_lager.setIndexFieldNames(QStringLiteral("AR_ARTIKELNUMMER"));
    m_nummer = true;
    if (!m_lager.Active())
        m_lager.Open();
    const QSignalBlocker a(CB_Gesperrt), b(CB_Bestand), c(CB_Filter);
    CB_Gesperrt->setChecked(optionAn(m_opt.st, 4));
    CB_Bestand->setChecked(optionAn(m_opt.st, 16));
    CB_Filter->setChecked(optionAn(m_opt.st, 15));
    bedingungSetzen();
    Ed_Suchfeld->setFocus();
    const int result = QDialog::exec();
    // The boxes' conditions belong to the search only; the table stays on
    // the chosen stock article.
    filterAufhebenAmGewaehlten(m_lager, QStringLiteral("AR_ARTIKELNUMMER"));
    return result;
}

// Works mainly on the release, unlike the main search. A press only chooses the mode and swallows
// Enter and Escape, which QDialog would otherwise act on at once; schliessendeTaste gets them on
// the release.
bool TFrm_Haupt1Suche::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Ed_Suchfeld || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const int k = key->key();
    if (event->type() == QEvent::KeyPress) {
        if (ersteTaste(Ed_Suchfeld, key))
            m_nummer = suchartWaehlen(key, Lb_Suchen, m_lager, kLagerSuchart);
        return istEnter(k) || k == Qt::Key_Escape;
    }
    if (key->isAutoRepeat())
        return false;
    if (schliessendeTaste(this, Ed_Suchfeld, k))
        return false;
    runIgnoringErrors([&] {
        if (navigiere(m_lager, k, 10))
            return;
        if (m_nummer && CB_Filter->isChecked()) {
            bedingungSetzen();
            return;
        }
        // Backspace searches here as well: shortening 123 to 12 looks for 12 again. In number mode
        // other keys without a digit leave the row where it is.
        if (!m_nummer)
            LocateBeginntMit(m_lager, QStringLiteral("AR_BEZEICHNUNG"), Ed_Suchfeld->text());
        else if (istZiffer(key->text()) || k == Qt::Key_Backspace)
            LocateBeginntMit(m_lager, QStringLiteral("AR_ARTIKELNUMMER"), Ed_Suchfeld->text());
    });
    zeigeAktuelle(LagerGrid, m_lager);
    return false;
}

int SucheHaupt1Artikel(kh::db::Table& lager, kh::db::DataSet& haupt, const SuchOptionen& opt)
{
    TFrm_Haupt1Suche w(lager, haupt, opt, QApplication::activeWindow());
    return w.exec() == QDialog::Accepted ? 1 : 2;
}

} // namespace kh
