/*
 * Converts the price kind of an article line in a modal window and writes the result back to the
 * line's dataset. On the first show or activation the line's values are copied into free working
 * fields, so nothing reaches the dataset before "Übernehmen". A new St/kg runs the conversion from
 * the dataset's values, and m_gerechnetFuer keeps the text it was run for. "Übernehmen" relies on
 * that mark: it converts first when the text in the field has no conversion yet, then sets five
 * columns together and closes the window.
 */
#include "documents/ui/Tfrm_MEKalk.h"

#include "documents/ui/EntryDialogFields.h"
#include "documents/ui/EntryDialogs.h"

#include "core/app/Prompts.h"
#include "core/db/DataSet.h"
#include "core/ui/DataBinder.h"
#include "core/ui/UiServices.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kh {

using kh::db::DataSet;
using kh::db::DataSetState;

Tfrm_MEKalk::Tfrm_MEKalk(DataSet& zeilen, QWidget* parent)
    : TFrm_Standard(parent)
    , m_zeilen(zeilen)
{
    setObjectName(QStringLiteral("frm_MEKalk"));
    setWindowTitle(QStringLiteral("Mengenkalkulator"));
    DesignHeight = 420;
    DesignWidth = 520;
    m_binder = new DataBinder(zeilen, this);
    // The line's values are shown only; the change goes through "Übernehmen".
    m_binder->setAutoEdit(false);

    auto* v = new QVBoxLayout(Client);
    auto* titel = new QLabel(QStringLiteral("Preisart ändern"), Client);
    QFont f = titel->font();
    f.setBold(true);
    titel->setFont(f);
    v->addWidget(titel);

    auto* oben = new QHBoxLayout;
    v->addLayout(oben);
    auto* zeile = new QFormLayout;
    oben->addLayout(zeile);
    boundEdit(*m_binder, zeile, QStringLiteral("Text"), QStringLiteral("BP_BEZEICHNUNG"), true);
    boundEdit(*m_binder, zeile, QStringLiteral("Kolli"), QStringLiteral("BP_KART_ANZAHL"), true);
    boundEdit(*m_binder, zeile, QStringLiteral("St/kg"), QStringLiteral("BP_ST_KG"), true);
    boundEdit(*m_binder, zeile, QStringLiteral("Menge"), QStringLiteral("BP_MENGE"), true);
    boundEdit(*m_binder, zeile, QStringLiteral("Gewicht/Kolli"), QStringLiteral("BP_GEWICHT"), true);
    boundEdit(*m_binder, zeile, QStringLiteral("EK-Preis"), QStringLiteral("BP_EKPREIS"), true);
    boundEdit(*m_binder, zeile, QStringLiteral("Preis"), QStringLiteral("BP_EINZELPREIS"), true);
    CB_Preisart = new QComboBox(Client);
    CB_Preisart->setObjectName(QStringLiteral("CB_Preisart"));
    // The order is the stored code, because aktivieren uses BP_PREISART as the index: 0 Kolli, 1
    // kg, 2 Stück, 3 m².
    CB_Preisart->addItems({QStringLiteral("Kolli"), QStringLiteral("kg"), QStringLiteral("Stück"), QStringLiteral("m²")});
    CB_Preisart->setEnabled(false);
    zeile->addRow(QStringLiteral("Preisart"), CB_Preisart);

    GB_Preisartenwechsel = new QGroupBox(QStringLiteral("Preisartenwechsel"), Client);
    oben->addWidget(GB_Preisartenwechsel);
    auto* gv = new QVBoxLayout(GB_Preisartenwechsel);
    LB_Ziel = new QListWidget(GB_Preisartenwechsel);
    LB_Ziel->setObjectName(QStringLiteral("LB_Ziel"));
    gv->addWidget(LB_Ziel);
    auto* wechsel = new QFormLayout;
    gv->addLayout(wechsel);
    // Makes one right-aligned working edit that is bound to no column. A read-only one also loses
    // the focus policy, so Tab passes over it.
    auto arbeitsfeld = [&](const char* name, QLabel* label, bool nurLesen) {
        auto* e = new QLineEdit(GB_Preisartenwechsel);
        e->setObjectName(QLatin1String(name));
        e->setAlignment(Qt::AlignRight);
        if (nurLesen) {
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
        }
        wechsel->addRow(label, e);
        return e;
    };
    ED_StKg = arbeitsfeld("ED_StKg", new QLabel(QStringLiteral("St/kg"), GB_Preisartenwechsel), false);
    ED_Menge = arbeitsfeld("ED_Menge", new QLabel(QStringLiteral("Menge"), GB_Preisartenwechsel), true);
    // Has no text yet; aktivieren sets it to suit the line's price kind.
    LA_Preis = new QLabel(GB_Preisartenwechsel);
    LA_Preis->setObjectName(QStringLiteral("LA_Preis"));
    ED_Preis = arbeitsfeld("ED_Preis", LA_Preis, false);
    ED_EKPreis = arbeitsfeld("ED_EKPreis", new QLabel(QStringLiteral("EK-Preis"), GB_Preisartenwechsel), false);
    // editingFinished comes on Enter and again when the field is left. Without the comparison the
    // second signal would convert again and overwrite prices the clerk has typed in the meantime.
    connect(ED_StKg, &QLineEdit::editingFinished, this, [this] {
        // Checked once per typed value; a refused value keeps the focus.
        if (!m_gerechnetFuer || *m_gerechnetFuer != ED_StKg->text())
            if (!StKgExit())
                ED_StKg->setFocus();
    });

    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch();
    BB_Uebernehmen = new QPushButton(QStringLiteral("Übernehmen"), Client);
    BB_Uebernehmen->setObjectName(QStringLiteral("BB_Uebernehmen"));
    BB_Abbruch = new QPushButton(QStringLiteral("Abbruch"), Client);
    BB_Abbruch->setObjectName(QStringLiteral("BB_Abbruch"));
    for (QPushButton* b : {BB_Uebernehmen, BB_Abbruch}) {
        // Otherwise Enter in an edit would press a button of the dialog and could store the line
        // unasked.
        b->setAutoDefault(false);
        knoepfe->addWidget(b);
    }
    v->addLayout(knoepfe);
    connect(BB_Uebernehmen, &QPushButton::clicked, this,
            [this] { runTagged(QStringLiteral("MEK-(1) "), [this] { UebernehmenClick(); }); });
    connect(BB_Abbruch, &QPushButton::clicked, this, [this] { reject(); });
}

// Show and activation both lead to aktivieren; whichever comes first fills the fields, the other
// finds the flag set.
void Tfrm_MEKalk::FormShow()
{
    TFrm_Standard::FormShow();
    aktivieren();
}

void Tfrm_MEKalk::FormActivate()
{
    TFrm_Standard::FormActivate();
    aktivieren();
}

void Tfrm_MEKalk::aktivieren()
{
    // Once: the window becomes active again after each message it shows.
    if (m_aktiviert)
        return;
    m_aktiviert = true;
    // Price kind and quantity are kept as they were at opening. StKgExit later replaces the
    // quantity, while the price kind stays the starting point of the conversion.
    m_preisart = int(m_zeilen.FieldByName(QStringLiteral("BP_PREISART")).asInteger());
    m_menge = m_zeilen.FieldByName(QStringLiteral("BP_MENGE")).asFloat();
    // A code outside 0 to 3 selects nothing, so the box stays empty.
    CB_Preisart->setCurrentIndex(m_preisart >= 0 && m_preisart < CB_Preisart->count() ? m_preisart : -1);
    ED_StKg->setText(zahlText(m_zeilen.FieldByName(QStringLiteral("BP_ST_KG")).asFloat()));
    ED_Menge->setText(zahlText(m_menge));
    ED_Preis->setText(betragText(m_zeilen.FieldByName(QStringLiteral("BP_EINZELPREIS")).asCurrency()));
    ED_EKPreis->setText(betragText(m_zeilen.FieldByName(QStringLiteral("BP_EKPREIS")).asCurrency()));
    // The fields now show unconverted values. The empty mark makes "Übernehmen" convert them even
    // if St/kg is never touched.
    m_gerechnetFuer.reset();
    const PreisartZiele ziele = preisartZiele(m_preisart);
    LB_Ziel->clear();
    LB_Ziel->addItems(ziele.ziele);
    // The first target is preselected, so "Übernehmen" works without a choice in the list.
    LB_Ziel->setCurrentRow(0);
    LA_Preis->setText(ziele.preisCaption);
    LB_Ziel->setFocus();
}

// Computes from the dataset and not from the working fields, so trying St/kg 10 and then 5 does
// not convert twice. The chosen target is no input here; it matters only for the price kind that
// UebernehmenClick stores. On failure the working values and the mark stay as they were.
bool Tfrm_MEKalk::StKgExit()
{
    const std::optional<double> stKg = getippteZahl(ED_StKg->text());
    if (!stKg) {
        showError(QStringLiteral("St/kg ist keine Zahl !"));
        return false;
    }
    const std::optional<PreisartWechsel> w = rechnePreisartWechsel(
        m_preisart, *stKg, m_zeilen.FieldByName(QStringLiteral("BP_KART_ANZAHL")).asFloat(),
        m_zeilen.FieldByName(QStringLiteral("BP_EINZELPREIS")).asCurrency(),
        m_zeilen.FieldByName(QStringLiteral("BP_EKPREIS")).asCurrency());
    if (!w) {
        // A colli price has no price per unit without units per colli.
        showError(QStringLiteral("St/kg darf nicht 0 sein !"));
        return false;
    }
    // Kept as a number because UebernehmenClick stores this one; the text in ED_Menge is for
    // display.
    m_menge = w->menge;
    ED_Menge->setText(zahlText(w->menge));
    ED_Preis->setText(betragText(w->einzelpreis));
    ED_EKPreis->setText(betragText(w->ekPreis));
    // Set after everything has succeeded, so a refused text is checked again at the next attempt.
    m_gerechnetFuer = ED_StKg->text();
    return true;
}

// Checks all input before the line is touched: first St/kg, then both prices. A refusal leaves the
// window open with the focus on the field concerned.
void Tfrm_MEKalk::UebernehmenClick()
{
    // The button is pressed without leaving St/kg when the clerk never
    // touched it: its value still converts the line.
    if (!m_gerechnetFuer || *m_gerechnetFuer != ED_StKg->text())
        if (!StKgExit()) {
            ED_StKg->setFocus();
            return;
        }
    // The prices are read from the fields, not from the conversion, since the clerk may have typed
    // over them.
    const std::optional<Currency> preis = Currency::parseGerman(ED_Preis->text());
    const std::optional<Currency> ekPreis = Currency::parseGerman(ED_EKPreis->text());
    if (!preis || !ekPreis) {
        showError(QStringLiteral("Preis ungültig"));
        (preis ? ED_EKPreis : ED_Preis)->setFocus();
        return;
    }
    // Can be dereferenced without a test: at this point m_gerechnetFuer equals the text, and
    // StKgExit sets it only for a text that is a number.
    const double stKg = *getippteZahl(ED_StKg->text());
    // Both states are noted before Edit changes them. A browsing line is opened and posted here, a
    // line already in edit is posted, an inserted one is left open.
    const bool eingefuegt = m_zeilen.State() == DataSetState::Insert;
    const bool selbstGeoeffnet = m_zeilen.State() == DataSetState::Browse;
    if (selbstGeoeffnet)
        m_zeilen.Edit();
    try {
        m_zeilen.FieldByName(QStringLiteral("BP_EINZELPREIS")).setAsCurrency(*preis);
        m_zeilen.FieldByName(QStringLiteral("BP_ST_KG")).setValue(stKg);
        m_zeilen.FieldByName(QStringLiteral("BP_MENGE")).setValue(m_menge);
        // currentRow is -1 when nothing is selected; max turns that into the first target.
        m_zeilen.FieldByName(QStringLiteral("BP_PREISART"))
            .setValue(neuePreisart(m_preisart, std::max(0, LB_Ziel->currentRow())));
        m_zeilen.FieldByName(QStringLiteral("BP_EKPREIS")).setAsCurrency(*ekPreis);
        // An inserted line is posted by the grid that inserted it.
        if (!eingefuegt)
            m_zeilen.Post();
    } catch (...) {
        // A refused post leaves the line as stored; the window keeps the new values.
        if (selbstGeoeffnet && m_zeilen.isEditing())
            m_zeilen.Cancel();
        // Passed on to the caller; done is not reached, so the window stays open.
        throw;
    }
    done(EntryDialogOk);
}

// QDialog calls this on Escape too, so that way out returns the same result as "Abbruch".
void Tfrm_MEKalk::reject()
{
    done(EntryDialogCancel);
}

int MEKalkulator(DataSet& zeilen)
{
    // The order matters: a closed dataset is turned away before a field is asked for. The kind is
    // compared trimmed and in capitals, so "a " counts as an article line; for other kinds no
    // window opens and the result is 0.
    if (!zeilen.Active() || zeilen.FieldByName(QStringLiteral("BP_POSART")).asString().trimmed().toUpper() != u"A")
        return 0;
    Tfrm_MEKalk fenster(zeilen, applicationMainWindow());
    return fenster.exec();
}

} // namespace kh
