/*
 * Runs a modal document search and a read-only window for a single document. The search window
 * works on the shared query Qy_Beleg: exec() opens it for one direction and type, key events move
 * its cursor or reopen it with a column filter, and OK() takes the number from the current row
 * before exec() closes the query again. SucheBeleg wraps this into one call that returns a result
 * code and the number. The info window copies the header fields into line edits and shows the
 * positions in a grid; it is fed either by two queries opened for a given number or by datasets
 * the caller already has open.
 */
#include "masterdata/ui/TFrm_Belegsuche.h"

#include "masterdata/SearchRules.h"
#include "masterdata/TDMSUCHEN.h"
#include "masterdata/ui/SearchGrid.h"

#include "core/app/DataSetSearch.h"
#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/db/Query.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/DialogButtons.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kh {

namespace {

// The amounts of the list show plain, with two decimals.
void betragsFormat(kh::db::DataSet& q)
{
    // FindField yields null for a column the statement does not deliver, and such a column is
    // skipped. Both places that open the query call this straight after Open.
    for (const char* feld : {"BE_NETTO", "BE_BRUTTO"})
        if (kh::db::Field* f = q.FindField(QString::fromLatin1(feld)))
            f->setDisplayFormat(QStringLiteral("###0.00"));
}

// Has no leading line break, so whoever appends it to a statement or condition must put one in
// between.
const QString kOrder = QStringLiteral("ORDER BY BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER");

// The search's progress shown in the program's progress window.
class AbbruchFortschritt : public SearchProgress
{
public:
    // The progress object exists from here until finish(). step() dereferences it unchecked, so
    // start() must come first.
    void start(const QString& caption) override { m_lauf.emplace(QStringLiteral("Belegsuche"), caption); }
    bool step(int position, const QString& text) override
    {
        // The text is set before the step is counted; the result of Schritt is handed back to the
        // search unchanged.
        m_lauf->Text(text);
        return m_lauf->Schritt(position);
    }
    void finish() override { m_lauf.reset(); }

private:
    std::optional<AbbruchLauf> m_lauf;
};

} // namespace

TFrm_Belegsuche::TFrm_Belegsuche(TDMSUCHEN& suchen, const QString& richtung, const QString& art, QWidget* parent)
    : QDialog(parent)
    , m_suchen(suchen)
    , m_richtung(richtung)
    , m_art(art)
{
    setObjectName(QStringLiteral("Frm_Belegsuche"));
    setWindowTitle(QStringLiteral("Belegsuche"));
    setSizeGripEnabled(true);
    kh::db::Query& q = suchen.Qy_Beleg;
    DBNavigator1 = new DBNavigator(this, DBNavigator::Moving);
    DBNavigator1->setDataSet(&q);
    // The window filters the keys of both the search field and the grid; eventFilter tells them
    // apart by comparing with these two members.
    Ed_Suchfeld = suchfeld(this);
    Ed_Suchfeld->installEventFilter(this);
    auto* label = new QLabel(QStringLiteral("S&uchen nach\nBelegnummer"), this);
    label->setBuddy(Ed_Suchfeld);
    // The captions equal the field names on purpose of use: Spaltensuche reads the header text and
    // uses it as the field to search. A friendlier caption here would break F3 and F4 for that
    // column.
    BelegGrid = suchGrid(this, q,
                         {{"BE_NUMMER", "BE_NUMMER"}, {"BE_NUMMER_LIEFERANT", "BE_NUMMER_LIEFERANT"},
                          {"BE_ADRESSNR", "BE_ADRESSNR"}, {"BE_URBELEG", "BE_URBELEG"}, {"BE_DATUM", "BE_DATUM"},
                          {"BE_NAME1", "BE_NAME1"}, {"BE_NETTO", "BE_NETTO"}, {"BE_BRUTTO", "BE_BRUTTO"}},
                         true, "BelegGrid");
    BelegGrid->installEventFilter(this);
    setZeilenMarkierung(BelegGrid);
    DBNavigator1->keepGridOnCursor(BelegGrid);
    connect(BelegGrid, &QAbstractItemView::doubleClicked, this, &TFrm_Belegsuche::OK);
    const OkCancelButtons knoepfe = makeOkCancelButtons(this, this, QStringLiteral("Abbrechen"), [this] { OK(); });
    BB_OK = knoepfe.ok;
    BB_Cancel = knoepfe.cancel;
    auto* hinweis = new QLabel(QStringLiteral("[ F3 ] - Sequenzielle Spaltensuche   [ F4 ] - Filter auf Spalte "), this);

    // A replaceable function, so the question can be answered without the input dialog. Cancel
    // gives nullopt and OK on an empty line gives an empty string; Spaltensuche treats the two
    // differently.
    Eingabe = [this](const QString& caption, const QString& prompt) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, QString(), &ok);
        return ok ? std::optional<QString>(text) : std::nullopt;
    };

    auto* layout = suchLayout(this, {DBNavigator1, label, Ed_Suchfeld}, {BB_OK, BB_Cancel});
    layout->addWidget(hinweis);
    layout->addWidget(BelegGrid, 1);
    zentriere(this, 781, 500);
}

// Hides QDialog::exec to wrap the modal loop in opening and closing the query. Calling the base
// version directly would show the grid without the statement and parameters set here.
int TFrm_Belegsuche::exec()
{
    kh::db::Query& q = m_suchen.Qy_Beleg;
    try {
        // The query belongs to m_suchen and outlives this window, so it is closed before its
        // statement is replaced. The parameters follow setSQL because they are named in the new
        // text.
        q.Close();
        q.setSQL(m_suchen.SH_BELEG + QLatin1Char('\n') + kOrder);
        q.ParamByName(QStringLiteral("Typ")).setAsString(m_richtung);
        q.ParamByName(QStringLiteral("Art")).setAsString(m_art);
        q.Open();
        betragsFormat(q);
    } catch (const std::exception& e) {
        rethrowTagged(QStringLiteral("BES-(1)"), e);
    }
    zeigeAktuelle(BelegGrid, q);
    Ed_Suchfeld->setFocus();
    const int result = QDialog::exec();
    try {
        // Runs for accepted and cancelled searches alike. The current row is gone afterwards,
        // which is why OK() has to store the number earlier.
        q.Close();   // the statement returns to its base
    } catch (const std::exception& e) {
        rethrowTagged(QStringLiteral("BES-(2)"), e);
    }
    return result;
}

void TFrm_Belegsuche::OK()
{
    // Reached by the OK button, a double click in the grid and the closing keys of the search
    // field. A closed or empty list gives 0 and the window is still accepted, so callers must
    // expect an accepted result with number 0.
    kh::db::Query& q = m_suchen.Qy_Beleg;
    try {
        Nummer = q.Active() && !q.IsEmpty() ? q.FieldByName(QStringLiteral("BE_NUMMER")).asInteger() : 0;
    } catch (const std::exception& e) {
        rethrowTagged(QStringLiteral("BES-(4)"), e);
    }
    accept();
}

bool TFrm_Belegsuche::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Handled on the press and consumed, so the grid does not see these two keys. F4 filters, F3
    // searches row by row.
    if (watched == BelegGrid && event->type() == QEvent::KeyPress
        && (key->key() == Qt::Key_F3 || key->key() == Qt::Key_F4)) {
        Spaltensuche(key->key() == Qt::Key_F4);
        return true;
    }
    if (watched == Ed_Suchfeld) {
        const int k = key->key();
        // The press of Return, Enter or Escape is swallowed, otherwise QDialog would react to it
        // at once. The matching release then reaches losgelassen, which decides about closing.
        // Other presses go on to the field.
        if (event->type() == QEvent::KeyPress)
            return k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape;
        // Held keys produce repeated releases; only the real one counts. On release the field
        // already contains the typed character, which the number search relies on.
        if (!key->isAutoRepeat())
            losgelassen(k, key->text());
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrm_Belegsuche::losgelassen(int key, const QString& text)
{
    kh::db::Query& q = m_suchen.Qy_Beleg;
    // Once a closing key has been dealt with, the list must not be moved any more.
    if (schliessendeTaste(this, Ed_Suchfeld, key, [this] { OK(); }))
        return;
    runIgnoringErrors([&] {
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down) {
            // The return leaves only the lambda, so the grid is still brought to the current row
            // below.
            navigiere(q, key, 0);
            return;
        }
        // Only a digit key starts the search, but it takes the whole field: typing 4, 7, 1 looks
        // for 4, then 47, then 471. Text that is no whole number, such as "A47", leaves the cursor
        // where it is.
        if (text.size() == 1 && text.at(0).isDigit()) {
            bool ok = false;
            const qint64 n = Ed_Suchfeld->text().toLongLong(&ok);
            if (ok)
                q.Locate(QStringLiteral("BE_NUMMER"), n);
        }
    });
    zeigeAktuelle(BelegGrid, q);
}

// Reopens the list with an optional extra condition. The condition lands between the base
// statement and the ORDER BY, so it must continue the base statement as valid SQL. Two empty
// arguments bring back the unfiltered list.
void TFrm_Belegsuche::neuOeffnen(const QString& bedingung, const QVariantList& werte)
{
    kh::db::Query& q = m_suchen.Qy_Beleg;
    q.Close();
    QString sql = m_suchen.SH_BELEG;
    if (!bedingung.isEmpty())
        sql += QLatin1Char('\n') + bedingung;
    q.setSQL(sql + QLatin1Char('\n') + kOrder);
    // Only the first value is bound, under the name FilterWert; a condition that comes with a
    // value has to use exactly that parameter. Direction and type are bound anew because the
    // statement was replaced.
    if (!werte.isEmpty())
        q.ParamByName(QStringLiteral("FilterWert")).setValue(werte.first());
    q.ParamByName(QStringLiteral("Typ")).setAsString(m_richtung);
    q.ParamByName(QStringLiteral("Art")).setAsString(m_art);
    q.Open();
    betragsFormat(q);
    zeigeAktuelle(BelegGrid, q);
}

void TFrm_Belegsuche::Spaltensuche(bool filtern)
{
    kh::db::Query& q = m_suchen.Qy_Beleg;
    auto* model = qobject_cast<kh::db::DataSetModel*>(BelegGrid->model());
    // Without a current cell column() is -1; the first column, BE_NUMMER, is taken then.
    const int spalte = std::max(BelegGrid->currentIndex().column(), 0);
    const QString feld = model ? model->headerData(spalte, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
    const std::optional<QString> antwort = Eingabe(QStringLiteral("Suchen"), QStringLiteral("Suchen nach : ") + feld);
    if (!antwort)
        return;
    // An empty answer removes the filter, for F3 as well as F4, while cancelling above leaves the
    // list untouched.
    if (antwort->isEmpty()) {
        neuOeffnen({}, {});
        return;
    }
    QString gesucht = *antwort;
    // Dates are checked for both kinds of search. The row-by-row search gets the normalised form,
    // so 5 March 2024 is looked for as "05.03.2024", whereas the filter below receives the answer
    // as typed.
    if (feld == QLatin1String("BE_DATUM")) {
        const QDate d = deutschesDatum(gesucht);
        if (!d.isValid()) {
            showInformation(QStringLiteral("ungültiges Datum"));
            return;
        }
        gesucht = d.toString(QStringLiteral("dd.MM.yyyy"));
    }
    if (!filtern) {
        AbbruchFortschritt fortschritt;
        DatabaseSearch(q, feld, gesucht, &fortschritt);
        zeigeAktuelle(BelegGrid, q);
        return;
    }
    // Either fehler is filled and shown, leaving the present list open, or condition and values go
    // to neuOeffnen.
    const BelegSpaltenFilter f = belegSpaltenFilter(feld, *antwort);
    if (!f.fehler.isEmpty()) {
        showInformation(f.fehler);
        return;
    }
    neuOeffnen(f.bedingung, f.werte);
}

// Returns 1 when accepted and 2 otherwise. nummer is always overwritten, with 0 after a cancel, so
// the caller's earlier value does not survive.
int SucheBeleg(TDMSUCHEN& suchen, qint64& nummer, const QString& richtung, const QString& art)
{
    TFrm_Belegsuche w(suchen, richtung, art, QApplication::activeWindow());
    const int result = w.exec() == QDialog::Accepted ? 1 : 2;
    nummer = result == 1 ? w.Nummer : 0;
    return result;
}

// ---- document info ----------------------------------------------------------

namespace {

// Pairs of field name and label for the boxes of the info window. Each field stands in just one of
// these tables; since the name also becomes the object name of its line edit, a second entry would
// make wert() ambiguous.
const Spalte kKopf[] = {
    {"BE_NUMMER", "Nummer :"}, {"BE_USER", "User"}, {"BE_ERFUSER", "Erfasser"}, {"BE_ERFDAT", "Erfasst am :"},
    {"BE_AENDAT", "Änderung am :"}};
const Spalte kWerte[] = {
    {"BE_NETTO0", " 0 %"}, {"BE_NETTO1", "Steuerwerte 1"}, {"BE_STSATZ1", "Satz 1"}, {"BE_NETTO2", "Steuerwerte 2"},
    {"BE_STSATZ2", "Satz 2"}, {"BE_NETTO3", "Steuerwerte 3"}, {"BE_STSATZ3", "Satz 3"},
    {"BE_NETTO4", "Steuerwerte 4"}, {"BE_STSATZ4", "Satz 4"}, {"BE_NETTO", "Nettowert"}, {"BE_BRUTTO", "Bruttowert"},
    {"BE_WARENWERT", "Warenwert"}, {"BE_ZAHLBETRAG", "Zahlungen"}, {"BE_OP", "OP-Betrag"},
    {"BE_PFANDWERT", "Pfandwert"}, {"BE_PFANDSTEUER", "Pfandsteuer"}, {"BE_NETTOWARENWERT", "Nettowarenwert"},
    {"BE_NKWERT", "Nebenkosten"}, {"BE_EKWERT", "EK-Wert"}, {"BE_SKBETRAG", "Skontobetrag"},
    {"BE_WAEHRBEZ", "Währung"}};
const Spalte kInfo[] = {
    {"BE_ADRESSNR", "Adress-Nr"}, {"BE_DATUM", "Datum"}, {"BE_LIEFDAT", "Lieferdatum"}, {"BE_NAME1", "Name"},
    {"BE_NAME2", ""}, {"BE_PLZ", "PLZ"}, {"BE_ORT", "Ort"}, {"BE_STRASSE", "Strasse"}, {"BE_URAUFTRAG", "Auftrag"},
    {"BE_URBELEG", "Urbeleg"}, {"BE_URDATUM", "Urdatum"}, {"BE_ERLEDIGT", "erledigt"}, {"BE_GDI", "FIBU"},
    {"BE_STORNO", "Storniert"}, {"BE_EDIOK", "EDI"}};
const Spalte kBemerkungen[] = {{"BE_BEM1", ""}, {"BE_BEM2", ""}, {"BE_BEM3", ""}, {"BE_BEM4", ""}};
const Spalte kLieferung[] = {
    {"BE_L_NAME1", "Name"}, {"BE_L_NAME2", ""}, {"BE_L_PLZ", "PLZ"}, {"BE_L_ORT", "Ort"}, {"BE_L_STRASSE", "Strasse"}};
const Spalte kSonst[] = {
    {"BE_PROVISION", "Provision"}, {"BE_RABATT", "Rabatt"}, {"BE_VERGUETUNG", "Rückvergütung"},
    {"BE_ENTSORGUNG", "Entsorgung"}};

// Builds one titled box from a table, whose length N is deduced from the array. The texts are
// copied once, so the box does not follow later cursor moves in kopf.
template<size_t N>
QGroupBox* gruppe(QWidget* parent, const QString& titel, const Spalte (&felder)[N], kh::db::DataSet& kopf)
{
    auto* box = new QGroupBox(titel, parent);
    auto* form = new QFormLayout(box);
    for (const auto& [feld, label] : felder) {
        auto* ed = new QLineEdit(box);
        ed->setObjectName(QString::fromLatin1(feld));
        ed->setReadOnly(true);
        // A column missing from the dataset leaves its line empty instead of failing, so the same
        // tables serve header datasets with differing columns.
        if (kh::db::Field* f = kopf.FindField(QString::fromLatin1(feld)))
            ed->setText(kh::db::displayString(f->value(), f->displayFormat()));
        // Labels contain umlauts and are therefore read as UTF-8; the field names are plain ASCII.
        form->addRow(QString::fromUtf8(label), ed);
    }
    return box;
}

} // namespace

TFrm_Beleginfo::TFrm_Beleginfo(kh::db::DataSet& kopf, kh::db::DataSet& positionen, QWidget* parent)
    : QDialog(parent)
    , m_kopf(kopf)
{
    setObjectName(QStringLiteral("Frm_Beleginfo"));
    setWindowTitle(belegInfoCaption(kopf.FieldByName(QStringLiteral("BE_KENNZEICHEN")).asString(),
                                    kopf.FieldByName(QStringLiteral("BE_BELEGART")).asString()));
    // The head box spans all three columns. Values and information each take rows 1 to 3, beside
    // the three smaller boxes stacked in column 2.
    auto* raster = new QGridLayout;
    raster->addWidget(gruppe(this, QString(), kKopf, kopf), 0, 0, 1, 3);
    raster->addWidget(gruppe(this, QStringLiteral("Belegwerte"), kWerte, kopf), 1, 0, 3, 1);
    raster->addWidget(gruppe(this, QStringLiteral("Beleginformationen"), kInfo, kopf), 1, 1, 3, 1);
    raster->addWidget(gruppe(this, QStringLiteral("Bemerkungen"), kBemerkungen, kopf), 1, 2);
    raster->addWidget(gruppe(this, QStringLiteral("Lieferanschrift"), kLieferung, kopf), 2, 2);
    raster->addWidget(gruppe(this, QString(), kSonst, kopf), 3, 2);
    // The grid works on the caller's dataset, which must therefore outlive the window.
    PosGrid = suchGrid(this, positionen,
                       {{"BP_POSNR", "Nr"}, {"BP_HAUPTARTIKEL", "Artikel"}, {"BP_BEZEICHNUNG", "Bezeichnung"},
                        {"BP_PREISART", "PA"}, {"BP_KART_ANZAHL", "Kolli"}, {"BP_ST_KG", "St-Kg"},
                        {"BP_MENGE", "Menge"}, {"BP_KST", "ME"}, {"BP_MASSE", "Masse"},
                        {"BP_EINZELPREIS", "Einzelpreis"}, {"BP_NETTO", "Netto"}, {"BP_SS", "SS"},
                        {"BP_STSATZ", "Satz"}, {"BP_RABATT", "Rab%"}, {"BP_VERGUETUNG", "RV%"},
                        {"BP_ENTSORGUNG", "Ents%"}},
                       true, "PosGrid");
    auto* zurueck = new QPushButton(QStringLiteral("<-zurück"), this);
    connect(zurueck, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(raster);
    layout->addWidget(PosGrid, 1);
    layout->addWidget(zurueck, 0, Qt::AlignRight);
    resize(850, 525);
}

QString TFrm_Beleginfo::wert(const QString& feld) const
{
    // Finds the line edit by the object name given in gruppe(). An unknown field and an empty one
    // both give an empty string.
    const auto* ed = findChild<QLineEdit*>(feld);
    return ed ? ed->text() : QString();
}

void BelegInfoZeigen(kh::db::Connection& conn, const QString& richtung, const QString& art, qint64 nummer)
{
    // Number 0 means no document, as SucheBeleg reports after a cancel, and ends without a
    // message.
    if (nummer == 0)
        return;
    kh::db::Query kopf(conn, QStringLiteral("SELECT * FROM BELEG WHERE BE_KENNZEICHEN=:TYP AND BE_BELEGART=:ART "
                                            "AND BE_NUMMER=:NUMMER"));
    kh::db::Query pos(conn, QStringLiteral("SELECT * FROM BELEGPOS WHERE BP_KENNZEICHEN=:TYP AND BP_BELEGART=:ART "
                                           "AND BP_BELEGNUMMER=:NUMMER ORDER BY BP_POSNR"));
    // Both statements use the same three parameter names, so one loop serves header and positions.
    // Formatting comes before the window is built, because gruppe() reads the display format only
    // at that moment.
    for (kh::db::Query* q : {&kopf, &pos}) {
        q->setParam(QStringLiteral("TYP"), richtung);
        q->setParam(QStringLiteral("ART"), art);
        q->setParam(QStringLiteral("NUMMER"), nummer);
        q->Open();
        SetFieldFormat(*q, false);
    }
    if (kopf.IsEmpty()) {
        showInformation(QStringLiteral("kein Beleg vorhanden"));
        return;
    }
    // Declared after the two queries and so destroyed before them, which keeps the grid's dataset
    // alive throughout.
    TFrm_Beleginfo w(kopf, pos, QApplication::activeWindow());
    w.exec();
}

void ZeigeBelegInfo(kh::db::DataSet& kopf, kh::db::DataSet& positionen)
{
    // The order matters: the number is read only from an open dataset with a row. Unlike
    // BelegInfoZeigen, number 0 brings the message here. Both datasets stay open and remain with
    // the caller.
    if (!kopf.Active() || kopf.IsEmpty() || kopf.FieldByName(QStringLiteral("BE_NUMMER")).asInteger() == 0) {
        showInformation(QStringLiteral("kein Beleg vorhanden"));
        return;
    }
    TFrm_Beleginfo w(kopf, positionen, QApplication::activeWindow());
    w.exec();
}

} // namespace kh
