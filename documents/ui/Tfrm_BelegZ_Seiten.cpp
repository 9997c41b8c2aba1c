// The six pages of "Belegzusatzinformationen".
#include "documents/ui/Tfrm_BelegZ.h"

#include "core/db/DataSet.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DataBinder.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kh {

// Two blocks share one grid layout: the entries fill columns 0 to 5, the results and buttons
// columns 7 and 8. Both blocks count their own rows (zeile and r), so adding an entry does not
// shift the results.
QWidget* Tfrm_BelegZ::bauenErzeuger()
{
    auto* seite = new QWidget;
    auto* g = new QGridLayout(seite);
    int zeile = 0;
    // Each entry: its name, the sign, the factor and the value, each of the
    // last two with the check box "x1" that makes it count.
    const char* titel[] = {"Positionsbezeichnung", "zzgl/abzgl/ohne", "", "Faktor", "", "Wert"};
    // The titles take row 0. The two empty ones stand above the check box columns.
    for (int s = 0; s < 6; ++s)
        g->addWidget(new QLabel(QString::fromUtf8(titel[s]), seite), zeile, s);
    // The row counter is raised before use, so the first entry lands in row 1 below the titles.
    for (const QString& xy : erzeugerPositionen()) {
        ++zeile;
        int s = 0;
        // Prefix and suffix together make the column name: for a suffix of 11 the six controls
        // belong to BEZ_P11, BEZ_AZ11, BEZ_CF11, BEZ_F11, BEZ_CW11 and BEZ_W11. The order of the
        // prefixes must match the order of the titles above.
        for (const char* p : {"BEZ_P", "BEZ_AZ", "BEZ_CF", "BEZ_F", "BEZ_CW", "BEZ_W"}) {
            QWidget* w = feld(QLatin1String(p) + xy, seite);
            // feld decides which kind of control a column gets. The cast is null for everything
            // but a check box, so the edits keep their own text.
            if (auto* x1 = qobject_cast<QCheckBox*>(w))
                x1->setText(QStringLiteral("x1"));
            g->addWidget(w, zeile, s++);
        }
    }
    int r = 0;
    // The cast is not tested, so feld has to return a check box for BEZ_WN.
    auto* warenwert = static_cast<QCheckBox*>(feld(QStringLiteral("BEZ_WN"), seite));
    warenwert->setText(QStringLiteral("Nettowert, sonst Warenwert aus Belegerstellung"));
    g->addWidget(warenwert, ++r, 7, 1, 2);
    const std::pair<const char*, const char*> ergebnis[] = {
        {"BEZ_NETTO", "Nettowert/Warenwert aus Belegerstellung"},
        {"BEZ_EO", "EO - Umsatz"},
        {"BEZ_ERZ", "Erzeugererlös"},
        {"BEZ_NETTOAZ", "Netto-Auszahlung"},
        {"BEZ_SATZ", "MwSt %"},
        {"BEZ_MWST", "Mehrwertsteuer"},
        {"BEZ_BRUTTOAZ", "Brutto-Erzeugererlös"},
        {"BEZ_AUSZAHLUNG", "Endauszahlungsbetrag"}};
    // r stands at 1 after the check box, so the eight results take rows 2 to 9 and the three
    // buttons rows 10 to 12.
    for (const auto& [name, text] : ergebnis) {
        // These captions contain umlauts and need fromUtf8; the column names below are plain
        // ASCII, for which QLatin1String is enough.
        auto* label = new QLabel(QString::fromUtf8(text), seite);
        QWidget* w = feld(QLatin1String(name), seite);
        label->setBuddy(w);
        g->addWidget(label, ++r, 7);
        g->addWidget(w, r, 8);
    }
    g->addWidget(knopf(QStringLiteral("Berechnung anlegen"), seite, [this] { ZusatzAnlegen(); }), ++r, 8);
    // The calculation is read from m_umgebung at the click, not while the page is built, so a
    // function that is set there later still takes effect.
    g->addWidget(knopf(QStringLiteral("Rechnen"), seite, [this] { rechnen(m_umgebung.erzeugerRechnen); }), ++r, 8);
    g->addWidget(knopf(QStringLiteral("Beleg aktualisieren"), seite,
                       [this] { rechnen(m_umgebung.belegAktualisieren); }),
                 ++r, 8);
    return seite;
}

// Entries and their sum stand above, the working lines below. The calculations are passed the
// window itself, so they find the page's controls through its public members.
QWidget* Tfrm_BelegZ::bauenNebenkosten()
{
    auto* seite = new QWidget;
    auto* v = new QVBoxLayout(seite);
    auto* g = new QGridLayout;
    int r = 0;
    // mid cuts off at the end of the list: with fewer than ten positions there are fewer rows, and
    // the sum still follows directly because r counts the rows really built.
    for (const QString& xy : erzeugerPositionen().mid(0, 10)) {
        g->addWidget(feld(QStringLiteral("BEZ_P") + xy, seite), r, 0);
        g->addWidget(feld(QStringLiteral("BEZ_AZ") + xy, seite), r, 1);
        g->addWidget(feld(QStringLiteral("BEZ_W") + xy, seite), r, 2);
        ++r;
    }
    LB_Summe = new QLabel(QStringLiteral("Summe Nebenkosten"), seite);
    // QLabel has no click signal, so the label's events are routed to the window's eventFilter.
    LB_Summe->installEventFilter(this);
    g->addWidget(LB_Summe, r, 1);
    // Read-only: the sum is shown here and not typed.
    g->addWidget(feld(QStringLiteral("BEZ_EO"), seite, true), r, 2);
    v->addLayout(g);
    auto* b = new QHBoxLayout;
    b->addWidget(knopf(QStringLiteral("Kalkulation anlegen"), seite, [this] { ZusatzAnlegen(); }));
    b->addWidget(knopf(QStringLiteral("Kalkulieren"), seite, [this] { rechnen(m_umgebung.nebenkostenKalkulieren); }));
    b->addWidget(knopf(QStringLiteral("EK-Preise aktualisieren"), seite,
                       [this] { rechnen(m_umgebung.ekPreiseAktualisieren); }));
    v->addLayout(b);
    // The grid is created without a dataset; this method gives it only its name and the spare
    // height of the page.
    DBG_KalkPos = new DBGrid(seite);
    DBG_KalkPos->setObjectName(QStringLiteral("DBG_KalkPos"));
    v->addWidget(DBG_KalkPos, 1);
    return seite;
}

// One numbered text per position on the left; the three buttons stand in column 2 beside the first
// three texts.
QWidget* Tfrm_BelegZ::bauenTexte()
{
    auto* seite = new QWidget;
    auto* g = new QGridLayout(seite);
    int r = 0;
    for (const QString& xy : erzeugerPositionen()) {
        g->addWidget(new QLabel(QString::number(r + 1), seite), r, 0);
        g->addWidget(feld(QStringLiteral("BEZ_P") + xy, seite), r, 1);
        ++r;
    }
    g->addWidget(knopf(QStringLiteral("Zusatzinfo anlegen"), seite, [this] { ZusatzAnlegen(); }), 0, 2);
    g->addWidget(knopf(QStringLiteral("Speichern"), seite,
                       [this] {
                           runTagged(QStringLiteral("BEZ-(22) "), [this] {
                               // Without a supplement dataset, or with no edit open, there is
                               // nothing to store and the click does nothing.
                               if (m_daten.belegZ && m_daten.belegZ->isEditing())
                                   m_daten.belegZ->Post();
                           });
                       }),
                 1, 2);
    g->addWidget(knopf(QStringLiteral("Kundendaten lesen"), seite, [this] { kundendatenLesen(); }), 2, 2);
    return seite;
}

// The one page without a create button: it works on the lines alone and never calls ZusatzAnlegen.
// Both check boxes are members, so the calculation can read them from the window it is given.
QWidget* Tfrm_BelegZ::bauenFracht()
{
    auto* seite = new QWidget;
    auto* v = new QVBoxLayout(seite);
    CB_3 = new QCheckBox(QStringLiteral("Aufteilung nach Kolli/Palette, sonst Kolli"), seite);
    CB_3->setObjectName(QStringLiteral("CB_3"));
    CB_4 = new QCheckBox(QStringLiteral("nur Artikelarten Z und N"), seite);
    CB_4->setObjectName(QStringLiteral("CB_4"));
    v->addWidget(CB_3);
    v->addWidget(CB_4);
    auto* b = new QHBoxLayout;
    b->addWidget(knopf(QStringLiteral("Frachtanteile berechnen"), seite, [this] { rechnen(m_umgebung.frachtBerechnen); }));
    b->addWidget(knopf(QStringLiteral("Frachanteile übernehmen"), seite, [this] { rechnen(m_umgebung.frachtUebernehmen); }));
    v->addLayout(b);
    DBG_Fracht = new DBGrid(seite);
    DBG_Fracht->setObjectName(QStringLiteral("DBG_Fracht"));
    v->addWidget(DBG_Fracht, 1);
    return seite;
}

// Three columns side by side: the costs to be spread over the goods, the costs of the single line,
// and the options with the buttons.
QWidget* Tfrm_BelegZ::bauenKalkulation()
{
    auto* seite = new QWidget;
    auto* v = new QHBoxLayout(seite);
    GB_Umlage = new QGroupBox(QStringLiteral("Umlagekosten auf Waren"), seite);
    auto* g = new QGridLayout(GB_Umlage);
    int r = 0;
    for (const QString& xy : erzeugerPositionen().mid(0, 5)) {
        g->addWidget(feld(QStringLiteral("BEZ_P") + xy, GB_Umlage), r, 0);
        g->addWidget(feld(QStringLiteral("BEZ_AZ") + xy, GB_Umlage), r, 1);
        g->addWidget(feld(QStringLiteral("BEZ_W") + xy, GB_Umlage), r, 2);
        ++r;
    }
    g->addWidget(new QLabel(QStringLiteral("Summe"), GB_Umlage), r, 1);
    // The cost page shows the sum of its own row beside the extra-cost page's.
    auto* summe = new QLineEdit(GB_Umlage);
    // This edit is made without feld, so nothing here enters it in Felder under BEZ_EO; the object
    // name is the way to find it.
    summe->setObjectName(QStringLiteral("DBE_BEZ_EO_C"));
    // Without focus the edit gets no keyboard input, although it is not set read-only here.
    summe->setFocusPolicy(Qt::NoFocus);
    if (m_zusatzBinder)
        m_zusatzBinder->bind(summe, QStringLiteral("BEZ_EO"));
    g->addWidget(summe, r, 2);
    v->addWidget(GB_Umlage);

    GB_PosKosten = new QGroupBox(QStringLiteral("Kosten pro Belegposition"), seite);
    auto* k = new QGridLayout(GB_PosKosten);
    // n counts from 1 as the column names do, the layout rows from 0: BP_KOST1 stands in row 0,
    // BP_KOST5 in row 4.
    for (int n = 1; n <= 5; ++n) {
        auto* l = new QLabel(QStringLiteral("Kosten%1").arg(n), GB_PosKosten);
        l->setObjectName(QStringLiteral("Lb_Kost%1").arg(n));
        // Appended in order, so the label for cost n is found at index n - 1.
        Lb_Kost << l;
        k->addWidget(l, n - 1, 0);
        k->addWidget(feld(QStringLiteral("BP_KOST%1").arg(n), GB_PosKosten), n - 1, 1);
    }
    const std::pair<const char*, const char*> summen[] = {
        {"BP_KOSTSUM", "Summe"}, {"BP_UMLKOST", "Umlage"}, {"BP_PROVKOST", "Provision"}};
    // Rows 0 to 4 hold the five costs; the three read-only totals follow in rows 5 to 7.
    r = 5;
    for (const auto& [name, text] : summen) {
        k->addWidget(new QLabel(QLatin1String(text), GB_PosKosten), r, 0);
        k->addWidget(feld(QLatin1String(name), GB_PosKosten, true), r++, 1);
    }
    v->addWidget(GB_PosKosten);

    auto* rechts = new QVBoxLayout;
    CB_1 = new QCheckBox(QStringLiteral("Provision aus den Belegpositionen mit berücksichtigen"), seite);
    CB_1->setObjectName(QStringLiteral("CB_1"));
    CB_2 = new QCheckBox(QStringLiteral("Umlageberechnung auf Kolli/Palette - sonst auf Lagerwert"), seite);
    CB_2->setObjectName(QStringLiteral("CB_2"));
    rechts->addWidget(CB_1);
    rechts->addWidget(CB_2);
    // The blank at the end makes this caption differ from the extra-cost page's button. Knoepfe is
    // keyed by caption, so equal texts would compete for one entry.
    rechts->addWidget(knopf(QStringLiteral("Kalkulation anlegen "), seite, [this] { ZusatzAnlegen(); }));
    rechts->addWidget(knopf(QStringLiteral("Preiskalkulation starten"), seite,
                            [this] { rechnen(m_umgebung.preiskalkulation); }));
    rechts->addStretch();
    v->addLayout(rechts);
    // The line supplement is saved when the focus leaves the whole group box. Going from BP_KOST1
    // to BP_KOST2 saves nothing, going from there to a button does. neu is null when no widget of
    // the program has the focus any more, and that counts as leaving too.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* alt, QWidget* neu) {
        if (alt && GB_PosKosten->isAncestorOf(alt) && !(neu && GB_PosKosten->isAncestorOf(neu)))
            positionsZusatzSpeichern();
    });
    return seite;
}

QWidget* Tfrm_BelegZ::bauenReklamation()
{
    auto* seite = new QWidget;
    auto* v = new QVBoxLayout(seite);
    BB_Reklamation = knopf(QStringLiteral("Reklamationsinfo anlegen"), seite, [this] { ZusatzAnlegen(); });
    v->addWidget(BB_Reklamation);
    // The fields have a panel of their own beside the create button, so they can be hidden or
    // disabled as one without touching the button.
    PN_Reklamation = new QWidget(seite);
    auto* g = new QGridLayout(PN_Reklamation);
    const std::pair<const char*, const char*> felder[] = {
        {"BEZ_P11", "Bearbeitungsdatum"}, {"BEZ_P12", "Bearbeiter"}, {"BEZ_P13", "Reklamationsgrund"},
        {"BEZ_P14", "Zusatzinfo"},        {"BEZ_P15", ""},           {"BEZ_P21", ""},
        {"BEZ_P22", ""},                  {"BEZ_P23", ""},           {"BEZ_P24", ""}};
    int r = 0;
    for (const auto& [name, text] : felder) {
        g->addWidget(new QLabel(QString::fromUtf8(text), PN_Reklamation), r, 0);
        g->addWidget(feld(QLatin1String(name), PN_Reklamation), r, 1);
        // The staff pick belongs to one column, so its button appears in that row alone.
        if (QLatin1String(name) == u"BEZ_P12")
            g->addWidget(knopf(QStringLiteral("..."), PN_Reklamation,
                               [this] {
                                   if (!m_umgebung.sucheBearbeiter || !m_daten.belegZ)
                                       return;
                                   // An empty result means nothing was chosen; the value already
                                   // in the field then stays.
                                   const QString wert = m_umgebung.sucheBearbeiter();
                                   if (wert.isEmpty())
                                       return;
                                   runTagged(QString(), [&] {
                                       // A row already being edited or inserted keeps that state
                                       // and its other unsaved values; just a browsing row is put
                                       // into edit first. The pick posts nothing itself.
                                       if (!m_daten.belegZ->isEditing())
                                           m_daten.belegZ->Edit();
                                       m_daten.belegZ->FieldByName(QStringLiteral("BEZ_P12")).setValue(wert);
                                   });
                               }),
                         r, 2);
        ++r;
    }
    // The nine fields fill rows 0 to 8, so this box takes row 9, the caption row 10 and the text
    // row 11. As on the settlement page, feld has to return a check box here.
    auto* abgeschlossen = static_cast<QCheckBox*>(feld(QStringLiteral("BEZ_CF11"), PN_Reklamation));
    abgeschlossen->setText(QStringLiteral("Reklamtion abgeschlossen"));
    g->addWidget(abgeschlossen, r++, 1);
    auto* erlaeuterung = new QLabel(QStringLiteral("Erläuterungstext ( CRLF - Strg-ENTER )"), PN_Reklamation);
    erlaeuterung->setObjectName(QStringLiteral("LB_Erlaeuterung"));
    QWidget* text = feld(QStringLiteral("BEZ_TEXT"), PN_Reklamation);
    erlaeuterung->setBuddy(text);
    g->addWidget(erlaeuterung, r++, 0, 1, 3);
    g->addWidget(text, r, 0, 1, 3);
    v->addWidget(PN_Reklamation, 1);
    return seite;
}

} // namespace kh
