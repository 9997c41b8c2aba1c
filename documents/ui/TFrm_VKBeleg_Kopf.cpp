// The header of "Warenausgangsbeleg": number, customer and address, dates,
// delivery address, route and employee, the order and remarks pages, and the
// header data page with delivery address, additional data, document values,
// currency and header percentages. The rules behind the controls live in
// SalesHeaderRules; here they are tied to focus, keys and buttons.
#include "documents/ui/TFrm_VKBeleg.h"

#include "documents/HeaderEdits.h"
#include "documents/SalesHeaderRules.h"
#include "documents/TDMBelegVK.h"
#include "documents/ui/EntryDialogs.h"
#include "documents/ui/HeaderControls.h"

#include "core/app/ErrorTags.h"
#include "core/base/GlobalUserFiles.h"
#include "core/base/IniFile.h"
#include "core/db/Connection.h"
#include "core/db/Table.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DataBinder.h"
#include "core/ui/LookupCombo.h"
#include "core/ui/UiServices.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kh {

using kh::db::DataSet;
using kh::db::DataSetState;

namespace {

// Section and key are shared by kopfAktivieren, which reads the page, and kopfSeiteSpeichern,
// which writes it.
const QString IniSektion = QStringLiteral("VKBELEG");
const QString IniSeite = QStringLiteral("PC_Belegkopf");

// The address fields the options lock or leave out of the tab order.
constexpr const char* AdressFelder[] = {"BE_NAME1", "BE_NAME2", "BE_LKZ", "BE_ORT", "BE_STRASSE", "BE_PLZ"};
// The percentages that RabatteClick remembers again after its dialog.
constexpr const char* ProzentFelder[] = {"BE_RABATT", "BE_ENTSORGUNG", "BE_VERGUETUNG", "BE_PROVISION"};

// Header fields whose change the module checks and passes on (into the lines, or clearing the address copy).
bool mitFeldregel(const QString& feld)
{
    // kopfEreignis asks this twice: on entering, to remember the old value, and on leaving, to run
    // kopfFeldVerlassen. A field added here therefore gets both halves.
    return feld == u"BE_DATUM" || feld == u"BE_LIEFDAT" || feld == u"BE_NUMMER_LIEFERANT" || feld == u"BE_LIEFADR";
}

// Runs fn under the given error tag. A db::Abort is caught inside, so a deliberately broken-off
// action ends silently, while other exceptions travel on to runTagged with the tag.
template<class F>
void kopfSchritt(const QString& tag, F&& fn)
{
    runTagged(tag, [&] {
        try {
            fn();
        } catch (const kh::db::Abort&) {
        }
    });
}

// Caption and control side by side in a grid: caption in column 2*spalte.
void zeile(QGridLayout* g, int reihe, int spalte, QWidget* parent, const char* text, QWidget* control)
{
    // With spalte 1 the caption lands in grid column 2 and the control in column 3. The texts are
    // UTF-8, since captions such as "Straße" contain umlauts or ß.
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setBuddy(control);
    g->addWidget(label, reihe, spalte * 2);
    g->addWidget(control, reihe, spalte * 2 + 1);
}

QString seitenDatei(const QString& verzeichnis)
{
    return QDir(verzeichnis).filePath(QString::fromLatin1(FormSizeFileName));
}

} // namespace

// Creates the combo and enters it in Felder under its field name but doesn't tie it to data.
// kopfAuswahlFuellen does that later, once the lists are read.
QComboBox* TFrm_VKBeleg::auswahl(const QString& name, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QStringLiteral("DB_") + name);
    Felder.insert(name, c);
    return c;
}

// Lays the header out in three columns: number above customer on the left, document data in the
// middle and the tab pages on the right, the last two spanning both rows. The controls are empty
// frames at this point; kopfAuswahlFuellen fills the combos and kopfAktivieren applies the
// options.
QWidget* TFrm_VKBeleg::bauenKopf()
{
    auto* kopf = new QWidget(Client);
    kopf->setObjectName(QStringLiteral("PanelKopf"));
    auto* l = new QGridLayout(kopf);
    l->setContentsMargins(0, 0, 0, 0);

    // Number entry.
    auto* nummer = new QWidget(kopf);
    auto* nl = new QHBoxLayout(nummer);
    nl->setContentsMargins(0, 0, 0, 0);
    Ed_Nummer = new QLineEdit(nummer);
    Ed_Nummer->setObjectName(QStringLiteral("Ed_Nummer"));
    Ed_Nummer->setToolTip(QStringLiteral("Belegnummer eingeben"));
    Ed_Nummer->setPlaceholderText(QStringLiteral("Beleg-Nr."));
    // The star lets the field be empty, so the number can be deleted while typing; anything but
    // digits is rejected.
    Ed_Nummer->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Ed_Nummer));
    // The window itself watches keys and focus of this field, as it does for Ed_Kunde below.
    Ed_Nummer->installEventFilter(this);
    Bt_Belegnummer = new QPushButton(QStringLiteral("Bele&g-Nr[F4]"), nummer);
    Bt_Belegnummer->setAutoDefault(false);
    // The look-up buttons are F4 and their shortcut; Enter passes them by.
    Bt_Belegnummer->setFocusPolicy(Qt::NoFocus);
    connect(Bt_Belegnummer, &QPushButton::clicked, this, [this] { BelegSuchen(); });
    auto* nrLabel = new QLabel(QStringLiteral("Beleg-Nr."), nummer);
    nrLabel->setBuddy(Ed_Nummer);
    nl->addWidget(nrLabel);
    nl->addWidget(Ed_Nummer, 1);
    nl->addWidget(Bt_Belegnummer);
    l->addWidget(nummer, 0, 0);

    // Customer and address.
    GB_Kunde = new QGroupBox(kopf);
    GB_Kunde->setObjectName(QStringLiteral("GB_Kunde"));
    auto* gk = new QGridLayout(GB_Kunde);
    Ed_Kunde = new QLineEdit(GB_Kunde);
    Ed_Kunde->setObjectName(QStringLiteral("Ed_Kunde"));
    Ed_Kunde->setPlaceholderText(QStringLiteral("Kunden-Nr."));
    Ed_Kunde->installEventFilter(this);
    Bt_Kundennummer = new QPushButton(QStringLiteral("&Kunden-Nr.[F4]"), GB_Kunde);
    Bt_Kundennummer->setAutoDefault(false);
    Bt_Kundennummer->setFocusPolicy(Qt::NoFocus);
    connect(Bt_Kundennummer, &QPushButton::clicked, this, [this] { KundeSuchen(); });
    gk->addWidget(Bt_Kundennummer, 0, 0);
    gk->addWidget(Ed_Kunde, 0, 1);
    int r = 1;
    // The header fields carry their names as caption, inside while empty and as hint.
    for (auto [name, text] : {std::pair{"BE_NAME1", "Name 1"}, {"BE_NAME2", "Name 2"}, {"BE_STRASSE", "Straße"},
                              {"BE_LKZ", "LKZ"}, {"BE_PLZ", "PLZ"}, {"BE_ORT", "Ort"}}) {
        QWidget* w = feld(QLatin1String(name), GB_Kunde);
        // The cast is unchecked, so the fields of this list must be ones for which feld() creates
        // a QLineEdit.
        static_cast<QLineEdit*>(w)->setPlaceholderText(QString::fromUtf8(text));
        w->setToolTip(QString::fromUtf8(text));
        zeile(gk, r++, 0, GB_Kunde, text, w);
    }
    l->addWidget(GB_Kunde, 1, 0);

    // Dates, delivery address, internal number, route and employee.
    GB_Beleg = new QGroupBox(kopf);
    GB_Beleg->setObjectName(QStringLiteral("GB_Beleg"));
    auto* gb = new QGridLayout(GB_Beleg);
    r = 0;
    for (auto [name, text] : {std::pair{"BE_DATUM", "Belegdatum"}, {"BE_LIEFDAT", "Lieferdatum"}}) {
        QWidget* w = feld(QLatin1String(name), GB_Beleg);
        w->setToolTip(QString::fromUtf8(text));
        zeile(gb, r++, 0, GB_Beleg, text, w);
    }
    auto* liefadr = static_cast<QLineEdit*>(feld(QStringLiteral("BE_LIEFADR"), GB_Beleg));
    liefadr->setPlaceholderText(QStringLiteral("L.-Anschrift"));
    liefadr->setToolTip(QStringLiteral("L.-Anschrift"));
    Bt_Lieferadresse = new QPushButton(QStringLiteral("L.-Anschrift[F4]"), GB_Beleg);
    Bt_Lieferadresse->setObjectName(QStringLiteral("Bt_Lieferadresse"));
    Bt_Lieferadresse->setAutoDefault(false);
    Bt_Lieferadresse->setFocusPolicy(Qt::NoFocus);
    connect(Bt_Lieferadresse, &QPushButton::clicked, this, [this] { LieferadresseSuchen(); });
    // The look-up button takes the caption's place in column 0, which is why this field doesn't go
    // through zeile(). r moves on with the second call, so both share the row.
    gb->addWidget(Bt_Lieferadresse, r, 0);
    gb->addWidget(liefadr, r++, 1);
    zeile(gb, r++, 0, GB_Beleg, "Int.-Nr.", feld(QStringLiteral("BE_NUMMER_LIEFERANT"), GB_Beleg));
    zeile(gb, r++, 0, GB_Beleg, "Button", feld(QStringLiteral("BE_BUTTON"), GB_Beleg));
    zeile(gb, r++, 0, GB_Beleg, "Tour", auswahl(QStringLiteral("BE_TOUR"), GB_Beleg));
    zeile(gb, r++, 0, GB_Beleg, "Mitarbeiter", auswahl(QStringLiteral("BE_MITARBEITER"), GB_Beleg));
    l->addWidget(GB_Beleg, 0, 1, 2, 1);

    // Order page (the trade order's row) and remarks page.
    PC_Belegkopf = new QTabWidget(kopf);
    PC_Belegkopf->setObjectName(QStringLiteral("PC_Belegkopf"));
    // The AU_ fields belong to the order table and need a binder of their own; m_kopfBinder serves
    // the document header.
    m_auftragBinder = new DataBinder(m_dm.Tb_Auftrag, this);
    P_Auftrag = new QWidget;
    P_Auftrag->setObjectName(QStringLiteral("P_Auftrag"));
    auto* ga = new QGridLayout(P_Auftrag);
    r = 0;
    for (auto [name, text] : {std::pair{"AU_SPEDITEUR", "Spediteur"}, {"AU_KFZ", "Fahrzeug"}}) {
        auto* c = new QComboBox(P_Auftrag);
        c->setObjectName(QStringLiteral("DB_") + QLatin1String(name));
        // Free text is allowed because forwarder and vehicle are stored as text, so a name missing
        // from the list can still be typed. Binding follows in kopfAuswahlFuellen, unlike the line
        // edits below, which are bound right here.
        c->setEditable(true);
        Felder.insert(QLatin1String(name), c);
        zeile(ga, r++, 0, P_Auftrag, text, c);
    }
    for (auto [name, text] : {std::pair{"AU_LADEORT", "Ladeort"}, {"AU_LADEZEIT", "Ladezeit"}, {"AU_ANKUNFT", "Ankunft"}}) {
        auto* e = new QLineEdit(P_Auftrag);
        e->setObjectName(QStringLiteral("DB_") + QLatin1String(name));
        m_auftragBinder->bind(e, QLatin1String(name));
        Felder.insert(QLatin1String(name), e);
        zeile(ga, r++, 0, P_Auftrag, text, e);
    }
    PC_Belegkopf->addTab(P_Auftrag, QStringLiteral("Auftrag"));
    auto* bem = new QWidget;
    auto* gm = new QGridLayout(bem);
    r = 0;
    for (auto [name, text] : {std::pair{"BE_BEM1", "Bem. 1"}, {"BE_BEM2", "Bem. 2"}, {"BE_BEM3", "Bem. 3"}, {"BE_BEM4", "Bem. 4"}})
        zeile(gm, r++, 0, bem, text, feld(QLatin1String(name), bem));
    // r stays the same here and moves on with the next call, so the two fields stand side by side
    // in one row. The external number and order number below do the same.
    zeile(gm, r, 0, bem, "Lagerort", auswahl(QStringLiteral("BE_LAGERORT"), bem));
    zeile(gm, r++, 1, bem, "Auftrag", feld(QStringLiteral("BE_AUFTRAG"), bem));
    // Neither bound nor entered in Felder. kopfAnzeigen fills it and kopfEreignis passes its text
    // to vkExNummerVerlassen when it is left, which is why kopfEreignis compares with this pointer
    // separately.
    DE_EXNUMMER = new QLineEdit(bem);
    DE_EXNUMMER->setObjectName(QStringLiteral("DE_EXNUMMER"));
    DE_EXNUMMER->setMaxLength(15);
    zeile(gm, r, 0, bem, "Ext. Nummer", DE_EXNUMMER);
    zeile(gm, r++, 1, bem, "Bestell-Nr.", feld(QStringLiteral("BE_BENUMMER"), bem));
    zeile(gm, r++, 1, bem, "Bestelldatum", feld(QStringLiteral("BE_BEDAT"), bem));
    PC_Belegkopf->addTab(bem, QStringLiteral("Bemerkungen"));
    l->addWidget(PC_Belegkopf, 0, 2, 2, 1);
    l->setColumnStretch(2, 1);

    // The note button: an appointment for the customer with the document number.
    if (m_umgebung.termin) {
        // Removes what was connected from the button to this window before, so one click doesn't
        // trigger both the earlier action and the appointment. Without the service the earlier
        // connection stays.
        disconnect(SB_Notiz, nullptr, this, nullptr);
        connect(SB_Notiz, &QToolButton::clicked, this, [this] {
            DataSet& be = m_dm.TB_BelegVK;
            // A table that is empty but being edited counts as having a document, because the
            // first record may just be in the making. Without a document, customer and number are
            // passed as 0.
            const bool da = be.Active() && !(be.IsEmpty() && !be.isEditing());
            m_umgebung.termin(da ? be.FieldByName(QStringLiteral("BE_ADRESSNR")).asInteger() : 0,
                              da ? be.FieldByName(QStringLiteral("BE_NUMMER")).asInteger() : 0);
        });
    }
    return kopf;
}

// Builds the page with its three tabs and the currency and percentage boxes beneath. m_kopfBinder
// must exist, since the second set of remarks is bound to it directly.
QWidget* TFrm_VKBeleg::bauenKopfdaten()
{
    auto* seite = new QWidget(PC_Pos);
    seite->setObjectName(QStringLiteral("TS_Kopfdaten"));
    auto* v = new QVBoxLayout(seite);
    PC_Kopfdaten = new QTabWidget(seite);
    PC_Kopfdaten->setObjectName(QStringLiteral("PC_Kopfdaten"));

    auto* liefer = new QWidget;
    auto* gl = new QGridLayout(liefer);
    int r = 0;
    for (auto [name, text] : {std::pair{"BE_L_NAME1", "Name 1"}, {"BE_L_NAME2", "Name 2"}, {"BE_L_STRASSE", "Straße"},
                              {"BE_L_LKZ", "LKZ"}, {"BE_L_PLZ", "PLZ"}, {"BE_L_ORT", "Ort"}, {"BE_L_FRACHT", "Frachtsatz"}})
        zeile(gl, r++, 0, liefer, text, feld(QLatin1String(name), liefer));
    r = 0;
    // The remarks once more beside the delivery address (the header page has them too).
    for (auto [name, text] : {std::pair{"BE_BEM1", "Bem. 1"}, {"BE_BEM2", "Bem. 2"}, {"BE_BEM3", "Bem. 3"}, {"BE_BEM4", "Bem. 4"}}) {
        // A second editor on the same column, kept out of Felder. Looking up BE_BEM1 therefore
        // doesn't lead here, and kopfEreignis passes these editors by.
        auto* e = new QLineEdit(liefer);
        m_kopfBinder->bind(e, QLatin1String(name));
        zeile(gl, r++, 1, liefer, text, e);
    }
    PC_Kopfdaten->addTab(liefer, QStringLiteral("Lieferanschrift/Bemerkungen"));

    auto* zusatz = new QWidget;
    auto* gz = new QGridLayout(zusatz);
    zeile(gz, 0, 0, zusatz, "Steuer-Nr.", feld(QStringLiteral("BE_STEUERNUMMER"), zusatz));
    zeile(gz, 1, 0, zusatz, "USt-Id-Nr.", feld(QStringLiteral("BE_USTNUMMER"), zusatz));
    zeile(gz, 2, 0, zusatz, "Fällig am", feld(QStringLiteral("BE_FALLDAT"), zusatz));
    zeile(gz, 3, 0, zusatz, "Zahl.-Bed.", auswahl(QStringLiteral("BE_ZB"), zusatz));
    zeile(gz, 4, 0, zusatz, "Zahlart", auswahl(QStringLiteral("BE_ZAHLART"), zusatz));
    zeile(gz, 5, 0, zusatz, "Versandart", auswahl(QStringLiteral("BE_VERSANDART"), zusatz));
    zeile(gz, 0, 1, zusatz, "ILN", feld(QStringLiteral("BE_ILN"), zusatz));
    zeile(gz, 1, 1, zusatz, "ILN Lief.-Anschr.", feld(QStringLiteral("BE_L_ILN"), zusatz));
    zeile(gz, 2, 1, zusatz, "Kennz. 1", feld(QStringLiteral("BE_KZ1"), zusatz));
    zeile(gz, 3, 1, zusatz, "Kennz. 2", feld(QStringLiteral("BE_KZ2"), zusatz));
    PC_Kopfdaten->addTab(zusatz, QStringLiteral("Zusatz"));

    auto* werte = new QWidget;
    auto* gw = new QGridLayout(werte);
    const std::pair<const char*, const char*> summen[] = {
        {"BE_WARENWERT", "Warenwert"},   {"BE_NETTOWARENWERT", "Netto-Warenwert"}, {"BE_PFANDWERT", "Pfandwert"},
        {"BE_PFANDSTEUER", "Pfand-MwSt"}, {"BE_NETTO", "Netto"},                   {"BE_STGESAMT", "MwSt"},
        {"BE_BRUTTO", "Brutto"},          {"BE_OP", "Offen"},                      {"BE_ZAHLBETRAG", "Zahlungen"},
        {"BE_SKBETRAG", "Skonto"}};
    r = 0;
    for (const auto& [name, text] : summen)
        zeile(gw, r++, 0, werte, text, feld(QLatin1String(name), werte, true));
    // VAT slots: net, rate, tax.
    auto* mwst = new QWidget(werte);
    auto* gs = new QGridLayout(mwst);
    gs->setContentsMargins(0, 0, 0, 0);
    gs->addWidget(feld(QStringLiteral("BE_NETTO0"), mwst, true), 0, 0);
    // Row i holds the three values of slot i: for 2 these are BE_NETTO2, BE_STSATZ2 and
    // BE_STEUER2. BE_NETTO0 stands alone in row 0, without rate and tax.
    for (int i = 1; i <= 4; ++i) {
        gs->addWidget(feld(QStringLiteral("BE_NETTO%1").arg(i), mwst, true), i, 0);
        gs->addWidget(feld(QStringLiteral("BE_STSATZ%1").arg(i), mwst, true), i, 1);
        gs->addWidget(feld(QStringLiteral("BE_STEUER%1").arg(i), mwst, true), i, 2);
    }
    gw->addWidget(new QLabel(QStringLiteral("Netto / Satz / MwSt"), werte), 0, 2);
    // The right-hand side is fitted to the ten sums on the left: caption in row 0, VAT slots in
    // rows 1 to 5, gross profit in rows 6 to 9. Another sum would call for new spans here.
    gw->addWidget(mwst, 1, 2, 5, 1);
    P_Rohgewinn = new QGroupBox(QStringLiteral("Rohgewinn"), werte);
    P_Rohgewinn->setObjectName(QStringLiteral("P_Rohgewinn"));
    auto* gr = new QGridLayout(P_Rohgewinn);
    zeile(gr, 0, 0, P_Rohgewinn, "EK-Wert", feld(QStringLiteral("BE_EKWERT"), P_Rohgewinn, true));
    zeile(gr, 1, 0, P_Rohgewinn, "Rohgewinn", feld(QStringLiteral("BE_ERLOES"), P_Rohgewinn, true));
    zeile(gr, 2, 0, P_Rohgewinn, "in %", feld(QStringLiteral("BE_ERLPROZ"), P_Rohgewinn, true));
    gw->addWidget(P_Rohgewinn, 6, 2, 4, 1);
    PC_Kopfdaten->addTab(werte, QStringLiteral("Belegwerte"));
    v->addWidget(PC_Kopfdaten, 1);

    auto* unten = new QHBoxLayout;
    GB_Waehrung = new QGroupBox(QStringLiteral("Währung"), seite);
    GB_Waehrung->setObjectName(QStringLiteral("GB_Waehrung"));
    auto* gwa = new QGridLayout(GB_Waehrung);
    zeile(gwa, 0, 0, GB_Waehrung, "Währung", auswahl(QStringLiteral("BE_WAEHRKZ"), GB_Waehrung));
    zeile(gwa, 1, 0, GB_Waehrung, "Faktor", feld(QStringLiteral("BE_WAEHRFAKT"), GB_Waehrung));
    SB_KURS = new QPushButton(QStringLiteral("Kurs"), GB_Waehrung);
    SB_KURS->setObjectName(QStringLiteral("SB_KURS"));
    SB_KURS->setAutoDefault(false);
    connect(SB_KURS, &QPushButton::clicked, this, [this] { KursClick(); });
    gwa->addWidget(SB_KURS, 1, 2);
    unten->addWidget(GB_Waehrung);
    GB_Prozente = new QGroupBox(QStringLiteral("Rabatt/Ents/RV/Prov"), seite);
    GB_Prozente->setObjectName(QStringLiteral("GB_Prozente"));
    auto* gp = new QGridLayout(GB_Prozente);
    zeile(gp, 0, 0, GB_Prozente, "Rabatt", feld(QStringLiteral("BE_RABATT"), GB_Prozente));
    zeile(gp, 0, 1, GB_Prozente, "Entsorgung", feld(QStringLiteral("BE_ENTSORGUNG"), GB_Prozente));
    zeile(gp, 1, 0, GB_Prozente, "Rückvergütung", feld(QStringLiteral("BE_VERGUETUNG"), GB_Prozente));
    zeile(gp, 1, 1, GB_Prozente, "Provision", feld(QStringLiteral("BE_PROVISION"), GB_Prozente));
    unten->addWidget(GB_Prozente);
    v->addLayout(unten);
    return seite;
}

// Fills the combos that bauenKopf and bauenKopfdaten created and ties them to their binder, so
// both must have run. It belongs to the set-up of the window: a second run would connect
// WaehrungGewaehlt again, and one choice would trigger it twice.
void TFrm_VKBeleg::kopfAuswahlFuellen()
{
    kh::db::Connection& db = m_dm.DB();
    const auto fuellen = [this](const char* name, DataBinder& binder, const QList<LookupItem>& items) {
        // A name without a combo in Felder is skipped without a message.
        if (auto* c = qobject_cast<QComboBox*>(Felder.value(QLatin1String(name))))
            fillLookupCombo(c, binder, QLatin1String(name), items);
    };
    fuellen("BE_TOUR", *m_kopfBinder, codeListItems(db, QStringLiteral("TO"), false));
    fuellen("BE_MITARBEITER", *m_kopfBinder, codeListItems(db, QStringLiteral("MA"), true));
    fuellen("BE_ZB", *m_kopfBinder, codeListItems(db, QStringLiteral("ZB"), true));
    fuellen("BE_ZAHLART", *m_kopfBinder, codeListItems(db, QStringLiteral("ZA"), true));
    fuellen("BE_VERSANDART", *m_kopfBinder, codeListItems(db, QStringLiteral("VA"), true));
    fuellen("BE_LAGERORT", *m_kopfBinder, codeListItems(db, QStringLiteral("LO"), false));
    fuellen("BE_WAEHRKZ", *m_kopfBinder,
            lookupItems(db, QStringLiteral("SELECT WA_NR, WA_KUEZEL FROM WAEHRUNG ORDER BY WA_NR"), true));
    // Forwarder and vehicle are kept by their text; the lists come with automatic orders.
    const bool auftraege = vkKopfAnzeige(ctx()).auftragsSeite;
    for (auto [name, art] : {std::pair{"AU_SPEDITEUR", "SP"}, {"AU_KFZ", "KFZ"}}) {
        // The same column is selected as key and as text, so the text itself is what gets stored.
        // Without automatic orders the list stays empty, but the combo is still tied to the binder
        // and can be typed into.
        const QList<LookupItem> items = auftraege
            ? lookupItems(db, QStringLiteral("SELECT KH_A1, KH_A1 FROM KHBASIS WHERE KH_ART = ? ORDER BY KH_IND1"), false,
                          {QLatin1String(art)})
            : QList<LookupItem>{};
        fuellen(name, *m_auftragBinder, items);
    }
    // A new choice of currency is asked for once the binder has written it.
    if (auto* waehrung = qobject_cast<QComboBox*>(Felder.value(QStringLiteral("BE_WAEHRKZ"))))
        connect(waehrung, &QComboBox::activated, this, [this] { WaehrungGewaehlt(); });
}

// Applies the options to the finished header: locks, tab order, visible groups and the page shown
// first. Locks go through the binder and not through setEnabled, which kopfAnzeigen uses on the
// groups when editing starts or ends.
void TFrm_VKBeleg::kopfAktivieren()
{
    const VKKopfAnzeige a = vkKopfAnzeige(ctx());
    // The binder keeps these locks whatever the fields allow.
    for (const char* name : AdressFelder)
        if (QWidget* e = Felder.value(QLatin1String(name))) {
            m_kopfBinder->setLocked(e, !a.adresseFrei);
            // ClickFocus takes the field out of the Tab order but leaves it reachable with the
            // mouse, so skipping the address and locking it are independent of each other.
            e->setFocusPolicy(a.adresseAnspringen ? Qt::StrongFocus : Qt::ClickFocus);
        }
    P_Rohgewinn->setVisible(a.kritischeDaten);
    P_Preise->setVisible(a.kritischeDaten);
    m_kopfBinder->setLocked(Felder.value(QStringLiteral("BE_TOUR")), !a.tour);
    DBG_Preise->setVisible(a.preise);
    m_kopfBinder->setLocked(Felder.value(QStringLiteral("BE_MITARBEITER")), !a.mitarbeiterFrei);
    BB_Zahlung->setVisible(a.zahlung);
    // The order page takes precedence, and then the remembered page isn't read at all.
    if (a.auftragsSeite) {
        PC_Belegkopf->setCurrentWidget(P_Auftrag);
    } else if (!m_umgebung.benutzerVerzeichnis.isEmpty()) {
        const IniFile ini(seitenDatei(m_umgebung.benutzerVerzeichnis));
        const int seite = ini.readInteger(IniSektion, IniSeite, PC_Belegkopf->currentIndex());
        // The stored number may not fit the pages: with the two pages of bauenKopf, 0 and 1 are
        // taken while -1 or 2 leaves the current page.
        if (seite >= 0 && seite < PC_Belegkopf->count())
            PC_Belegkopf->setCurrentIndex(seite);
    }
}

// Stores the current page for kopfAktivieren. Nothing happens without a user directory or before
// the tabs exist.
void TFrm_VKBeleg::kopfSeiteSpeichern()
{
    if (m_umgebung.benutzerVerzeichnis.isEmpty() || !PC_Belegkopf)
        return;
    IniFile ini(seitenDatei(m_umgebung.benutzerVerzeichnis));
    ini.writeInteger(IniSektion, IniSeite, PC_Belegkopf->currentIndex());
    ini.save();
}

// Brings the controls in line with the state of the document: what may be edited, the external
// number and the values that later comparisons start from.
void TFrm_VKBeleg::kopfAnzeigen(bool bearbeiten)
{
    DataSet& be = m_dm.TB_BelegVK;
    for (QWidget* w : std::initializer_list<QWidget*>{GB_Kunde, GB_Beleg, GB_Waehrung, GB_Prozente, Bt_Lieferadresse})
        w->setEnabled(bearbeiten);
    // The order page needs more than edit mode: vkAuftragAktiv must also agree for the current
    // header.
    P_Auftrag->setEnabled(bearbeiten && vkAuftragAktiv(be));
    const bool da = be.Active() && !(be.IsEmpty() && !be.isEditing());
    // While the user is in the field its text is left alone; it isn't bound, so setting it now
    // would wipe out what has been typed but not yet taken over.
    if (!DE_EXNUMMER->hasFocus())
        DE_EXNUMMER->setText(da ? be.FieldByName(QStringLiteral("BE_EXNUMMER")).asString().trimmed() : QString());
    DE_EXNUMMER->setReadOnly(!bearbeiten);
    // What leaving the currency, the factor or a percentage compares with.
    if (da && be.State() == DataSetState::Browse) {
        for (const char* name : {"BE_WAEHRKZ", "BE_WAEHRFAKT", "BE_RABATT", "BE_ENTSORGUNG", "BE_VERGUETUNG", "BE_PROVISION"})
            m_kopfVorher.insert(QLatin1String(name), be.FieldByName(QLatin1String(name)).asString());
    }
}

// Event filter part for the header fields. Entering remembers the old value, leaving runs the rule
// that belongs to the field, and F4 in the delivery address opens its search. It returns true for
// that F4 alone, so Qt goes on handling all other events as usual.
bool TFrm_VKBeleg::kopfEreignis(QObject* watched, QEvent* event)
{
    const QEvent::Type art = event->type();
    if (art != QEvent::KeyPress && art != QEvent::FocusIn && art != QEvent::FocusOut)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // Felder.key() gives an empty name for a widget that isn't registered, which sorts out foreign
    // widgets.
    if (!w || (w != DE_EXNUMMER && Felder.key(w).isEmpty()))
        return false;
    const QString feld = w == DE_EXNUMMER ? QStringLiteral("BE_EXNUMMER") : Felder.key(w);
    DataSet& be = m_dm.TB_BelegVK;
    if (art == QEvent::KeyPress) {
        if (feld == u"BE_LIEFADR" && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4) {
            LieferadresseSuchen();
            return true;
        }
        return false;
    }
    // A running step may open a dialog or move the focus itself. The focus events this causes are
    // not treated as entering or leaving, or the rule would start again inside itself.
    if (m_imKopfSchritt)
        return false;
    // The cast holds because key presses have been dealt with above and just the two focus events
    // get here.
    const Qt::FocusReason grund = static_cast<QFocusEvent*>(event)->reason();
    // Another window coming to the front is no leaving, its going away no
    // entering: the values remembered on entering stay.
    if (grund == Qt::ActiveWindowFocusReason)
        return false;
    auto* combo = qobject_cast<QComboBox*>(w);
    // Opening a choice's list is no leaving.
    if (combo && (grund == Qt::PopupFocusReason || combo->view()->isVisible()))
        return false;
    if (art == QEvent::FocusIn) {
        SetEnterColor(w);
        if (feld == u"BE_WAEHRKZ" || feld == u"BE_WAEHRFAKT" || kopfProzentChange(feld).has_value()
            || mitFeldregel(feld)) {
            // Remembered as text, the form in which the leaving steps compare.
            if (be.Active() && !(be.IsEmpty() && !be.isEditing()))
                m_kopfVorher.insert(feld, be.FieldByName(feld).asString());
        } else if (feld == u"BE_ZB") {
            // Together with the flag set on leaving, this lets the payment terms rule run once per
            // entry, even if a second FocusOut arrives without a new FocusIn.
            m_zbVerlassen = false;
        } else if (w == DE_EXNUMMER) {
            kopfSchritt(QString(), [&] { vkExNummerBetreten(be); });
        }
        return false;
    }
    SetExitColor(w);
    // Focus lost because the window is hidden or closing does not start a rule; the colour has
    // been reset already.
    if (!isVisible())
        return false;
    // Stays set for the whole step and is cleared behind the branches, so a new branch must not
    // return early.
    m_imKopfSchritt = true;
    if (kopfProzentChange(feld).has_value()) {
        ProzentVerlassen(feld);
    } else if (mitFeldregel(feld)) {
        kopfFeldVerlassen(feld);
    } else if (feld == u"BE_ZB" && !m_zbVerlassen) {
        m_zbVerlassen = true;
        ZahlungsbedingungVerlassen();
    } else if (w == DE_EXNUMMER) {
        kopfSchritt(QString(), [&] { vkExNummerVerlassen(be, DE_EXNUMMER->text()); });
    } else if (feld.startsWith(u"AU_") && m_dm.Tb_Auftrag.Active() && m_dm.Tb_Auftrag.isEditing()) {
        kopfSchritt(QString(), [this] { m_dm.Tb_Auftrag.Post(); });
    }
    m_imKopfSchritt = false;
    return false;
}

// Checks a changed field and passes the change on. Nothing happens if the header isn't being
// edited or the text equals the remembered one, so tabbing through a date doesn't touch the lines.
void TFrm_VKBeleg::kopfFeldVerlassen(const QString& feld)
{
    DataSet& be = m_dm.TB_BelegVK;
    if (!be.Active() || !be.isEditing() || be.FieldByName(feld).asString() == m_kopfVorher.value(feld).toString())
        return;
    kopfSchritt(QString(), [&] {
        try {
            m_dm.ValidateHeaderField(feld, be.FieldByName(feld).value());
        } catch (const TaggedError&) {
            // The focus goes back to the rejected field before the error travels on to be
            // reported. HeaderFieldChanged is skipped in that case, so a refused value isn't
            // passed on.
            if (QWidget* w = Felder.value(feld))
                w->setFocus();
            throw;
        }
        m_dm.HeaderFieldChanged(feld);
    });
    if (be.Active() && !(be.IsEmpty() && !be.isEditing()))
        m_kopfVorher.insert(feld, be.FieldByName(feld).asString());
}

// Reached by the button and by F4 in the field. The user picks in the search service, and
// vkLieferadresseUebernehmen then copies the choice into the document.
void TFrm_VKBeleg::LieferadresseSuchen()
{
    if (!m_umgebung.lieferAdresseSuchen) {
        nochNichtVorhanden(QStringLiteral("Die Lieferadressensuche"));
        return;
    }
    kopfSchritt(QString(), [this] {
        DataSet& be = m_dm.TB_BelegVK;
        if (!be.Active() || (be.IsEmpty() && !be.isEditing()))
            return;
        // The copy tags its own errors.
        if (!withTag(QStringLiteral("VK-(12) "), [this] { return m_umgebung.lieferAdresseSuchen(m_dm.Tb_KdLiefadr); }))
            return;
        vkLieferadresseUebernehmen(m_dm);
        // The adopted address becomes the remembered value. Otherwise kopfFeldVerlassen would find
        // a difference on leaving the field and apply the rule to it again.
        m_kopfVorher.insert(QStringLiteral("BE_LIEFADR"), be.FieldByName(QStringLiteral("BE_LIEFADR")).asString());
    });
}

void TFrm_VKBeleg::WaehrungGewaehlt()
{
    // Fetched before the step because the binder has already written the new currency to the
    // header; the remembered value is the one place here that still holds the old one.
    const QVariant vorher = m_kopfVorher.value(QStringLiteral("BE_WAEHRKZ"));
    // The step may ask the user something, which takes the focus from the combo. The flag keeps
    // kopfEreignis from acting on that.
    m_imKopfSchritt = true;
    kopfSchritt(QStringLiteral("VK-(50) "), [&] { vkWaehrungWechseln(m_dm, vorher); });
    m_imKopfSchritt = false;
    DataSet& be = m_dm.TB_BelegVK;
    // Reads the header again and not the combo, so whatever the step left there, new or old
    // currency, is the basis for the next choice.
    if (be.Active() && !(be.IsEmpty() && !be.isEditing()))
        m_kopfVorher.insert(QStringLiteral("BE_WAEHRKZ"), be.FieldByName(QStringLiteral("BE_WAEHRKZ")).asString());
}

void TFrm_VKBeleg::KursClick()
{
    kopfSchritt(QString(), [this] {
        // The factor is compared with the one remembered on entering the field or from browse
        // state. On false the old value stays remembered, so a later click still compares with it.
        if (vkKursAnwenden(m_dm, m_kopfVorher.value(QStringLiteral("BE_WAEHRFAKT")).toString()))
            m_kopfVorher.insert(QStringLiteral("BE_WAEHRFAKT"),
                                m_dm.TB_BelegVK.FieldByName(QStringLiteral("BE_WAEHRFAKT")).asString());
    });
}

// The rule gets the old text and decides itself what a change means. Afterwards the header's
// present value is remembered, so leaving the field again unchanged finds no difference.
void TFrm_VKBeleg::ProzentVerlassen(const QString& feld)
{
    kopfSchritt(QString(), [&] { vkProzentVerlassen(m_dm, feld, m_kopfVorher.value(feld).toString()); });
    DataSet& be = m_dm.TB_BelegVK;
    if (be.Active() && !(be.IsEmpty() && !be.isEditing()))
        m_kopfVorher.insert(feld, be.FieldByName(feld).asString());
}

// Called by kopfEreignis once per visit to BE_ZB. No old value is passed, so vkZahlungsbedingung
// works from the data module alone.
void TFrm_VKBeleg::ZahlungsbedingungVerlassen()
{
    kopfSchritt(QString(), [this] { vkZahlungsbedingung(m_dm); });
}

void TFrm_VKBeleg::RabatteClick()
{
    // The window's own dialog goes first; SetRabatte steps in when none is supplied, so
    // vkRabatteDialog gets a callable function in both cases.
    std::function<int(DataSet&)> dialog = m_umgebung.rabatte;
    if (!dialog)
        dialog = [](DataSet& kopf) { return SetRabatte(kopf); };
    kopfSchritt(QString(), [&] { vkRabatteDialog(m_dm, dialog); });
    DataSet& be = m_dm.TB_BelegVK;
    // The dialog can change several percentages at once, so all four are remembered again.
    // Otherwise leaving one of the fields later would take the dialog's change for a new entry.
    if (be.Active() && !(be.IsEmpty() && !be.isEditing()))
        for (const char* name : ProzentFelder)
            m_kopfVorher.insert(QLatin1String(name), be.FieldByName(QLatin1String(name)).asString());
}

} // namespace kh
