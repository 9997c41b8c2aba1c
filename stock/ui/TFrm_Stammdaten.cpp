/*
 * Offers eight tabs of filter and sort controls for listing master data, with one Reiter per tab
 * holding the pointers to its controls. The tab index ties the parts together: it selects the
 * Reiter, goes into the criteria and picks the print mask. Loading turns the current tab's
 * controls into a StammdatenKriterien, opens Qy_Daten with it and shows the record count. Printing
 * needs that data set open and not empty, and a change of tab closes it, so the data must then be
 * loaded again. Pick lists and list output run through callbacks that may be unset.
 */
#include "stock/ui/TFrm_Stammdaten.h"

#include "stock/TDMSTDRUCK.h"

#include "core/app/Prompts.h"
#include "core/ui/UiServices.h"

#include <QAction>
#include <QCheckBox>
#include <QStyle>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kh {

namespace {

// A tab has only the edits it needs, and its other Reiter pointers are null. Such a field reads as
// empty text, just like an edit left blank.
QString text(const QLineEdit* e)
{
    return e ? e->text() : QString();
}

} // namespace

// Pages must be added in the order of their Reiter index, 0 to 7, because PC_Tabs->currentIndex()
// later serves as the index into reiter. A page inserted in the middle shifts all those behind it,
// and the fixed tab numbers here, in FormActivate, kriterien and SB_DruckenClick would have to
// follow.
TFrm_Stammdaten::TFrm_Stammdaten(TDMSTDRUCK& dm, QWidget* parent)
    : TFrm_Standard(parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("Frm_Stammdaten"));
    DesignHeight = 460;
    DesignWidth = 520;
    auto* all = new QVBoxLayout(Client);
    auto* bar = new QHBoxLayout;
    SB_Drucken = new QPushButton(QStringLiteral("Drucken"), Client);
    SB_Drucken->setToolTip(QStringLiteral("Geibt die Liste auf den Standarddrucker aus"));
    SB_SQLLaden = new QPushButton(QStringLiteral("SQL laden"), Client);
    // A script loaded here would never run: "Daten aufbereiten" writes the
    // statement anew. The button is kept, it does nothing.
    SB_SQLLaden->setEnabled(false);
    SB_Daten = new QPushButton(QStringLiteral("Daten aufbereiten"), Client);
    SB_Selektionslisten = new QPushButton(QStringLiteral("Selektionslisten"), Client);
    for (QPushButton* b : {SB_Drucken, SB_SQLLaden, SB_Daten, SB_Selektionslisten})
        bar->addWidget(b);
    bar->addStretch();
    all->addLayout(bar);
    PC_Tabs = new QTabWidget(Client);
    all->addWidget(PC_Tabs, 1);
    LB_Datensaetze = new QLabel(QStringLiteral("Datensätze"), Client);
    all->addWidget(LB_Datensaetze);

    const auto page = [this](const QString& title) {
        auto* w = new QWidget(PC_Tabs);
        auto* f = new QFormLayout(w);
        PC_Tabs->addTab(w, title);
        return f;
    };
    // The references store both new edits in the caller's Reiter. The edits start without a
    // parent; adding the row to the page's form layout makes them children of the page, which then
    // deletes them. Without v and b both ends start empty.
    const auto range = [](QFormLayout* f, const QString& label, QLineEdit*& von, QLineEdit*& bis, const char* v = "",
                          const char* b = "") {
        auto* row = new QHBoxLayout;
        von = new QLineEdit(QString::fromLatin1(v));
        bis = new QLineEdit(QString::fromLatin1(b));
        row->addWidget(von);
        row->addWidget(new QLabel(QStringLiteral("bis")));
        row->addWidget(bis);
        f->addRow(label, row);
    };
    // Ten letter places with nine spaces between them make the 19 characters; the leading > in the
    // mask turns letters into upper case.
    const auto code = [](QFormLayout* f, QLineEdit*& e, const char* mask) {
        e = new QLineEdit;
        e->setInputMask(QString::fromLatin1(mask));
        e->setMaxLength(19);
        f->addRow(QStringLiteral("Selektion"), e);
    };
    const auto choice = [](QFormLayout* f, const QString& label, QComboBox*& box, const QStringList& items, bool preselect) {
        box = new QComboBox;
        box->addItems(items);
        // Filling an empty box selects its first entry, so -1 has to be set explicitly to start
        // without a choice. That -1 reaches the criteria unchanged.
        box->setCurrentIndex(preselect ? 0 : -1);
        f->addRow(label, box);
    };
    const char* mask = ">a a a a a a a a a a;0;_";
    // Customers and suppliers share one layout and differ only in their texts.
    for (int t : {0, 1}) {
        Reiter& r = reiter[t];
        QFormLayout* f = page(t == 0 ? QStringLiteral("Kunden") : QStringLiteral("Lieferanten"));
        range(f, t == 0 ? QStringLiteral("Kunden-Nr.") : QStringLiteral("Liefer-Nr."), r.vonNr, r.bisNr, "1", "99999");
        range(f, QStringLiteral("Adressgruppe"), r.vonGruppe, r.bisGruppe, "0", "99");
        range(f, QStringLiteral("Suchname"), r.vonSuch, r.bisSuch);
        range(f, QStringLiteral("EG-Schlüssel"), r.vonEG, r.bisEG);
        code(f, r.selektion, mask);
        const QString who = t == 0 ? QStringLiteral("Kunden") : QStringLiteral("Lieferanten");
        choice(f, QStringLiteral("Sortierung"), r.sortierung,
               {t == 0 ? QStringLiteral("Kundennummer") : QStringLiteral("Lieferantennummer"),
                t == 0 ? QStringLiteral("Kundenname") : QStringLiteral("Lieferantenname"), QStringLiteral("Adressgruppe"),
                QStringLiteral("Suchname"), QStringLiteral("Länderschlüssel")},
               true);
    }
    {
        Reiter& r = reiter[2];
        QFormLayout* f = page(QStringLiteral("Hauptartikel"));
        range(f, QStringLiteral("Artikel-Nr."), r.vonNr, r.bisNr, "1", "99999");
        range(f, QStringLiteral("Warengruppe"), r.vonGruppe, r.bisGruppe, "0", "99");
        range(f, QStringLiteral("Versandland"), r.vonVersand, r.bisVersand);
        range(f, QStringLiteral("Urspr.-Land"), r.vonUrsprung, r.bisUrsprung);
        // The brand edits get no pick button, as the table of pick lists below has no entry for
        // them.
        range(f, QStringLiteral("Markenname"), r.vonMarke, r.bisMarke);
        code(f, r.selektion, mask);
        // Only this tab has the two check boxes; elsewhere the pointers are null and kriterien
        // reports false.
        r.ohneGesperrte = new QCheckBox(QStringLiteral("gesperrte Artikel auschließen"));
        r.nurBestand = new QCheckBox(QStringLiteral("Nur Artikel mit Bestand auflisten"));
        f->addRow(r.ohneGesperrte);
        f->addRow(r.nurBestand);
        choice(f, QStringLiteral("Sortierung"), r.sortierung,
               {QStringLiteral("Artikelnummer"), QStringLiteral("Artikelname"), QStringLiteral("Warengruppe"),
                QStringLiteral("Suchname"), QStringLiteral("Versandland"), QStringLiteral("Ursprungsland"),
                QStringLiteral("Markenname")},
               true);
    }
    {
        Reiter& r = reiter[3];
        QFormLayout* f = page(QStringLiteral("Adress/Artikel"));
        range(f, QStringLiteral("Adress-Nr."), r.vonNr, r.bisNr, "1", "99999");
        // On this tab the group edits hold main-article numbers, hence the upper limit 999999
        // instead of 99. Code that reads vonGruppe and bisGruppe from the criteria must look at
        // the tab first.
        range(f, QStringLiteral("Hauptartikel"), r.vonGruppe, r.bisGruppe, "0", "999999");
        // Nothing is preselected, so wahl is -1 until the user chooses; Kunden-Artikel then gives
        // 0 and Artikel-Lieferanten 3.
        choice(f, QStringLiteral("Liste"), r.wahl,
               {QStringLiteral("Kunden-Artikel"), QStringLiteral("Artikel-Kunden"), QStringLiteral("Lieferanten-Artikel"),
                QStringLiteral("Artikel-Lieferanten")},
               false);
    }
    {
        Reiter& r = reiter[4];
        QFormLayout* f = page(QStringLiteral("Stammdaten"));
        choice(f, QStringLiteral("Liste"), r.wahl,
               {QStringLiteral("Pfandarten"), QStringLiteral("Steuerarten"), QStringLiteral("Währungen"),
                QStringLiteral("Adressgruppen"), QStringLiteral("Warengruppen"), QStringLiteral("DSD-Daten"),
                QStringLiteral("Parameter")},
               false);
        choice(f, QStringLiteral("Sortierung"), r.sortierung, {QStringLiteral("Nummer"), QStringLiteral("Bezeichnung")}, false);
    }
    {
        Reiter& r = reiter[5];
        QFormLayout* f = page(QStringLiteral("Basisdaten"));
        // Stays empty until the first FormActivate fills it from Basisarten.
        choice(f, QStringLiteral("Basisdaten"), r.wahl, {}, false);
        f->addRow(new QLabel(QStringLiteral("Die Basisdaten einer Art werden nach Nummer oder Bezeichnung gelistet.")));
        choice(f, QStringLiteral("Sortierung"), r.sortierung, {QStringLiteral("Nummer"), QStringLiteral("Bezeichnung")}, true);
    }
    for (int t : {6, 7}) {
        Reiter& r = reiter[t];
        QFormLayout* f = page(t == 6 ? QStringLiteral("Lieferadressen") : QStringLiteral("Ansprechpartner"));
        range(f, QStringLiteral("Adress-Nr."), r.vonNr, r.bisNr, "1", "99999");
        range(f, QStringLiteral("Adressgruppe"), r.vonGruppe, r.bisGruppe, "0", "99");
        range(f, QStringLiteral("Suchname"), r.vonSuch, r.bisSuch);
        code(f, r.selektion, t == 6 ? ">a a a a a a a a a a;1;_" : mask);
        // Tab 6 has no such box, so its wahl reads as -1.
        if (t == 7)
            choice(f, QStringLiteral("Adressen"), r.wahl, {QStringLiteral("Kunden"), QStringLiteral("Lieferanten")}, false);
        choice(f, QStringLiteral("Sortierung"), r.sortierung,
               t == 6 ? QStringList{QStringLiteral("Kundennummer"), QStringLiteral("Kundenname")}
                      : QStringList{QStringLiteral("Adressennummer"), QStringLiteral("Adressenname"), QStringLiteral("Adressgruppe")},
               true);
    }

    // Every range edit with a pick list: its button, or F4 in the edit.
    for (int t = 0; t < 8; ++t) {
        const Reiter& r = reiter[t];
        // Both ends of a range share a key and so open the same list. Fields the tab does not have
        // are null and skipped below, which lets one table serve all the tabs.
        const std::pair<QLineEdit*, const char*> edits[] = {
            {r.vonNr, "Nr"},           {r.bisNr, "Nr"},           {r.vonGruppe, "Gruppe"},     {r.bisGruppe, "Gruppe"},
            {r.vonSuch, "Such"},       {r.bisSuch, "Such"},       {r.vonEG, "EG"},             {r.bisEG, "EG"},
            {r.vonVersand, "Versand"}, {r.bisVersand, "Versand"}, {r.vonUrsprung, "Ursprung"}, {r.bisUrsprung, "Ursprung"}};
        for (const auto& [edit, key] : edits) {
            if (!edit)
                continue;
            auto* pick = new QAction(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("Auswahl"), edit);
            pick->setShortcut(Qt::Key_F4);
            // F4 must work only in the edit that has the focus. The customer tab alone has eight
            // edits with this shortcut, and a wider context would make the key ambiguous.
            pick->setShortcutContext(Qt::WidgetShortcut);
            edit->addAction(pick, QLineEdit::TrailingPosition);
            const QString feld = QString::fromLatin1(key);
            // Tab, key and edit are captured by value, as the loop has long ended when the action
            // fires. The wahl box is read at that moment, so on tabs 3 and 7 the current choice
            // goes into the lookup; without a box or a choice it is -1.
            connect(pick, &QAction::triggered, this, [this, t, feld, edit] {
                runTagged(QStringLiteral("STDR-(20) "), [&] {
                    const QComboBox* wahl = reiter[t].wahl;
                    const QString liste = stammdatenPickliste(t, feld, wahl ? wahl->currentIndex() : -1);
                    QVariant wert;
                    // An empty list name means there is nothing to pick for this field. The edit
                    // changes only when Suche returns true.
                    if (!liste.isEmpty() && Suche && Suche(liste, wert))
                        edit->setText(wert.toString());
                });
            });
        }
    }

    // Closing the data on a tab change keeps SB_DruckenClick from printing one tab's rows with
    // another tab's mask and criteria. The connection is made after the pages are added, so
    // building them does not trigger it.
    connect(PC_Tabs, &QTabWidget::currentChanged, this, [this] { runIgnoringErrors([&] { m_dm.Qy_Daten.Close(); }); });
    connect(SB_Daten, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("STDR-(14) "), [&] { SB_DatenClick(); }); });
    connect(SB_Drucken, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("STDR-(14) "), [&] { SB_DruckenClick(); }); });
    connect(SB_Selektionslisten, &QPushButton::clicked, this, [this] {
        if (Stammdatenliste)
            runTagged(QStringLiteral("STDR-(16) "), [&] { Stammdatenliste(); });
    });
}

TFrm_Stammdaten::~TFrm_Stammdaten() = default;

// The base activation runs each time, the rest only once. The box on tab 5 gets its entries here
// and starts on the first one, or on -1 if Basisarten returns none.
void TFrm_Stammdaten::FormActivate()
{
    TFrm_Standard::FormActivate();
    if (m_aktiviert)
        return;
    m_aktiviert = true;
    InitFormular(this);
    runTagged(QStringLiteral("STDR-(1) "), [&] {
        QComboBox* arten = reiter[5].wahl;
        arten->clear();
        arten->addItems(m_dm.Basisarten());
        arten->setCurrentIndex(arten->count() > 0 ? 0 : -1);
    });
}

// Closes the data sets through the module's DB, not just Qy_Daten, before the base class closes
// the form.
void TFrm_Stammdaten::FormClose()
{
    runTagged(QStringLiteral("STDR-(2) "), [&] { m_dm.DB.closeAllDataSets(); });
    TFrm_Standard::FormClose();
}

// Takes a snapshot of one tab's controls; tab must be 0 to 7. Controls the tab lacks give empty
// text, false or -1, so no case per tab is needed. On tab 4, for example, all range texts are
// empty and only sortierung and wahl carry a choice.
StammdatenKriterien TFrm_Stammdaten::kriterien(int tab) const
{
    const Reiter& r = reiter[tab];
    StammdatenKriterien k;
    k.tab = tab;
    k.vonNr = text(r.vonNr);
    k.bisNr = text(r.bisNr);
    k.vonGruppe = text(r.vonGruppe);
    k.bisGruppe = text(r.bisGruppe);
    k.vonSuch = text(r.vonSuch);
    k.bisSuch = text(r.bisSuch);
    k.selektion = text(r.selektion);
    k.vonEG = text(r.vonEG);
    k.bisEG = text(r.bisEG);
    k.vonVersand = text(r.vonVersand);
    k.bisVersand = text(r.bisVersand);
    k.vonUrsprung = text(r.vonUrsprung);
    k.bisUrsprung = text(r.bisUrsprung);
    k.vonMarke = text(r.vonMarke);
    k.bisMarke = text(r.bisMarke);
    k.ohneGesperrte = r.ohneGesperrte && r.ohneGesperrte->isChecked();
    k.nurBestand = r.nurBestand && r.nurBestand->isChecked();
    // -1 means either that the tab has no such box or that nothing is chosen in it.
    k.sortierung = r.sortierung ? r.sortierung->currentIndex() : -1;
    k.wahl = r.wahl ? r.wahl->currentIndex() : -1;
    // The entries of this box are loaded at run time, so the index alone does not tell which one
    // is meant; the text goes along with it.
    if (tab == 5)
        k.basisArt = r.wahl->currentText();
    return k;
}

// The count is read after opening, so if StammdatenOeffnen throws, the label keeps its previous
// text.
void TFrm_Stammdaten::SB_DatenClick()
{
    m_dm.StammdatenOeffnen(kriterien(PC_Tabs->currentIndex()));
    LB_Datensaetze->setText(QStringLiteral("Datensätze %1").arg(m_dm.Qy_Daten.RecordCount()));
}

// Tests for an open data set before testing for rows, so the user learns whether loading is still
// due or the selection found nothing. The criteria are read from the controls now, not remembered
// from loading.
void TFrm_Stammdaten::SB_DruckenClick()
{
    if (!m_dm.Qy_Daten.Active()) {
        showInformation(QStringLiteral("Datentabelle nicht geöffnet !"));
        return;
    }
    if (m_dm.Qy_Daten.IsEmpty()) {
        showInformation(QStringLiteral("Keine Daten vorhanden !"));
        return;
    }
    const int tab = PC_Tabs->currentIndex();
    // Tab 3 prints the criteria of the main-article tab.
    StammdatenKriterien k = kriterien(tab == 3 ? 2 : tab);
    // For tab 3, kriterien(2) has put 2 into k.tab; the real tab is restored so that
    // stammdatenWerte and stammdatenMaske work with the same number.
    k.tab = tab;
    const auto [names, values] = stammdatenWerte(k);
    const auto [mask, title] = stammdatenMaske(tab);
    if (Drucken)
        Drucken(m_dm.Qy_Daten, names, values, mask, title);
}

} // namespace kh
