// The header of "Wareneingangsbeleg": document and supplier fields, currency
// and order, the header tabs and the document information pages.
#include "documents/ui/TFrm_EKBeleg.h"

#include "documents/TDMBelegEK.h"

#include "core/app/Prompts.h"
#include "core/ui/DBGrid.h"
#include "core/db/Connection.h"
#include "core/ui/DataBinder.h"
#include "core/ui/LookupCombo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kh {

// Builds the header panel on a grid whose counter r goes from 0 to 1 once the date row is placed.
// The supplier group fills rows 1 to 3 of column 0, the currency group sits at row 1, the number
// fields at r + 1 = 2 and the tabs at r + 2 = 3, so a new row above them needs r raised, not each
// position edited. Buttons are wired to the window's commands here, while the digit fields report
// through the event filter and FormKeyPress. The combos stay without items until lookupsFuellen
// runs.
QWidget* TFrm_EKBeleg::bauenKopf()
{
    auto* kopf = new QWidget(Client);
    auto* g = new QGridLayout(kopf);
    g->setContentsMargins(0, 0, 0, 0);
    int r = 0;
    g->addWidget(beschriftet(kopf, QStringLiteral("Belegdatum"), feld(QStringLiteral("BE_DATUM"), kopf)), r, 0);
    g->addWidget(beschriftet(kopf, QStringLiteral("B.-Nr. des Lief."), feld(QStringLiteral("BE_NUMMER_LIEFERANT"), kopf)), r, 1);
    g->addWidget(beschriftet(kopf, QStringLiteral("Lieferdatum"), feld(QStringLiteral("BE_LIEFDAT"), kopf)), r, 2);

    GB_Lieferant = new QGroupBox(kopf);
    auto* gl = new QGridLayout(GB_Lieferant);
    BB_LiefNr = new QPushButton(QStringLiteral("Lief.-Nr.(F4)"), GB_Lieferant);
    // In a dialog an auto-default button answers Enter. Enter serves here to leave a field and go
    // on, so it must not press the supplier search instead.
    BB_LiefNr->setAutoDefault(false);
    ED_Lieferant = new QLineEdit(GB_Lieferant);
    ED_Lieferant->setObjectName(QStringLiteral("ED_Lieferant"));
    // The pattern accepts digits and also an empty field, so code reading the text must cope with
    // no number at all. Text set by the program is not checked by a validator.
    ED_Lieferant->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), ED_Lieferant));
    // Without the filter, leaving this field by mouse or Tab would not be tied to the supplier
    // look-up; Enter and F4 arrive through FormKeyPress.
    ED_Lieferant->installEventFilter(this);
    gl->addWidget(BB_LiefNr, 0, 0);
    gl->addWidget(ED_Lieferant, 0, 1);
    const std::pair<const char*, const char*> adresse[] = {
        {"BE_NAME1", "Lief.-Name 1"}, {"BE_NAME2", "Lief.-Name 2"}, {"BE_STRASSE", "Straße"},
        {"BE_LKZ", "LKZ / PLZ"},      {"BE_PLZ", ""},               {"BE_ORT", "Ort"}};
    // The supplier's name and street need room beside the wide currency
    // and totals groups, which otherwise squeeze them to a few letters.
    const int adressBreite = GB_Lieferant->fontMetrics().averageCharWidth() * 26;
    // Row 0 already holds the search button and the number field, so the address lines start at 1.
    int ar = 1;
    for (const auto& [name, text] : adresse) {
        // Captions go through UTF-8 because of letters such as the one in "Straße"; the column
        // names below are plain ASCII, for which Latin-1 is enough.
        gl->addWidget(new QLabel(QString::fromUtf8(text), GB_Lieferant), ar, 0);
        QWidget* f = feld(QLatin1String(name), GB_Lieferant);
        f->setMinimumWidth(adressBreite);
        gl->addWidget(f, ar++, 1);
    }
    connect(BB_LiefNr, &QPushButton::clicked, this, [this] { LieferantSuchen(); });
    g->addWidget(GB_Lieferant, ++r, 0, 3, 1);

    GB_Waehrung = new QGroupBox(kopf);
    auto* gw = new QGridLayout(GB_Waehrung);
    // The currency is chosen from the currency table (items filled on activation).
    QWidget* waehrung = auswahl(QStringLiteral("BE_WAEHRKZ"), GB_Waehrung);
    gw->addWidget(beschriftet(GB_Waehrung, QStringLiteral("Währung"), waehrung), 0, 0);
    gw->addWidget(beschriftet(GB_Waehrung, QStringLiteral("Faktor"), feld(QStringLiteral("BE_WAEHRFAKT"), GB_Waehrung)), 0, 1);
    BB_Kurs = new QPushButton(QStringLiteral("Kurs"), GB_Waehrung);
    BB_Kurs->setAutoDefault(false);
    gw->addWidget(BB_Kurs, 0, 2);
    gw->addWidget(beschriftet(GB_Waehrung, QStringLiteral("Mitarbeiter"), auswahl(QStringLiteral("BE_MITARBEITER"), GB_Waehrung)), 1, 0);
    gw->addWidget(beschriftet(GB_Waehrung, QStringLiteral("Auftrag"), feld(QStringLiteral("BE_AUFTRAG"), GB_Waehrung, true)), 1, 1);
    BB_AuftragInfo = new QPushButton(QStringLiteral("..."), GB_Waehrung);
    BB_AuftragInfo->setAutoDefault(false);
    gw->addWidget(BB_AuftragInfo, 1, 2);
    gw->addWidget(feld(QStringLiteral("BE_BUTTON"), GB_Waehrung), 2, 0);
    // The cast is not checked at run time: it relies on feld() making a check box for this column.
    // If the kind of control changes, this line has to change with it.
    auto* lager = static_cast<QCheckBox*>(feld(QStringLiteral("BE_LAGER"), GB_Waehrung));
    lager->setText(QStringLiteral("Lagerwirksam"));
    gw->addWidget(lager, 2, 1);
    connect(BB_Kurs, &QPushButton::clicked, this, [this] { KursClick(); });
    connect(BB_AuftragInfo, &QPushButton::clicked, this, [this] { AuftragInfoClick(); });
    g->addWidget(GB_Waehrung, r, 1);

    auto* nummern = new QWidget(kopf);
    auto* gn = new QHBoxLayout(nummern);
    gn->setContentsMargins(0, 0, 0, 0);
    BB_BelegNr = new QPushButton(QStringLiteral("Beleg-Nr.(F4)"), nummern);
    BB_BelegNr->setAutoDefault(false);
    // The free field is not bound to the header. A number typed here takes effect through
    // NummerVerlassen, while the read-only BE_NUMMER beside it shows the number of the header the
    // window stands on.
    ED_Nummer = new QLineEdit(nummern);
    ED_Nummer->setObjectName(QStringLiteral("ED_Nummer"));
    ED_Nummer->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), ED_Nummer));
    ED_Nummer->installEventFilter(this);
    BB_ProgIndex = new QPushButton(QStringLiteral("Prog.Index"), nummern);
    BB_ProgIndex->setAutoDefault(false);
    gn->addWidget(BB_BelegNr);
    gn->addWidget(ED_Nummer);
    gn->addWidget(feld(QStringLiteral("BE_NUMMER"), nummern, true));
    gn->addWidget(BB_ProgIndex);
    connect(BB_BelegNr, &QPushButton::clicked, this, [this] { BelegSuchen(); });
    connect(BB_ProgIndex, &QPushButton::clicked, this, [this] { ProgIndexClick(); });
    g->addWidget(nummern, r + 1, 1);

    PC_Kopf = new QTabWidget(kopf);
    // Tab pages are created without a parent; addTab hands them to the tab widget, which then owns
    // them.
    auto* wert = new QWidget;
    auto* gwt = new QGridLayout(wert);
    const std::pair<const char*, const char*> werte[] = {
        {"BE_NETTO0", "Netto 0"}, {"BE_NETTO1", "Netto 1"}, {"BE_NETTO2", "Netto 2"}, {"BE_NETTO3", "Netto 3"},
        {"BE_NETTO4", "Netto 4"}, {"BE_STSATZ1", "Satz 1"}, {"BE_STSATZ2", "Satz 2"}, {"BE_STSATZ3", "Satz 3"},
        {"BE_STSATZ4", "Satz 4"}, {"BE_NETTO", "Netto"},    {"BE_BRUTTO", "Brutto"}, {"BE_WAEHRBEZ", "Währung"}};
    int i = 0;
    for (const auto& [name, text] : werte) {
        // Four label and field pairs share a row, so the grid has eight columns. BE_NETTO4 is
        // entry 4 and gets row 1, columns 0 and 1; BE_WAEHRBEZ is entry 11 and gets row 2, columns
        // 6 and 7.
        gwt->addWidget(new QLabel(QString::fromUtf8(text), wert), i / 4, (i % 4) * 2);
        gwt->addWidget(feld(QLatin1String(name), wert, true), i / 4, (i % 4) * 2 + 1);
        ++i;
    }
    PC_Kopf->addTab(wert, QStringLiteral("Wert"));
    auto* erzeuger = new QWidget;
    auto* ge = new QGridLayout(erzeuger);
    // These five columns appear again in lookupsFuellen with the code list of each. A combo added
    // here but not there would stay empty and unbound.
    const std::pair<const char*, const char*> erz[] = {{"BE_LAGERORT", "Lagerort"}, {"BE_ERNTEFIRMA", "Erntefirma"},
                                                       {"BE_EWL", "EWL"},           {"BE_ABFAHRER", "Abfahrer"},
                                                       {"BE_SCHLAGNR", "Schlag-Nr."}};
    i = 0;
    for (const auto& [name, text] : erz) {
        ge->addWidget(new QLabel(QString::fromUtf8(text), erzeuger), i, 0);
        ge->addWidget(auswahl(QLatin1String(name), erzeuger), i++, 1);
    }
    PC_Kopf->addTab(erzeuger, QStringLiteral("Erzeuger"));
    auto* bem = new QWidget;
    auto* gb = new QVBoxLayout(bem);
    for (const char* name : {"BE_BEM1", "BE_BEM2", "BE_BEM3", "BE_BEM4"})
        gb->addWidget(feld(QLatin1String(name), bem));
    PC_Kopf->addTab(bem, QStringLiteral("Bem"));
    g->addWidget(PC_Kopf, r + 2, 1, 1, 2);
    return kopf;
}

// Makes an empty combo and enters it in Felder under its column name. That entry is what lets
// lookupsFuellen find the combo later and what makes the event filter treat it as one of the
// window's own fields.
QWidget* TFrm_EKBeleg::auswahl(const QString& name, QWidget* parent)
{
    // Items and binding come on activation (lookupsFuellen), when the tables are open.
    auto* c = new QComboBox(parent);
    c->setObjectName(QStringLiteral("DB_") + name);
    c->installEventFilter(this);
    Felder.insert(name, c);
    return c;
}

// Gives each look-up combo its items and its binding to the header, so both the header panel and
// the document information must be built and m_kopfBinder must exist. The currency handler is
// connected here as well: a second run would connect it twice and handle one choice twice. It
// hangs on activated, which Qt sends for a user's choice and not when the program sets the index,
// so moving to another header does not recalculate the factor.
void TFrm_EKBeleg::lookupsFuellen()
{
    kh::db::Connection& db = m_dm.DB();
    // A name without a combo in Felder is passed over: the look-up yields null and so does the
    // cast.
    const auto fuellen = [this](const char* name, const QList<LookupItem>& items) {
        if (auto* c = qobject_cast<QComboBox*>(Felder.value(QLatin1String(name))))
            fillLookupCombo(c, *m_kopfBinder, QLatin1String(name), items);
    };
    fuellen("BE_WAEHRKZ",
            lookupItems(db, QStringLiteral("SELECT WA_NR, WA_KUEZEL FROM WAEHRUNG ORDER BY WA_NR"), true));
    // A chosen currency brings its factor and code along (after the binder has written it).
    if (auto* waehrung = qobject_cast<QComboBox*>(Felder.value(QStringLiteral("BE_WAEHRKZ"))))
        connect(waehrung, &QComboBox::activated, this, [this] { kopfGeaendert(QStringLiteral("BE_WAEHRKZ")); });
    // Employees and payment terms are stored by number, the producer codes by their text key.
    fuellen("BE_MITARBEITER", codeListItems(db, QStringLiteral("MA"), true));
    // This combo is on the "Zusatz" page from bauenBelegInfo, not on the header panel.
    fuellen("BE_ZB", codeListItems(db, QStringLiteral("ZB"), true));
    const std::pair<const char*, const char*> erzeuger[] = {{"BE_LAGERORT", "LO"}, {"BE_ERNTEFIRMA", "EF"},
                                                            {"BE_EWL", "EW"},      {"BE_ABFAHRER", "AB"},
                                                            {"BE_SCHLAGNR", "SL"}};
    for (const auto& [name, art] : erzeuger)
        fuellen(name, codeListItems(db, QLatin1String(art), false));
}

// Builds the page with the information tabs on top and the print and flag groups below. It binds
// through m_kopfBinder straight away, so the binder has to exist before the call.
QWidget* TFrm_EKBeleg::bauenBelegInfo()
{
    PC_Info = new QTabWidget;
    auto* werte = new QWidget;
    auto* gw = new QGridLayout(werte);
    const std::pair<const char*, const char*> belegwerte[] = {
        {"BE_WARENWERT", "Warenwert"}, {"BE_ZAHLBETRAG", "Zahlungen"}, {"BE_OP", "Offen"},
        {"BE_PFANDWERT", "Pfandwert"}, {"BE_PFANDSTEUER", "Pfand-MwSt"}, {"BE_NETTOWARENWERT", "Netto-Warenwert"},
        {"BE_NKWERT", "Nebenkosten"}, {"BE_NETTO", "Netto"}, {"BE_BRUTTO", "Brutto"}, {"BE_EKWERT", "EK-Wert"}};
    int i = 0;
    for (const auto& [name, text] : belegwerte) {
        // Two pairs share a row: BE_PFANDWERT is entry 3 and lands in row 1, label in column 2 and
        // value in column 3.
        gw->addWidget(new QLabel(QString::fromUtf8(text), werte), i / 2, (i % 2) * 2);
        // BE_NETTO and BE_BRUTTO also have a control on the "Wert" tab, and Felder can hold just
        // one control per column name. Binding these edits directly leaves that entry alone.
        auto* e = new QLineEdit(werte);
        // Without focus the edit cannot be typed in, so it serves as a display.
        e->setFocusPolicy(Qt::NoFocus);
        m_kopfBinder->bind(e, QLatin1String(name));
        gw->addWidget(e, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    auto* bezahlt = static_cast<QCheckBox*>(feld(QStringLiteral("BE_ZAHLUNG"), werte, true));
    bezahlt->setText(QStringLiteral("bezahlt"));
    // After ten values i is 10, so the check box goes to row 10 / 2 + 1 = 6 and row 5 stays free
    // as a gap.
    gw->addWidget(bezahlt, i / 2 + 1, 1);
    PC_Info->addTab(werte, QStringLiteral("Belegwerte"));

    // No member keeps this grid and it gets no data set here; its object name is the handle by
    // which other code can find it.
    auto* zahlungen = new DBGrid;
    zahlungen->setObjectName(QStringLiteral("DBG_Zahlungen"));
    PC_Info->addTab(zahlungen, QStringLiteral("Zahlungen"));

    auto* liefer = new QWidget;
    auto* gl = new QGridLayout(liefer);
    i = 0;
    for (const char* name : {"BE_L_NAME1", "BE_L_NAME2", "BE_L_STRASSE", "BE_L_LKZ", "BE_L_PLZ", "BE_L_ORT"})
        gl->addWidget(feld(QLatin1String(name), liefer), i++, 0);
    PC_Info->addTab(liefer, QStringLiteral("Lieferanschrift/Bemerkungen"));

    auto* zusatz = new QWidget;
    auto* gz = new QGridLayout(zusatz);
    const std::pair<const char*, const char*> zusatzFelder[] = {
        {"BE_ZB", "Zahl.bd."},     {"BE_ZBTAGE", "Tage"},         {"BE_ZBTAGE1", "Tage 1"}, {"BE_ZBSK1", "Skonto 1"},
        {"BE_ZBTAGE2", "Tage 2"},  {"BE_ZBSK2", "Skonto 2"},      {"BE_USTNUMMER", "USt-Nr."},
        {"BE_STEUERNUMMER", "Steuer-Nr."}, {"BE_VERSANDART", "Versandart"}, {"BE_ZAHLART", "Zahlart"},
        {"BE_FALLDAT", "Fällig"}};
    i = 0;
    for (const auto& [name, text] : zusatzFelder) {
        gz->addWidget(new QLabel(QString::fromUtf8(text), zusatz), i / 2, (i % 2) * 2);
        // The name is a plain character pointer, so its text has to be compared; == would compare
        // addresses. The event filter casts the BE_ZB control to a combo without checking, which
        // is why this one entry must come from auswahl().
        const bool zb = qstrcmp(name, "BE_ZB") == 0;
        gz->addWidget(zb ? auswahl(QStringLiteral("BE_ZB"), zusatz) : feld(QLatin1String(name), zusatz), i / 2,
                      (i % 2) * 2 + 1);
        ++i;
    }
    PC_Info->addTab(zusatz, QStringLiteral("Zusatz"));

    auto* seite = new QWidget;
    auto* v = new QVBoxLayout(seite);
    v->addWidget(PC_Info, 1);
    auto* unten = new QHBoxLayout;
    GB_Druck = new QGroupBox(seite);
    auto* gd = new QGridLayout(GB_Druck);
    // The event filter knows BE_RABATT, BE_ENTSORGUNG, BE_VERGUETUNG and BE_PROVISION by these
    // names and calls ProzentVerlassen when one of them loses the focus.
    const std::pair<const char*, const char*> druck[] = {
        {"BE_DRUCKDATUM", "Druckdatum"}, {"BE_URBELEG", "Urbeleg"},     {"BE_URDATUM", "Urdatum"},
        {"BE_RABATT", "Rabatt"},         {"BE_ENTSORGUNG", "Entsorgung"}, {"BE_VERGUETUNG", "Rückvergütung"},
        {"BE_PROVISION", "Provision"}};
    i = 0;
    for (const auto& [name, text] : druck) {
        gd->addWidget(new QLabel(QString::fromUtf8(text), GB_Druck), i, 0);
        gd->addWidget(feld(QLatin1String(name), GB_Druck), i++, 1);
    }
    unten->addWidget(GB_Druck);
    GB_Flags = new QGroupBox(seite);
    auto* gf = new QGridLayout(GB_Flags);
    const std::pair<const char*, const char*> flags[] = {{"BE_ERLEDIGT", "Erledigt-KZ"}, {"BE_STORNO", "Storno - KZ"},
                                                         {"BE_GDI", "Fibu-KZ"},        {"BE_EDIOK", "EDI-KZ"}};
    i = 0;
    for (const auto& [name, text] : flags) {
        auto* c = static_cast<QCheckBox*>(feld(QLatin1String(name), GB_Flags));
        c->setText(QString::fromUtf8(text));
        gf->addWidget(c, i++, 0);
    }
    // The row counter runs on from the four flags: the external number takes row 4 and the
    // read-only entry and change data rows 5 to 8.
    gf->addWidget(beschriftet(GB_Flags, QStringLiteral("Externe Belegkennung"), feld(QStringLiteral("BE_EXNUMMER"), GB_Flags)), i++, 0);
    for (const char* name : {"BE_ERFDAT", "BE_ERFUSER", "BE_AENDAT", "BE_USER"})
        gf->addWidget(feld(QLatin1String(name), GB_Flags, true), i++, 0);
    unten->addWidget(GB_Flags);
    v->addLayout(unten);
    return seite;
}

} // namespace kh
