/*
 * Offers two modal searches over shared queries and a dialog for a single relation row. Each
 * search fills its query's parameters in exec(), opens it, runs the dialog and closes it again.
 * The chosen key must therefore be read while the accepted signal is handled, which SucheArtikel
 * and SucheAdressArtikel do; they return 1 for accepted and 2 otherwise. In both searches an event
 * filter holds back Enter and Escape on the press and acts on the release. TFrm_AdrArtinfo edits
 * the caller's relation directly and settles an open edit in done().
 */
#include "masterdata/ui/TFrm_AdrArtSuche.h"

#include "masterdata/TDMSUCHEN.h"
#include "masterdata/ui/SearchGrid.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Query.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/DataBinder.h"
#include "core/ui/DialogButtons.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kh {

// ---- lot search -------------------------------------------------------------------

TFrm_ArtikelSuche::TFrm_ArtikelSuche(TDMSUCHEN& suchen, qint64 lieferant, const QString& artikel, QWidget* parent)
    : QDialog(parent)
    , m_suchen(suchen)
    , m_lieferant(lieferant)
    , m_artikel(artikel)
{
    setObjectName(QStringLiteral("Frm_ArtikelSuche"));
    // A supplier number of 0 stands for no particular supplier and gives the general title.
    setWindowTitle(lieferant ? QStringLiteral("Suchen nach Partien für Lieferant :") + QString::number(lieferant)
                             : QStringLiteral("Suchen nach Partienummer"));
    setSizeGripEnabled(true);
    Ed_Suchfeld = suchfeld(this);
    Ed_Suchfeld->installEventFilter(this);
    auto* label = new QLabel(QStringLiteral("S&uchen nach Nummer"), this);
    label->setBuddy(Ed_Suchfeld);
    CB_Auswahl = new QComboBox(this);
    // The entry's index is cast straight to PartieAuswahl below, so the order of these texts has
    // to match the values of that enumeration.
    CB_Auswahl->addItems({QStringLiteral("alle Artikel"), QStringLiteral("mit Bestand"),
                          QStringLiteral("ohne Bestand"), QStringLiteral("erledigt")});
    // Connected after the entries are added, so filling the box does not touch the query. Later
    // each change sets the selection anew and brings the grid back to the query's current row.
    connect(CB_Auswahl, &QComboBox::currentIndexChanged, this, [this](int i) {
        withTag(QStringLiteral("ARTS-(8) "), [&] {
            setzePartieAuswahl(m_suchen.Qy_LFPartie, PartieAuswahl(i), m_lieferant);
            zeigeAktuelle(PartieGrid, m_suchen.Qy_LFPartie);
        });
    });
    PartieGrid = suchGrid(this, suchen.Qy_LFPartie,
                          {{"PA_NUMMER", "Partie"}, {"PA_ARTIKEL", "Artikel"}, {"HA_BEZEICHNUNG", "Bezeichnung"},
                           {"PA_EKBELEG", "EK-Beleg"}, {"PA_EKDATUM", "EK-Datum"}, {"PA_EKMENGE", "EK-Menge"},
                           {"PA_EKKOLLI", "EK-Kolli"}, {"PA_EKPREIS", "EK-Preis"}, {"PA_VKMENGE", "VK-Menge"},
                           {"PA_VKKOLLI", "VK-Kolli"}, {"PA_VKPREIS", "VK-Preis"}, {"PA_BESTAND", "PBestand"},
                           {"PA_HERSTDAT", "Herst.-Datum"}, {"PA_MHD", "MHD"}, {"PA_VERWDAT", "Verw.-Datum"}},
                          true, "PartieGrid");
    const OkCancelButtons knoepfe = makeOkCancelButtons(this, this, QStringLiteral("Abbruch"));
    auto* layout = suchLayout(this, {label, Ed_Suchfeld, CB_Auswahl}, {knoepfe.ok, knoepfe.cancel});
    layout->addWidget(PartieGrid, 1);
    uiServices().screenScaling = true;
    zentriere(this, 900, 450);
}

// Prepares the shared query for this search, runs the dialog and closes the query. Parameters are
// set on every call, so values left over from an earlier search have no effect.
int TFrm_ArtikelSuche::exec()
{
    kh::db::Query& q = m_suchen.Qy_LFPartie;
    withTag(QStringLiteral("ARTS-(4) "), [&] {
        q.Close();
        q.ParamByName(QStringLiteral("Nummer")).setAsInteger(m_lieferant);
        q.ParamByName(QStringLiteral("Artikel")).setAsString(m_artikel);
        q.ParamByName(QStringLiteral("VBESTAND")).setAsFloat(-999999);
        q.ParamByName(QStringLiteral("BBESTAND")).setAsFloat(999999);
        q.ParamByName(QStringLiteral("VERLEDIGT")).setAsBoolean(true);
        q.ParamByName(QStringLiteral("BERLEDIGT")).setAsBoolean(false);
        q.Open();
        // Setting the box back to its first entry would otherwise run its handler and apply the
        // selection a second time. The blocker ends with this lambda, so the user's own changes
        // are handled again.
        const QSignalBlocker still(CB_Auswahl);
        CB_Auswahl->setCurrentIndex(0);
    });
    zeigeAktuelle(PartieGrid, q);
    Ed_Suchfeld->setFocus();
    FixScreenSolution(this);
    const int result = QDialog::exec();
    // The accepted signal has been sent by now, so whoever needs the chosen row has already read
    // it.
    q.Close();
    return result;
}

bool TFrm_ArtikelSuche::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Ed_Suchfeld || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const int k = key->key();
    // Enter and Escape are swallowed on the press, otherwise the dialog would react at once. Other
    // presses reach the field, so its text is already up to date when the release arrives.
    if (event->type() == QEvent::KeyPress)
        return istEnter(k) || k == Qt::Key_Escape;
    // A held key sends repeated releases; only the real one at the end moves the cursor or
    // searches.
    if (key->isAutoRepeat())
        return false;
    kh::db::Query& q = m_suchen.Qy_LFPartie;
    if (schliessendeTaste(this, Ed_Suchfeld, k))
        return false;
    runIgnoringErrors([&] {
        // When navigiere has used the key to move in the list, the search is skipped; it would
        // pull the cursor back to the number in the field.
        if (navigiere(q, k, 10))
            return;
        // Every row is a lot of the same article: the field finds the lot number.
        bool ok = false;
        const qint64 nummer = Ed_Suchfeld->text().toLongLong(&ok);
        // Only text that is a whole number is searched: "815" looks for lot 815, while "81a" or an
        // empty field leaves the cursor where it is.
        if (ok)
            q.Locate(QStringLiteral("PA_NUMMER"), nummer);
    });
    zeigeAktuelle(PartieGrid, q);
    return false;
}

// Returns 1 with the lot number in partie, or 2 with partie 0 when the dialog was not accepted.
// Accepting an empty list gives 1 with partie 0, so callers have to look at both values.
int SucheArtikel(TDMSUCHEN& suchen, qint64 lieferant, const QString& artikel, qint64& partie)
{
    partie = 0;
    TFrm_ArtikelSuche w(suchen, lieferant, artikel, QApplication::activeWindow());
    // The number is read before the search closes its query.
    QObject::connect(&w, &QDialog::accepted, &w, [&] {
        kh::db::Query& q = suchen.Qy_LFPartie;
        partie = q.Active() && !q.IsEmpty() ? q.FieldByName(QStringLiteral("PA_NUMMER")).asInteger() : 0;
    });
    const int result = w.exec() == QDialog::Accepted ? 1 : 2;
    if (result != 1)
        partie = 0;
    return result;
}

// ---- address-article search ---------------------------------------------------------

TFrm_AdrArtSuche::TFrm_AdrArtSuche(TDMSUCHEN& suchen, const QString& typ, const QString& art, qint64 adresse,
                                   QWidget* parent)
    : QDialog(parent)
    , m_suchen(suchen)
    , m_typ(typ)
    , m_art(art)
    , m_adresse(adresse)
{
    setObjectName(QStringLiteral("Frm_AdrArtSuche"));
    setWindowTitle(QStringLiteral("Suchen in Adress-Artikel-Information[") + QString::number(adresse)
                   + QLatin1Char(']'));
    setSizeGripEnabled(true);
    Ed_Suchfeld = suchfeld(this);
    Ed_Suchfeld->installEventFilter(this);
    Lb_Suchen = new QLabel(QStringLiteral("Suchen nach Artikel-Nr."), this);
    Grid = suchGrid(this, suchen.Qy_AdrArtikel,
                    {{"AA_HARTNR", "Artikel"}, {"HA_SUCHNAME", "Suchname"}, {"HA_BEZEICHNUNG", "Artikelbezeichnung"},
                     {"AA_EAN", "EAN"}, {"AA_ARTIKEL", "spez. Artikel-Nr."}, {"AA_LDATUM", "L.- Datum"},
                     {"AA_LMENGE", "l.- Menge"}, {"AA_LPREIS", "L.- Preis"}, {"AA_PREIS", "VK-Preis"}},
                    true, "Grid");
    const OkCancelButtons knoepfe = makeOkCancelButtons(this, this, QStringLiteral("Abbruch"));
    auto* layout = suchLayout(this, {Lb_Suchen, Ed_Suchfeld}, {knoepfe.ok, knoepfe.cancel});
    layout->addWidget(Grid, 1);
    uiServices().screenScaling = true;
    zentriere(this, 850, 450);
}

// Same course as in the lot search, with type, kind and address number as parameters. The query is
// open only while the dialog runs.
int TFrm_AdrArtSuche::exec()
{
    kh::db::Query& q = m_suchen.Qy_AdrArtikel;
    withTag(QStringLiteral("AAPICK-(3) "), [&] {
        q.Close();
        q.ParamByName(QStringLiteral("Typ")).setAsString(m_typ);
        q.ParamByName(QStringLiteral("Art")).setAsString(m_art);
        q.ParamByName(QStringLiteral("Nummer")).setAsInteger(m_adresse);
        q.Open();
    });
    zeigeAktuelle(Grid, q);
    Ed_Suchfeld->setFocus();
    FixScreenSolution(this);
    const int result = QDialog::exec();
    withTag(QStringLiteral("AAPICK-(5) "), [&] { q.Close(); });
    return result;
}

// Splits the work between press and release like the lot search, and adds a second search mode
// that F3 switches on and off.
bool TFrm_AdrArtSuche::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Ed_Suchfeld || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const int k = key->key();
    if (event->type() == QEvent::KeyPress) {
        if (k == Qt::Key_F3) {
            // F3 changes the field that is searched. The old text is cleared because an article
            // number makes no sense as a search name, and the label shows the new mode.
            m_suchname = !m_suchname;
            Ed_Suchfeld->clear();
            Lb_Suchen->setText(m_suchname ? QStringLiteral("Suchen Suchname") : QStringLiteral("Suchen Artikel-Nr"));
            return true;
        }
        // Cursor movement and delete do nothing in the field.
        return istEnter(k) || k == Qt::Key_Escape || k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Home
               || k == Qt::Key_End || k == Qt::Key_Delete || k == Qt::Key_Up || k == Qt::Key_Down
               || k == Qt::Key_PageUp || k == Qt::Key_PageDown;
    }
    // The switch was done on the press. Without this test the release of F3 would go on to search
    // with the field just emptied.
    if (key->isAutoRepeat() || k == Qt::Key_F3)
        return false;
    kh::db::Query& q = m_suchen.Qy_AdrArtikel;
    if (schliessendeTaste(this, Ed_Suchfeld, k))
        return false;
    runIgnoringErrors([&] {
        if (navigiere(q, k, 0))
            return;
        // The mode picks the column: after one F3 from the article number the text is looked up in
        // HA_SUCHNAME, after another in AA_HARTNR again.
        LocateBeginntMit(q, m_suchname ? QStringLiteral("HA_SUCHNAME") : QStringLiteral("AA_HARTNR"),
                         Ed_Suchfeld->text());
    });
    zeigeAktuelle(Grid, q);
    return false;
}

int SucheAdressArtikel(TDMSUCHEN& suchen, const QString& typ, const QString& art, qint64 adresse, QString& hartnr)
{
    hartnr.clear();
    TFrm_AdrArtSuche w(suchen, typ, art, adresse, QApplication::activeWindow());
    // accepted is sent while exec() is still running. Once exec() has returned the query is
    // closed, and its current row can no longer be read.
    QObject::connect(&w, &QDialog::accepted, &w, [&] {
        withTag(QStringLiteral("AAPICK-(10) "), [&] {
            kh::db::Query& q = suchen.Qy_AdrArtikel;
            hartnr = q.Active() && !q.IsEmpty() ? q.FieldByName(QStringLiteral("AA_HARTNR")).asString() : QString();
        });
    });
    const int result = w.exec() == QDialog::Accepted ? 1 : 2;
    // Any other ending leaves the caller with an empty number, even if hartnr held one before the
    // call.
    if (result != 1)
        hartnr.clear();
    return result;
}

// ---- address-article information --------------------------------------------------------

QString adrArtInfoKopf(const QString& typ, const QString& art)
{
    // Only an exact "L" means suppliers and only an exact "P" means Pfand; every other value, an
    // empty one included, falls to customers and articles. For example "L" and "P" give
    // "Lieferanten/Pfand - Info", and "K" with "A" gives "Kunden/Artikel - Info".
    const QString partner = typ == QLatin1String("L") ? QStringLiteral("Lieferanten") : QStringLiteral("Kunden");
    const QString was = art == QLatin1String("P") ? QStringLiteral("Pfand") : QStringLiteral("Artikel");
    return partner + QLatin1Char('/') + was + QStringLiteral(" - Info");
}

// Keeps a reference to relation, which must outlive the dialog and stand on the row to show.
// position is read only here, for the description.
TFrm_AdrArtinfo::TFrm_AdrArtinfo(kh::db::DataSet& relation, kh::db::DataSet& position, QWidget* parent)
    : QDialog(parent)
    , m_relation(relation)
{
    setObjectName(QStringLiteral("Frm_AdrArtinfo"));
    setWindowTitle(QStringLiteral("Adress-Artikel-Information"));
    setMinimumSize(550, 465);
    Lb_Kopf = new QLabel(adrArtInfoKopf(relation.FieldByName(QStringLiteral("AA_TYP")).asString(),
                                        relation.FieldByName(QStringLiteral("AA_ART")).asString()),
                         this);
    // There are no buttons for moving, so the dialog stays with the row it was opened on.
    auto* navigator = new DBNavigator(this, DBNavigator::Buttons(DBNavigator::Delete | DBNavigator::Edit
                                                                 | DBNavigator::Post | DBNavigator::Cancel
                                                                 | DBNavigator::Refresh));
    navigator->setDataSet(&relation);
    auto* binder = new DataBinder(relation, this);
    auto* form = new QFormLayout;
    // Adds one form row bound to a field of the relation. The input gets the field's name as its
    // object name, and the flag decides whether the user can type in it.
    auto zeile = [&](const char* feld, const char* titel, bool editierbar) {
        auto* ed = new QLineEdit(this);
        ed->setObjectName(QString::fromLatin1(feld));
        binder->bind(ed, QString::fromLatin1(feld));
        ed->setReadOnly(!editierbar);
        // Titles are read as UTF-8 because some contain umlauts, such as "gültig von"; the field
        // names are plain ASCII.
        form->addRow(QString::fromUtf8(titel), ed);
    };
    zeile("AA_HARTNR", "Artikel", false);
    zeile("AA_ADRNR", "Adresse", false);
    auto* bezeichnung = new QLineEdit(this);
    bezeichnung->setReadOnly(true);
    // The description is optional: if position is closed or has no such field, the line stays
    // empty. It is copied once and not bound, so later changes in position do not show.
    if (position.Active() && position.FindField(QStringLiteral("BP_BEZEICHNUNG")))
        bezeichnung->setText(position.FieldByName(QStringLiteral("BP_BEZEICHNUNG")).asString());
    form->addRow(QStringLiteral("Bezeichnung"), bezeichnung);
    for (const auto& [feld, titel] : {Spalte{"AA_ARTIKEL", "Artikel-Nr."}, Spalte{"AA_EAN", "EAN"},
                                       Spalte{"AA_PREIS", "Preis"}, Spalte{"AA_ADPREIS", "Einzelpreis"},
                                       Spalte{"AA_VONDATUM", "gültig von"}, Spalte{"AA_BISDATUM", "bis"},
                                       Spalte{"AA_KOLLIPREIS", "Kollipreis"}, Spalte{"AA_RABATT", "Rabatt %"},
                                       Spalte{"AA_ENTSORGUNG", "Entsorgung %"},
                                       Spalte{"AA_VERGUETUNG", "Rückvergütung %"},
                                       Spalte{"AA_PROVISION", "Provision %"}})
        zeile(feld, titel, true);
    auto* tausch = new QCheckBox(QStringLiteral("Tausch"), this);
    binder->bind(tausch, QStringLiteral("AA_TAUSCHOK"));
    form->addRow(QString(), tausch);
    // Quantities, previous-year values and stock are shown for information only; the false below
    // makes their inputs read-only.
    for (const auto& [feld, titel] : {Spalte{"AA_BMENGE", "bestellt"}, Spalte{"AA_LMENGE", "zuletzt geliefert"},
                                       Spalte{"AA_EKMENGE", "EK-Menge"}, Spalte{"AA_VKMENGE", "VK-Menge"},
                                       Spalte{"AA_VORJAHR", "Vorjahr"}, Spalte{"AA_VJDATUM", "Vorjahr vom"},
                                       Spalte{"AA_BESTAND", "Bestand"}})
        zeile(feld, titel, false);
    auto* zurueck = new QPushButton(QStringLiteral("<-zurück"), this);
    // reject() ends in done(), so going back asks about unsaved changes just as Escape does.
    connect(zurueck, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Lb_Kopf);
    layout->addWidget(navigator);
    layout->addLayout(form);
    layout->addWidget(zurueck, 0, Qt::AlignRight);
    resize(550, 465);
}

// Every way of ending the dialog passes through here. An open edit is posted on Yes and cancelled
// on any other answer before QDialog::done ends the dialog, so the caller's relation is not left
// in edit mode unnoticed.
void TFrm_AdrArtinfo::done(int result)
{
    if (m_relation.isEditing()) {
        if (prompts().show(PromptKind::Warning, QString(), QStringLiteral("Änderungen speichern ?"),
                           PromptYes | PromptNo)
            == PromptYes)
            m_relation.Post();
        else
            m_relation.Cancel();
    }
    QDialog::done(result);
}

// Shows the first row of relation, so the caller has to narrow it to the wanted row beforehand. A
// relation opened here stays open afterwards.
void ZeigeAdrArtInfo(kh::db::DataSet& relation, kh::db::DataSet& position)
{
    if (!relation.Active())
        relation.Open();
    // The dialog reads AA_TYP and AA_ART from the current row in its constructor, so an empty
    // relation gets a message instead.
    if (relation.IsEmpty()) {
        showInformation(QStringLiteral("keine Adress-Artikel-Info vorhanden !"));
        return;
    }
    // The caller's position in relation is given up here and not restored after the dialog.
    relation.First();
    TFrm_AdrArtinfo w(relation, position, QApplication::activeWindow());
    w.exec();
}

} // namespace kh
