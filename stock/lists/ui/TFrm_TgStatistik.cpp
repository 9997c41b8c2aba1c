/*
 * Runs the statistics of one day on six tabs, each with its own grids and data sets.
 * BB_AufbereitenClick fills only the tab in front and BB_DruckenClick prints only that tab;
 * switching tabs changes the title but loads nothing. Order matters for the day closing: the
 * article statistics must be open for both directions, then abschlussAufbereiten fills the closing
 * table, and only then can SB_AbschlussClick write it. Nearly all choices live in the widgets and
 * are read when a button is pressed. Today's date, pick lists, progress display and printing come
 * through callbacks that may be unset.
 */
#include "stock/lists/ui/TFrm_TgStatistik.h"

#include "stock/ui/StockGrids.h"

#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/ui/DBGrid.h"
#include "core/ui/UiServices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace kh {

namespace {

using Columns = std::vector<std::pair<const char*, const char*>>;

// Purchase and sales lines share these columns except for the name of the partner, which the
// caller supplies. Only the pointers are kept, so pass string literals and not temporary text.
const Columns linienSpalten(const char* name, const char* titel)
{
    return {{"BP_BELEGART", "BA"},   {"BP_BELEGNUMMER", "Beleg"},  {"BP_PARTIE", "Partie"},
            {"BP_DATUM", "Belegdatum"}, {"BP_LIEFDAT", "Lieferdatum"}, {name, titel},
            {"BP_HAUPTARTIKEL", "Artikel"}, {"BP_BEZEICHNUNG", "Bezeichnung"}, {"BP_KART_ANZAHL", "Anzahl"},
            {"BP_MENGE", "Menge"},   {"BP_EKPREIS", "EK-Preis"},   {"BP_EINZELPREIS", "VK-Preis"}};
}

// Fourteen columns, or fifteen with the delivery address, which is put right behind the name. The
// document tab asks for it, the daily summary does not.
Columns belegSpalten(bool lieferadresse)
{
    Columns c{{"BE_BELEGART", "Art"}, {"BE_NUMMER", "Nummer"}, {"BE_ADRESSNR", "Adress-Nr"}, {"BE_MITARBEITER", "MA"},
              {"BE_NAME1", "Name"}};
    if (lieferadresse)
        c.push_back({"BE_L_NAME1", "Lieferadresse"});
    for (const auto& p : Columns{{"BE_NETTOWARENWERT", "Warenwert(N)"}, {"BE_PFANDWERT", "Pfandwert"},
                                 {"BE_WARENWERT", "Warenwert"},         {"BE_NETTO", "Netto"},
                                 {"BE_BRUTTO", "Brutto"},               {"BE_WAEHRBEZ", "W"},
                                 {"BE_ZAHLBETRAG", "Zahlbetrag"},       {"BE_ZAHLART", "ZA"},
                                 {"BE_OP", "OP-Betrag"}})
        c.push_back(p);
    return c;
}

// Ten columns for the summary tab; the payments tab passes true and also gets the amount tendered
// and the user, twelve in all.
Columns kassenSpalten(bool alle)
{
    Columns c{{"ZA_ART", "A"},           {"ZA_TYP", "T"},         {"ZA_BELEG", "Beleg"},
              {"ZA_BELEGDATUM", "Belegdatum"}, {"ZA_DATUM", "Datum"}, {"ZA_ADRESSNR", "Adresse"},
              {"ZA_FALLDAT", "Fälligkeit"}, {"ZA_ZAHLBETRAG", "Zahlbetrag"}};
    if (alle)
        c.push_back({"ZA_GEGEBEN", "Gegeben"});
    c.push_back({"ZA_ZAHLNR", "Zahlart"});
    c.push_back({"ZA_HINWEIS", "Zahlhinweis"});
    if (alle)
        c.push_back({"ZA_USER", "Benutzer"});
    return c;
}

// Two columns share the heading "l.Preis" and are told apart only by position: each stands
// directly behind its quantity, ZGPREIS behind the receipts and AGPREIS behind the issues. Keep
// the pairs together when reordering.
const Columns abschlussSpalten = {
    {"PARTIE", "Partie"},         {"ARTIKELNR", "Artikel-Nr."}, {"BEZEICHNUNG", "Bezeichnung"},
    {"VORTAG", "Bestand vom.."},  {"VTBESTAND", "Vortagsbestand"}, {"ZUGANG", "Zugänge"},
    {"ZGPREIS", "l.Preis"},       {"ABGANG", "Abgänge"},        {"AGPREIS", "l.Preis"},
    {"BESTANDNEU", "B.-ändererung"}, {"BESTAND", "Akt.Bestand"}};

// The fields carry three prefixes (PA_, BP_, KD_), so a row of the commission query must bring
// batch, document line and customer data together.
const Columns kommissionSpalten = {
    {"PA_NUMMER", "Partie"},      {"PA_EKDATUM", "EK-Datum"},    {"PA_LIEFER", "Lieferant"},
    {"PA_EKKOLLI", "EK-Kolli"},   {"PA_EKPREIS", "EK-Preis"},    {"BP_ADRESSNR", "Kd-Nummer"},
    {"KD_NAME1", "Name"},         {"BP_DATUM", "Belegdatum"},    {"BP_LIEFDAT", "Lieferdatum"},
    {"BP_HAUPTARTIKEL", "Artikel-Nr"}, {"BP_BEZEICHNUNG", "Bezeichnung"}, {"BP_KART_ANZAHL", "Kolli"},
    {"BP_EINZELPREIS", "VK-Preis"}, {"BP_LWERT", "Lagerwert"},    {"BP_EKWERT", "EK-Wert"}};

// Builds a box of radio buttons whose ids are the positions in items, with the first one checked.
// The list must not be empty, because button(0) is used without a test. The button group is a
// child of the box, which is how checked() finds it later.
QGroupBox* radioGroup(QWidget* parent, const QString& title, const QStringList& items, const char* name)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        group->addButton(b, i);
        layout->addWidget(b);
    }
    group->button(0)->setChecked(true);
    return box;
}

// Returns the position of the selected button, counted from 0. The box has to come from
// radioGroup, since the group is used without a null test.
int checked(const QGroupBox* box) { return box->findChild<QButtonGroup*>()->checkedId(); }

// The first entry is selected after filling, so put the default first. Callers evaluate the index,
// not the text, which makes the order of the entries part of their meaning.
QComboBox* combo(QWidget* parent, const QStringList& items, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}

QLineEdit* edit(QWidget* parent, const char* text, const char* name)
{
    auto* e = new QLineEdit(QString::fromLatin1(text), parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Accepts blanks around the number, so " 42 " gives 42; an empty field or "4x" throws. The message
// quotes the text as typed, blanks included.
qint64 ganzzahl(const QLineEdit* e)
{
    bool ok = false;
    const qint64 v = e->text().trimmed().toLongLong(&ok);
    if (!ok)
        throw std::invalid_argument("'" + e->text().toStdString() + "' ist keine gültige Zahl");
    return v;
}

DBGrid* grid(QWidget* parent, const char* name)
{
    auto* g = new DBGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

} // namespace

// The pages must be added in the order of the page constants (Artikelstatistik, Belegstatistik and
// so on), because currentIndex() of PageControl1 is compared with them when filling and printing.
TFrm_TgStatistik::TFrm_TgStatistik(TDMTGSTAT& module, QWidget* parent)
    : TFrm_Standard(parent)
    , m_module(module)
{
    setObjectName(QStringLiteral("Frm_TgStatistik"));
    setWindowTitle(QStringLiteral("Tagesstatistik"));
    DesignWidth = 970;
    DesignHeight = 590;
    setMinimumSize(DesignWidth, DesignHeight);
    resize(DesignWidth, DesignHeight);

    auto* all = new QVBoxLayout(Client);
    auto* top = new QHBoxLayout;
    // A first value only; FormActivate replaces it with the date from Heute if that callback is
    // set.
    DE_TAGESDATUM = new QDateEdit(QDate::currentDate(), Client);
    DE_TAGESDATUM->setObjectName(QStringLiteral("DE_TAGESDATUM"));
    DE_TAGESDATUM->setCalendarPopup(true);
    DE_TAGESDATUM->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    BB_Aufbereiten = new QPushButton(QStringLiteral("Daten aufbereiten"), Client);
    BB_Drucken = new QPushButton(QStringLiteral("Drucken"), Client);
    top->addWidget(new QLabel(QStringLiteral("Tagesdatum"), Client));
    top->addWidget(DE_TAGESDATUM);
    top->addWidget(BB_Aufbereiten);
    top->addWidget(BB_Drucken);
    top->addStretch();
    all->addLayout(top);

    PageControl1 = new QTabWidget(Client);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    all->addWidget(PageControl1, 1);

    // "Artikelstatistik"
    auto* artikel = new QWidget(PageControl1);
    auto* artikelLayout = new QVBoxLayout(artikel);
    auto* artikelTop = new QHBoxLayout;
    PageControl2 = new QTabWidget(artikel);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    PageControl2->setTabPosition(QTabWidget::South);
    // Builds the page of one direction and stores its widgets in the members ending in E
    // (purchase) or V (sales). Both pages are made by this one lambda, so a new filter field
    // appears in both, but auswahl and werteSetzen have to be extended as well.
    const auto richtung = [&](bool ek) {
        auto* page = new QWidget(PageControl2);
        auto* row = new QHBoxLayout(page);
        auto* form = new QFormLayout;
        // These are references to the member pointers, so the assignments below set the members
        // themselves and not local copies.
        QLineEdit*& von = ek ? ED_VonE : Ed_VonV;
        QLineEdit*& bis = ek ? ED_BisE : Ed_BisV;
        QLineEdit*& vonAdr = ek ? CE_VonAdrE : CE_VonAdrV;
        QLineEdit*& bisAdr = ek ? CE_BisAdrE : CE_BisAdrV;
        QLineEdit*& vonBeleg = ek ? CE_VonBelegE : CE_VonBelegV;
        QLineEdit*& bisBeleg = ek ? CE_BisBelegE : CE_BisBelegV;
        // The presets span the whole usual range, so an untouched page does not narrow the result
        // up to number 99999999. The article bounds are later used as text, while address and
        // document bounds must be whole numbers.
        von = edit(page, "0", ek ? "ED_VonE" : "Ed_VonV");
        bis = edit(page, "99999999", ek ? "ED_BisE" : "Ed_BisV");
        vonAdr = edit(page, "1", ek ? "CE_VonAdrE" : "CE_VonAdrV");
        bisAdr = edit(page, "99999999", ek ? "CE_BisAdrE" : "CE_BisAdrV");
        vonBeleg = edit(page, "1", ek ? "CE_VonBelegE" : "CE_VonBelegV");
        bisBeleg = edit(page, "99999999", ek ? "CE_BisBelegE" : "CE_BisBelegV");
        // a pick list button beside each article and address edit
        const auto mitSuche = [&](QLineEdit* e, std::function<QVariant()> TFrm_TgStatistik::*suche) {
            auto* box = new QHBoxLayout;
            auto* b = new QPushButton(QStringLiteral("..."), page);
            b->setObjectName(QStringLiteral("SB_") + e->objectName());
            b->setMaximumWidth(28);
            box->addWidget(e);
            box->addWidget(b);
            // The edit and the member pointer are copied, because the locals of the enclosing
            // lambdas no longer exist when the button is clicked. The callback itself is looked up
            // at the click, so it may be assigned after the window was built.
            connect(b, &QPushButton::clicked, this, [this, e, suche] {
                runTagged(QStringLiteral("TGST-(3) "), [&] {
                    if (!(this->*suche))
                        return;
                    const QVariant v = (this->*suche)();
                    // A pick list left without a choice gives an invalid or null value, and the
                    // old text stays.
                    if (v.isValid() && !v.isNull())
                        e->setText(v.toString());
                });
            });
            return box;
        };
        // Purchases are filtered by supplier and sales by customer, so the address buttons open
        // different pick lists.
        const auto adressSuche = ek ? &TFrm_TgStatistik::SucheLiefer : &TFrm_TgStatistik::SucheKunden;
        form->addRow(QStringLiteral("von Artikel"), mitSuche(von, &TFrm_TgStatistik::SucheArtikel));
        form->addRow(QStringLiteral("bis Artikel"), mitSuche(bis, &TFrm_TgStatistik::SucheArtikel));
        form->addRow(QStringLiteral("von Adresse"), mitSuche(vonAdr, adressSuche));
        form->addRow(QStringLiteral("bis Adresse"), mitSuche(bisAdr, adressSuche));
        form->addRow(QStringLiteral("von Beleg"), vonBeleg);
        form->addRow(QStringLiteral("bis Beleg"), bisBeleg);
        row->addLayout(form);
        auto* kinds = new QVBoxLayout;
        // The position decides which member a box ends up in below: 0 delivery notes, 1 invoices,
        // 2 credit notes, 3 complaints. Change the names and the four assignments together.
        QCheckBox* boxes[4];
        const char* names[4] = {"Lieferscheine", "Rechnungen", "Gutschriften", "Reklamationen"};
        for (int i = 0; i < 4; ++i) {
            boxes[i] = new QCheckBox(QString::fromLatin1(names[i]), page);
            boxes[i]->setChecked(true);
            kinds->addWidget(boxes[i]);
        }
        kinds->addStretch();
        row->addLayout(kinds);
        row->addStretch();
        (ek ? CB_LSE : CB_LSV) = boxes[0];
        (ek ? CB_REE : CB_REV) = boxes[1];
        (ek ? CB_GUE : CB_GUV) = boxes[2];
        (ek ? CB_REKE : CB_REKV) = boxes[3];
        PageControl2->addTab(page, ek ? QStringLiteral("Einkauf") : QStringLiteral("Verkauf"));
    };
    // Purchase has to come first: the code tests currentIndex() == 0 of PageControl2 for purchase
    // and takes anything else as sales.
    richtung(true);
    richtung(false);
    PageControl2->setCurrentIndex(1);
    artikelTop->addWidget(PageControl2, 1);
    auto* common = new QVBoxLayout;
    CB_Pfand = new QCheckBox(QStringLiteral("Mit Pfandartikel"), artikel);
    // auswahl translates the index: 1 sorts by document number, 2 by address number, anything else
    // by main article.
    CB_tgSort = combo(artikel, {QStringLiteral("Hauptartikel"), QStringLiteral("Belegnummer"), QStringLiteral("Adressnummer")},
                      "CB_tgSort");
    RG_Datum = radioGroup(artikel, QString(), {QStringLiteral("Belegdatum"), QStringLiteral("Lieferdatum")}, "RG_Datum");
    common->addWidget(CB_Pfand);
    common->addWidget(CB_tgSort);
    common->addWidget(RG_Datum);
    common->addStretch();
    artikelTop->addLayout(common);
    artikelLayout->addLayout(artikelTop);
    DBG_Tages = grid(artikel, "DBG_Tages");
    artikelLayout->addWidget(DBG_Tages, 1);
    PageControl1->addTab(artikel, QStringLiteral("Artikelstatistik"));
    auto* tagEK = columnsModel(module.Qy_TagEK, this, linienSpalten("LI_NAME1", "Lieferantenname"));
    auto* tagVK = columnsModel(module.Qy_TagVK, this, linienSpalten("KD_NAME1", "Kundenname"));
    tagEK->setObjectName(QStringLiteral("TagEK"));
    tagVK->setObjectName(QStringLiteral("TagVK"));
    // Fits the sales page selected above. The connection that swaps the models is made further
    // down, so that selection did not trigger it.
    DBG_Tages->setModel(tagVK);

    // "Belegstatistik"
    auto* belege = new QWidget(PageControl1);
    auto* belegeLayout = new QVBoxLayout(belege);
    auto* belegeTop = new QHBoxLayout;
    // The index is cast directly to Belegsortierung, so the entries must stay in the order of that
    // enum.
    CB_SortBeleg = combo(belege, {QStringLiteral("Belegart"), QStringLiteral("Adressnummer"), QStringLiteral("Mitarbeiter"),
                                  QStringLiteral("Benutzer")},
                         "CB_SortBeleg");
    RG_ArtBeleg = radioGroup(belege, QStringLiteral("Anzeigemodus"), {QStringLiteral("Einkauf"), QStringLiteral("Verkauf")},
                             "RG_ArtBeleg");
    // Replaces the default of radioGroup (the first button) with sales, matching the sales model
    // the grid gets below.
    RG_ArtBeleg->findChild<QButtonGroup*>()->button(1)->setChecked(true);
    RG_Belegdatum =
        radioGroup(belege, QString(), {QStringLiteral("Belegdatum"), QStringLiteral("Liefedatum")}, "RG_Belegdatum");
    belegeTop->addWidget(CB_SortBeleg);
    belegeTop->addWidget(RG_ArtBeleg);
    belegeTop->addWidget(RG_Belegdatum);
    belegeTop->addStretch();
    belegeLayout->addLayout(belegeTop);
    DBG_Belege = grid(belege, "DBG_Belege");
    belegeLayout->addWidget(DBG_Belege, 1);
    PageControl1->addTab(belege, QStringLiteral("Belegstatistik"));
    auto* belegEK = columnsModel(module.Qy_BelegEK, this, belegSpalten(true));
    auto* belegVK = columnsModel(module.Qy_BelegVK, this, belegSpalten(true));
    belegEK->setObjectName(QStringLiteral("BelegEK"));
    belegVK->setObjectName(QStringLiteral("BelegVK"));
    DBG_Belege->setModel(belegVK);

    // "Zahlungen"
    auto* kasse = new QWidget(PageControl1);
    auto* kasseLayout = new QVBoxLayout(kasse);
    // Here too the index is cast, to Kassensortierung, so entries and enum must be changed
    // together.
    CB_SortKasse = combo(kasse, {QStringLiteral("Belegnummer"), QStringLiteral("Adressnummer"), QStringLiteral("Zahlart"),
                                 QStringLiteral("Benutzer")},
                         "CB_SortKasse");
    kasseLayout->addWidget(CB_SortKasse, 0, Qt::AlignLeft);
    DBG_Kasse = grid(kasse, "DBG_Kasse");
    DBG_Kasse->setModel(columnsModel(module.Qy_Kasse, this, kassenSpalten(true)));
    kasseLayout->addWidget(DBG_Kasse, 1);
    PageControl1->addTab(kasse, QStringLiteral("Zahlungen"));

    // "Tagesabschluss"
    auto* abschluss = new QWidget(PageControl1);
    auto* abschlussLayout = new QVBoxLayout(abschluss);
    auto* abschlussTop = new QHBoxLayout;
    SB_Abschluss = new QPushButton(QStringLiteral("Tagesabschluss starten"), abschluss);
    SB_Abschluss->setObjectName(QStringLiteral("SB_Abschluss"));
    // Stays disabled until abschlussAufbereiten has produced at least one row.
    SB_Abschluss->setEnabled(false);
    Cb_AbsSort = combo(abschluss, {QStringLiteral("Hauptartikel"), QStringLiteral("Belegnummer"), QStringLiteral("Adressnummer")},
                       "Cb_AbsSort");
    abschlussTop->addWidget(SB_Abschluss);
    abschlussTop->addWidget(new QLabel(QStringLiteral("Bereiten Sie erst die  Tagesartikelstatistik  auf!"), abschluss));
    abschlussTop->addWidget(Cb_AbsSort);
    abschlussTop->addStretch();
    abschlussLayout->addLayout(abschlussTop);
    ST_TEXT = new QLabel(abschluss);
    ST_TEXT->setObjectName(QStringLiteral("ST_TEXT"));
    ST_TEXT->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    ST_TEXT->hide();
    abschlussLayout->addWidget(ST_TEXT);
    DBG_Abschluss = grid(abschluss, "DBG_Abschluss");
    DBG_Abschluss->setModel(columnsModel(module.MD_Abschluss, this, abschlussSpalten));
    abschlussLayout->addWidget(DBG_Abschluss, 1);
    PageControl1->addTab(abschluss, QStringLiteral("Tagesabschluss"));

    // "Kommissionsabrechnung"
    auto* komm = new QWidget(PageControl1);
    auto* kommLayout = new QVBoxLayout(komm);
    auto* kommTop = new QHBoxLayout;
    RG_DatumKomm = radioGroup(komm, QString(), {QStringLiteral("Belegdatum"), QStringLiteral("Lieferdatum")}, "RG_DatumKomm");
    // The index is cast to Kommissionssortierung when the tab is filled; keep the order of the
    // entries in line with it.
    CB_SORTKomm = combo(komm, {QStringLiteral("Hauptartikel"), QStringLiteral("WGR, Partie"), QStringLiteral("WGR, Artikelnummer")},
                        "CB_SORTKomm");
    SB_EKUpdate = new QPushButton(QStringLiteral("EK-Preise aus Partie in Verkauf übernehmen"), komm);
    SB_EKUpdate->setObjectName(QStringLiteral("SB_EKUpdate"));
    kommTop->addWidget(RG_DatumKomm);
    kommTop->addWidget(CB_SORTKomm);
    kommTop->addWidget(SB_EKUpdate);
    kommTop->addStretch();
    kommLayout->addLayout(kommTop);
    kommLayout->addWidget(new QLabel(
        QStringLiteral("HINWEIS :  Werden Partien gelöscht, steht die Auswertung für zurückliegende Tage nicht mehr zur Verfügung !"),
        komm));
    DBG_Kommission = grid(komm, "DBG_Kommission");
    DBG_Kommission->setModel(columnsModel(module.Qy_Kommision, this, kommissionSpalten));
    kommLayout->addWidget(DBG_Kommission, 1);
    PageControl1->addTab(komm, QStringLiteral("Kommissionsabrechnung"));

    // "Tageszusammfassung"
    auto* gesamt = new QWidget(PageControl1);
    auto* gesamtLayout = new QVBoxLayout(gesamt);
    DBG_GesamtBeleg = grid(gesamt, "DBG_GesamtBeleg");
    DBG_GesamtBeleg->setModel(columnsModel(module.Qy_GesamtBeleg, this, belegSpalten(false)));
    DBG_GesamtKasse = grid(gesamt, "DBG_GesamtKasse");
    DBG_GesamtKasse->setModel(columnsModel(module.Qy_GesamtKAsse, this, kassenSpalten(false)));
    gesamtLayout->addWidget(DBG_GesamtBeleg, 1);
    gesamtLayout->addWidget(DBG_GesamtKasse, 1);
    PageControl1->addTab(gesamt, QStringLiteral("Tageszusammfassung"));

    // The title follows the tab, and since the confirmation prompts use windowTitle(), they carry
    // the name of the tab as well.
    connect(PageControl1, &QTabWidget::currentChanged, this,
            [this](int i) { setWindowTitle(PageControl1->tabText(i)); });
    // Only the model is swapped. aufbereiten fills purchase and sales together, so no query has to
    // run when the user changes the direction.
    connect(PageControl2, &QTabWidget::currentChanged, this, [this, tagEK, tagVK] {
        DBG_Tages->setModel(PageControl2->currentIndex() == 0 ? tagEK : tagVK);
    });
    // Both document queries are opened in the same run, so changing between purchase and sales
    // only exchanges the model.
    const auto belegModell = [this, belegEK, belegVK] {
        DBG_Belege->setModel(checked(RG_ArtBeleg) == 0 ? belegEK : belegVK);
    };
    connect(RG_ArtBeleg->findChild<QButtonGroup*>(), &QButtonGroup::idClicked, this, belegModell);
    connect(RG_Belegdatum->findChild<QButtonGroup*>(), &QButtonGroup::idClicked, this, belegModell);
    connect(BB_Aufbereiten, &QPushButton::clicked, this, [this] { BB_AufbereitenClick(); });
    connect(BB_Drucken, &QPushButton::clicked, this, [this] { BB_DruckenClick(); });
    connect(SB_Abschluss, &QPushButton::clicked, this, [this] { SB_AbschlussClick(); });
    connect(SB_EKUpdate, &QPushButton::clicked, this, [this] { SB_EKUpdateClick(); });
    // The direction marker is taken from the page in front, "E" for purchase and "V" for sales;
    // type and number come from the current record of the matching query.
    connect(DBG_Tages, &QAbstractItemView::doubleClicked, this, [this] {
        kh::db::Query& q = PageControl2->currentIndex() == 0 ? m_module.Qy_TagEK : m_module.Qy_TagVK;
        if (!q.Active() || !BelegInfoZeigen)
            return;
        runTagged(QStringLiteral("TGST-(22) "), [&] {
            BelegInfoZeigen(PageControl2->currentIndex() == 0 ? QStringLiteral("E") : QStringLiteral("V"),
                            q.FieldByName(QStringLiteral("BP_BELEGART")).asString(),
                            q.FieldByName(QStringLiteral("BP_BELEGNUMMER")).asInteger());
        });
    });
    // Unlike the article lines, the document rows bring their own marker in BE_KENNZEICHEN, so it
    // is read from the record.
    connect(DBG_Belege, &QAbstractItemView::doubleClicked, this, [this] {
        kh::db::Query& q = checked(RG_ArtBeleg) == 0 ? m_module.Qy_BelegEK : m_module.Qy_BelegVK;
        if (!q.Active() || !BelegInfoZeigen)
            return;
        runTagged(QStringLiteral("TGST-(24) "), [&] {
            BelegInfoZeigen(q.FieldByName(QStringLiteral("BE_KENNZEICHEN")).asString(),
                            q.FieldByName(QStringLiteral("BE_BELEGART")).asString(),
                            q.FieldByName(QStringLiteral("BE_NUMMER")).asInteger());
        });
    });
}

TFrm_TgStatistik::~TFrm_TgStatistik() = default;

void TFrm_TgStatistik::FormActivate()
{
    TFrm_Standard::FormActivate();
    if (m_activated)
        return;
    // Set before the presets, so they run once: a day the user has chosen survives coming back
    // from another window.
    m_activated = true;
    runTagged(QStringLiteral("TGST-(1) "), [&] {
        const QDate heute = Heute ? Heute() : QDate::currentDate();
        // The module and the date field get the same day, so the two start out in agreement.
        m_module.setFilterDatum(heute);
        DE_TAGESDATUM->setDate(heute);
        // The button is enabled only if the callback is set and answers true. It is asked once, at
        // the first activation, so a later change of that setting does not show in an open window.
        SB_EKUpdate->setEnabled(Partieverwaltung && Partieverwaltung());
        InitFormular(this);
    });
}

void TFrm_TgStatistik::FormClose()
{
    runTagged(QStringLiteral("TGST-(2) "), [&] { m_module.schliessen(); });
    TFrm_Standard::FormClose();
}

QDate TFrm_TgStatistik::tag() const { return DE_TAGESDATUM->date(); }

// Collects the filter of one direction from its own page, plus the options both share: deposit
// articles, kind of date and sorting. It reads the widgets as they stand at the call and throws
// through ganzzahl if an address or document bound is not a whole number.
TagesAuswahl TFrm_TgStatistik::auswahl(Tagesrichtung r) const
{
    const bool ek = r == Tagesrichtung::Einkauf;
    TagesAuswahl a;
    a.tag = tag();
    a.vonArtikel = (ek ? ED_VonE : Ed_VonV)->text();
    a.bisArtikel = (ek ? ED_BisE : Ed_BisV)->text();
    a.vonAdresse = ganzzahl(ek ? CE_VonAdrE : CE_VonAdrV);
    a.bisAdresse = ganzzahl(ek ? CE_BisAdrE : CE_BisAdrV);
    a.vonBeleg = ganzzahl(ek ? CE_VonBelegE : CE_VonBelegV);
    a.bisBeleg = ganzzahl(ek ? CE_BisBelegE : CE_BisBelegV);
    a.lieferscheine = (ek ? CB_LSE : CB_LSV)->isChecked();
    a.rechnungen = (ek ? CB_REE : CB_REV)->isChecked();
    a.gutschriften = (ek ? CB_GUE : CB_GUV)->isChecked();
    a.reklamationen = (ek ? CB_REKE : CB_REKV)->isChecked();
    a.mitPfand = CB_Pfand->isChecked();
    a.nachLieferdatum = checked(RG_Datum) == 1;
    // Index 0 and also -1 (nothing selected) end up at the main article, so there is a valid
    // sorting in each case.
    a.sortierung = CB_tgSort->currentIndex() == 1   ? Tagessortierung::Belegnummer
                   : CB_tgSort->currentIndex() == 2 ? Tagessortierung::Adressnummer
                                                    : Tagessortierung::Hauptartikel;
    return a;
}

void TFrm_TgStatistik::BB_AufbereitenClick()
{
    if (Fortschritt)
        Fortschritt(true, QString());
    // Switches the progress display off when the function is left, even by an exception from
    // aufbereiten. It tests the callback again because it may be unset.
    struct Hide
    {
        TFrm_TgStatistik* w;
        ~Hide() { if (w->Fortschritt) w->Fortschritt(false, QString()); }
    } hide{this};
    aufbereiten();
}

// Fills the data sets of the tab in front and leaves the others as they are, so tabs can show
// different days if the date was changed in between.
void TFrm_TgStatistik::aufbereiten()
{
    const auto label = [this](const char* text) {
        if (Fortschritt)
            Fortschritt(true, QString::fromUtf8(text));
    };
    const QDate day = tag();
    switch (PageControl1->currentIndex()) {
    case Artikelstatistik:
        runTagged(QStringLiteral("TGST-(3) "), [&] {
            // Old results go first, so a failure further down cannot leave lines of an earlier
            // selection on display. The closing table builds on the article statistics and is
            // dropped with them, and its button is locked until it has been filled again.
            m_module.Qy_TagVK.Close();
            m_module.Qy_TagEK.Close();
            m_module.MD_Abschluss.Close();
            SB_Abschluss->setEnabled(false);
            // Both selections are read before the first query runs. A text like "12x" in a sales
            // field therefore stops the purchase side too, instead of leaving only one direction
            // filled.
            const TagesAuswahl ek = auswahl(Tagesrichtung::Einkauf);
            const TagesAuswahl vk = auswahl(Tagesrichtung::Verkauf);
            label("Tagesstatistik EK");
            tagesAufbereiten(m_module.Qy_TagEK, Tagesrichtung::Einkauf, ek);
            label("Tagesstatistik VK");
            tagesAufbereiten(m_module.Qy_TagVK, Tagesrichtung::Verkauf, vk);
        });
        break;
    case Belegstatistik:
        runTagged(QStringLiteral("TGST-(31) "), [&] {
            // A combo box without a selection reports -1; qMax turns that into the first sorting
            // rather than an invalid enum value.
            const auto sort = Belegsortierung(qMax(0, CB_SortBeleg->currentIndex()));
            const bool liefer = checked(RG_Belegdatum) == 1;
            // The tuples hold pointers to the queries, so the copies made by the loop still work
            // on the data sets of the module.
            for (auto [q, r, text] : {std::tuple{&m_module.Qy_BelegEK, Tagesrichtung::Einkauf, "Belegstatistik EK"},
                                      std::tuple{&m_module.Qy_BelegVK, Tagesrichtung::Verkauf, "Belegstatistik VK"}}) {
                label(text);
                // Direction, kind of date and sorting are part of the SQL text, and only the day
                // is a parameter. The text has to be set first, since the parameter Datum belongs
                // to it.
                q->setSQL(belegZeilen(r, liefer, sort));
                q->setParam(QStringLiteral("Datum"), day);
                q->Open();
            }
        });
        break;
    case Zahlungen:
        runTagged(QStringLiteral("TGST-(31) "), [&] {
            label("Kassenstatistik");
            m_module.Qy_Kasse.setSQL(kassenZeilen(Kassensortierung(qMax(0, CB_SortKasse->currentIndex()))));
            m_module.Qy_Kasse.setParam(QStringLiteral("Datum"), day);
            m_module.Qy_Kasse.Open();
        });
        break;
    case Tagesabschluss:
        runTagged(QStringLiteral("TGST-(3) "), [&] { abschlussAufbereiten(); });
        break;
    case Kommissionsabrechnung:
        runTagged(QStringLiteral("TGST-(3) "), [&] {
            // The choice of date and the sorting change the SQL text itself, so a new choice takes
            // effect only when the tab is filled again.
            m_module.Qy_Kommision.setSQL(
                kommissionZeilen(checked(RG_DatumKomm) == 1, Kommissionssortierung(qMax(0, CB_SORTKomm->currentIndex()))));
            m_module.Qy_Kommision.setParam(QStringLiteral("Datum"), day);
            m_module.Qy_Kommision.Open();
        });
        break;
    case Tageszusammfassung:
        runTagged(QStringLiteral("TGST-(3) "), [&] {
            // No SQL text is set for these two, only the day changes. They are closed first so
            // that opening them runs with the new parameter.
            m_module.Qy_GesamtBeleg.Close();
            m_module.Qy_GesamtKAsse.Close();
            m_module.Qy_GesamtBeleg.setParam(QStringLiteral("Datum"), day);
            m_module.Qy_GesamtKAsse.setParam(QStringLiteral("Datum"), day);
            m_module.Qy_GesamtBeleg.Open();
            m_module.Qy_GesamtKAsse.Open();
        });
        break;
    }
}

// Fills the closing table from the selections of both directions. It works only while both article
// queries are open; otherwise it tells the user to fill them first and changes nothing.
void TFrm_TgStatistik::abschlussAufbereiten()
{
    if (!m_module.Qy_TagEK.Active() || !m_module.Qy_TagVK.Active()) {
        showInformation(QStringLiteral("bereiten Sie erst die Artikelstatistik auf !"));
        return;
    }
    const QDate heute = Heute ? Heute() : QDate::currentDate();
    // Only a warning, the calculation goes on. For a statistics day of 03.05.2024 on the following
    // day, the text ends in "03.05.2024<>04.05.2024".
    if (tag() != heute) {
        ST_TEXT->setText(QStringLiteral("ACHTUNG - Statistikdatum ungleich aktuellem Tagesdatum ")
                         + DE_TAGESDATUM->text() + QStringLiteral("<>") + heute.toString(QStringLiteral("dd.MM.yyyy")));
        ST_TEXT->show();
    } else {
        ST_TEXT->hide();
    }
    const auto sort = Cb_AbsSort->currentIndex() == 1   ? Abschlusssortierung::Belegnummer
                      : Cb_AbsSort->currentIndex() == 2 ? Abschlusssortierung::Adressnummer
                                                        : Abschlusssortierung::Hauptartikel;
    try {
        // The prefix kh:: is needed: inside the class the plain name would find this method, not
        // the free function that does the calculation.
        kh::abschlussAufbereiten(m_module.connection(), auswahl(Tagesrichtung::Einkauf), auswahl(Tagesrichtung::Verkauf),
                                 Partieverwaltung && Partieverwaltung(), sort, m_module.MD_Abschluss);
    } catch (const std::exception&) {
        // The extra message appears only when the table did not open at all. The exception is
        // passed on either way, so the caller's tagged block still learns of it.
        if (!m_module.MD_Abschluss.Active())
            showError(QStringLiteral("Fehler beim Öffnen der Abschlusstabelle"));
        throw;
    }
    // An empty result leaves the button locked, as there would be nothing to write.
    SB_Abschluss->setEnabled(m_module.MD_Abschluss.RecordCount() > 0);
}

// Writes the rows already in the closing table and does not calculate them again, so the table
// must have been filled before.
void TFrm_TgStatistik::SB_AbschlussClick()
{
    if (!m_module.MD_Abschluss.Active()) {
        showInformation(QStringLiteral("bereiten Sie erst die Artikelstatistik auf !"));
        return;
    }
    // Anything but OK ends here, before a single row is written.
    if (prompts().show(PromptKind::Confirmation, windowTitle(), QStringLiteral("Mit Tagesabschluss beginnen ?"),
                       PromptOk | PromptCancel)
        != PromptOk)
        return;
    runTagged(QStringLiteral("TGST-(3) "), [&] {
        // The date handed over is today's, not the one in DE_TAGESDATUM; the red text set by
        // abschlussAufbereiten points out when the two differ.
        tagesabschlussSchreiben(m_module.connection(), m_module.MD_Abschluss, Heute ? Heute() : QDate::currentDate());
    });
}

// Has a stored procedure carry the purchase prices of the batches over into the sales lines of the
// chosen day, then shows the commission list again. Nothing happens unless the user answers yes.
void TFrm_TgStatistik::SB_EKUpdateClick()
{
    if (prompts().show(PromptKind::Information, windowTitle(),
                       QStringLiteral("Es werden jetzt die EK-Preise der VK-Positionen aus den Partien aktualisiert"),
                       PromptYes | PromptNo)
        != PromptYes)
        return;
    if (Fortschritt)
        Fortschritt(true, QString());
    // The list shows these prices, so it is closed before the procedure runs and opened again
    // afterwards to read the new ones.
    m_module.Qy_Kommision.Close();
    runTagged(QStringLiteral("TGST-(18) "), [&] {
        m_module.SP_TSKOMM.ParamByName(QStringLiteral("IDATUM")).setValue(tag());
        // The procedure gets the position of the radio button: 0 for the document date, 1 for the
        // delivery date.
        m_module.SP_TSKOMM.ParamByName(QStringLiteral("IART")).setValue(checked(RG_DatumKomm));
        m_module.SP_TSKOMM.ExecProc();
    });
    if (Fortschritt)
        Fortschritt(false, QString());
    // A block of its own, so the list is opened again even if the update above failed. Only the
    // day is set; the SQL text stays as the last filling of the tab left it.
    runTagged(QStringLiteral("TGST-(18) "), [&] {
        m_module.Qy_Kommision.setParam(QStringLiteral("Datum"), tag());
        m_module.Qy_Kommision.Open();
    });
}

// Sends the signal by hand with the unchanged index. Calling setCurrentIndex with the same page
// would send nothing, and the grid would not be given its model.
void TFrm_TgStatistik::PageControl2Change()
{
    emit PageControl2->currentChanged(PageControl2->currentIndex());
}

// Same idea for the direction of the documents: it triggers the connected slots without a click,
// so the grid takes the model of the checked button.
void TFrm_TgStatistik::RG_ArtBelegClick()
{
    emit RG_ArtBeleg->findChild<QButtonGroup*>()->idClicked(checked(RG_ArtBeleg));
}

// The title depends on the tab and, for articles and documents, also on the direction in view. An
// empty string comes back only if no known tab is current.
QString TFrm_TgStatistik::druckTitel() const
{
    switch (PageControl1->currentIndex()) {
    case Artikelstatistik:
        return PageControl2->currentIndex() == 0 ? QStringLiteral("Tagesstatistik EK") : QStringLiteral("Tagesstatistik VK");
    case Belegstatistik:
        return checked(RG_ArtBeleg) == 0 ? QStringLiteral("Belegstatistik EK") : QStringLiteral("Belegstatistik VK");
    case Zahlungen: return QStringLiteral("Kassenstatistik");
    case Tagesabschluss: return QStringLiteral("Tagesabschluss");
    case Kommissionsabrechnung: return QStringLiteral("Kommisionsabrechnug (Partie)");
    case Tageszusammfassung: return QStringLiteral("Tagesgesamtauswertung");
    }
    return QString();
}

// Appends the report variables to two lists that belong together by position; add keeps them
// equally long. The article tab yields eight pairs, documents and payments two, and the other tabs
// just the day. Bounds are passed as typed, without a check for numbers.
void TFrm_TgStatistik::werteSetzen(QVariantList& names, QVariantList& values) const
{
    const auto add = [&](const char* name, const QString& value) {
        names << QString::fromLatin1(name);
        values << value;
    };
    add("Tagesdatum", DE_TAGESDATUM->text());
    switch (PageControl1->currentIndex()) {
    case Artikelstatistik: {
        const bool ek = PageControl2->currentIndex() == 0;
        add("Sortierung", CB_tgSort->currentText());
        add("VonArtikel", (ek ? ED_VonE : Ed_VonV)->text());
        add("BisArtikel", (ek ? ED_BisE : Ed_BisV)->text());
        add("VonAdresse", (ek ? CE_VonAdrE : CE_VonAdrV)->text());
        add("BisAdresse", (ek ? CE_BisAdrE : CE_BisAdrV)->text());
        add("VonBeleg", (ek ? CE_VonBelegE : CE_VonBelegV)->text());
        add("BisBeleg", (ek ? CE_BisBelegE : CE_BisBelegV)->text());
        break;
    }
    case Belegstatistik: add("Sortierung", CB_SortBeleg->currentText()); break;
    case Zahlungen: add("Sortierung", CB_SortKasse->currentText()); break;
    default: break;
    }
}

void TFrm_TgStatistik::BB_DruckenClick()
{
    QVariantList names, values;
    // The variables are collected first, and if that fails nothing is printed.
    if (!runTagged(QStringLiteral("BL-(51) "), [&] { werteSetzen(names, values); }))
        return;
    runTagged(QStringLiteral("TGST-(5) "), [&] {
        if (!Drucken)
            return;
        const QString titel = druckTitel();
        const QString mask = QStringLiteral("TAG*.rtm");
        switch (PageControl1->currentIndex()) {
        case Artikelstatistik: {
            kh::db::Query& q = PageControl2->currentIndex() == 0 ? m_module.Qy_TagEK : m_module.Qy_TagVK;
            // The article tab prints nothing, and says nothing, when its query is closed or has no
            // rows.
            if (!q.Active() || q.RecordCount() == 0)
                return;
            // the grid does not follow the report through the rows
            DBG_Tages->setUpdatesEnabled(false);
            // Turns the painting of the grid on again when the case is left, even if Drucken
            // throws; otherwise the grid would stay frozen.
            struct Show
            {
                QWidget* w;
                ~Show() { w->setUpdatesEnabled(true); }
            } show{DBG_Tages};
            Drucken(q, nullptr, names, values, mask, titel);
            return;
        }
        case Belegstatistik:
            Drucken(checked(RG_ArtBeleg) == 0 ? m_module.Qy_BelegEK : m_module.Qy_BelegVK, nullptr, names, values, mask, titel);
            return;
        case Zahlungen: Drucken(m_module.Qy_Kasse, nullptr, names, values, mask, titel); return;
        case Tagesabschluss: Drucken(m_module.MD_Abschluss, nullptr, names, values, mask, titel); return;
        case Kommissionsabrechnung: Drucken(m_module.Qy_Kommision, nullptr, names, values, mask, titel); return;
        case Tageszusammfassung:
            // The summary is the only report with two data sets, documents and payments; the other
            // tabs pass nullptr for the second.
            Drucken(m_module.Qy_GesamtBeleg, &m_module.Qy_GesamtKAsse, names, values, mask, titel);
            return;
        }
    });
}

} // namespace kh
