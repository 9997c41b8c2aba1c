/*
 * Collects the criteria for a list of open items, has OPListeSetzen set up Qy_OPListe from them,
 * and shows and prints the result. FormActivate fills the payment kinds once; SB_DatenClick then
 * gathers the criteria, opens the query and keeps their displayed form in m_werte, which
 * SB_DruckenClick passes on beside the rows. Changing between customers and suppliers closes the
 * query, so the grid does not go on showing rows of the other side. Searches, printing and the
 * document view are callbacks set from outside; an unset one makes its action do nothing.
 */
#include "stock/ui/TFrm_OPListen.h"

#include "stock/OPListen.h"
#include "stock/ui/StockGrids.h"

#include "masterdata/TDMQUERY.h"

#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/db/Query.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/UiServices.h"
#include "core/ui/PickKey.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace kh {

TFrm_OPListen::TFrm_OPListen(TDMQUERY& module, kh::db::DataSet& zahlarten, QWidget* parent)
    : TFrm_Standard(parent)
    , m_module(module)
    , m_zahlarten(zahlarten)
{
    setObjectName(QStringLiteral("Frm_OPListen"));
    setWindowTitle(QStringLiteral("OP-Listen"));
    DesignWidth = 750;
    DesignHeight = 520;
    auto* all = new QVBoxLayout(Client);
    auto* top = new QHBoxLayout;
    SB_Daten = new QPushButton(QStringLiteral("Daten aufbereiten"), Client);
    SB_Drucken = new QPushButton(QStringLiteral("Drucken"), Client);
    Navigator = new DBNavigator(Client, DBNavigator::Moving);
    Navigator->setDataSet(&module.Qy_OPListe);
    top->addWidget(SB_Daten);
    top->addWidget(SB_Drucken);
    top->addWidget(Navigator);
    top->addStretch();
    all->addLayout(top);

    auto* criteria = new QHBoxLayout;
    auto* form = new QFormLayout;
    E_Faellig = new QLineEdit(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")), Client);
    CB_Sortierung = new QComboBox(Client);
    // SB_DatenClick passes the index of the chosen entry, not its text, so the entries have to
    // stay in the order opListenSortierungen gives them.
    CB_Sortierung->addItems(opListenSortierungen());
    form->addRow(QStringLiteral("Fälligkeit bis"), E_Faellig);
    form->addRow(QStringLiteral("Sortierung"), CB_Sortierung);
    E_VonAdresse = new QLineEdit(QStringLiteral("0"), Client);
    E_BisAdresse = new QLineEdit(QStringLiteral("99999"), Client);
    SB_VonAdresse = new QPushButton(QStringLiteral("..."), Client);
    SB_BisAdresse = new QPushButton(QStringLiteral("..."), Client);
    for (auto [label, edit, button] : {std::tuple{"Von Adressnummer", E_VonAdresse, SB_VonAdresse},
                                       std::tuple{"Bis Adressnummer", E_BisAdresse, SB_BisAdresse}}) {
        auto* row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(button);
        form->addRow(QString::fromUtf8(label), row);
        // A lambda cannot capture a structured binding before C++20, hence the plain pointer.
        // Button and F4 then run the same search for their own field.
        QLineEdit* e = edit;
        connect(button, &QPushButton::clicked, this, [this, e] { Suche(e); });
        onF4(edit, [this, e] { Suche(e); });
    }
    criteria->addLayout(form);
    auto* typ = new QGroupBox(Client);
    auto* typLayout = new QVBoxLayout(typ);
    RB_Forderungen = new QRadioButton(QStringLiteral("Forderungen"), typ);
    RB_Verbindlichkeiten = new QRadioButton(QStringLiteral("Verbindlichkeiten"), typ);
    RB_Forderungen->setChecked(true);
    typLayout->addWidget(RB_Forderungen);
    typLayout->addWidget(RB_Verbindlichkeiten);
    criteria->addWidget(typ);
    auto* za = new QGroupBox(QStringLiteral("Zahlarten"), Client);
    auto* zaLayout = new QVBoxLayout(za);
    CLB_Zahlarten = new QListWidget(za);
    // Two columns of kinds, as many rows as they need.
    CLB_Zahlarten->setFlow(QListView::TopToBottom);
    CLB_Zahlarten->setWrapping(true);
    zaLayout->addWidget(CLB_Zahlarten);
    criteria->addWidget(za, 1);
    all->addLayout(criteria);

    Grid = new DBGrid(Client);
    Grid->setAlternatingRowColors(true);
    Grid->setModel(columnsModel(module.Qy_OPListe, this,
                                {{"BE_BELEGART", "Art"}, {"BE_NUMMER", "Belegnummer"}, {"BE_DATUM", "Belegdatum"},
                                 {"BE_ADRESSNR", "AdressNr"}, {"BE_NAME1", "Name"}, {"BE_PLZ", "PLZ"}, {"BE_ORT", "Ort"},
                                 {"BE_FALLDAT", "Fälligkeit"}, {"BE_BRUTTO", "Brutto"}, {"BE_ZAHLBETRAG", "Zahlbetrag"},
                                 {"BE_ZAHLART", "Zahlart"}}));
    all->addWidget(Grid, 1);

    connect(SB_Daten, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("OPL-(6) "), [&] { SB_DatenClick(); }); });
    connect(SB_Drucken, &QPushButton::clicked, this,
            [this] { runTagged(QStringLiteral("OPL-(8) "), [&] { SB_DruckenClick(); }); });
    // clicked fires on a click, not on setChecked, and also when the button was already chosen;
    // such a click closes the list too.
    for (QRadioButton* rb : {RB_Forderungen, RB_Verbindlichkeiten})
        connect(rb, &QRadioButton::clicked, this, [this] { TypClick(); });
    // Works on the current record of the query, not on the clicked index, and so can pass
    // BE_KENNZEICHEN, which the grid does not show.
    connect(Grid, &QTableView::doubleClicked, this, [this] {
        kh::db::DataSet& q = m_module.Qy_OPListe;
        if (!BelegInfoZeigen || !q.Active() || q.IsEmpty())
            return;
        BelegInfoZeigen(q.FieldByName(QStringLiteral("BE_KENNZEICHEN")).asString(),
                        q.FieldByName(QStringLiteral("BE_BELEGART")).asString(),
                        q.FieldByName(QStringLiteral("BE_NUMMER")).asInteger());
    });
}

TFrm_OPListen::~TFrm_OPListen() = default;

void TFrm_OPListen::FormActivate()
{
    TFrm_Standard::FormActivate();
    // Once at show: back from the print dialog the chosen order and kinds stay.
    if (m_gefuellt)
        return;
    // Set before the fill, so that even after a failed one the next activation does not append the
    // payment kinds a second time.
    m_gefuellt = true;
    runTagged(QString(), [&] {
        InitFormular(this);
        CB_Sortierung->setCurrentIndex(0);
        m_zahlarten.Open();
        for (const auto& [name, nr] : opZahlarten(m_zahlarten)) {
            auto* item = new QListWidgetItem(name, CLB_Zahlarten);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            item->setData(Qt::UserRole, nr);
        }
        // The items hold their own name and number, so the code list need not stay open.
        m_zahlarten.Close();
    });
}

void TFrm_OPListen::FormClose()
{
    // Addressed to the connection and not to Qy_OPListe alone, so a dataset that another window
    // has open on it is affected too.
    runTagged(QString(), [&] { m_module.Qy_OPListe.connection()->closeAllDataSets(); });
    TFrm_Standard::FormClose();
}

void TFrm_OPListen::TypClick()
{
    m_module.Qy_OPListe.Close();
}

void TFrm_OPListen::Suche(QLineEdit* edit)
{
    const std::function<QVariant()>& suche = RB_Forderungen->isChecked() ? SucheKunden : SucheLiefer;
    if (!suche)
        return;
    const QVariant v = suche();
    // A null or empty result counts as a search left without a choice; the address typed so far
    // stays.
    if (!v.isNull() && !v.toString().isEmpty())
        edit->setText(v.toString());
}

void TFrm_OPListen::SB_DatenClick()
{
    // The date and the address bounds go in as typed; a false from OPListeSetzen is reported as an
    // invalid date. With no kind ticked, zahlarten is an empty list.
    OPListenAuswahl a;
    a.forderungen = RB_Forderungen->isChecked();
    a.faelligkeit = E_Faellig->text();
    a.vonAdresse = E_VonAdresse->text();
    a.bisAdresse = E_BisAdresse->text();
    a.sortierung = CB_Sortierung->currentIndex();
    for (int i = 0; i < CLB_Zahlarten->count(); ++i)
        if (CLB_Zahlarten->item(i)->checkState() == Qt::Checked)
            a.zahlarten << CLB_Zahlarten->item(i)->data(Qt::UserRole).toInt();
    if (!OPListeSetzen(m_module.Qy_OPListe, a)) {
        showInformation(QStringLiteral("ungültiges Datum"));
        return;
    }
    // A snapshot taken with the list: changing the order afterwards without preparing the data
    // again does not alter what is printed about it. A refused date returns earlier and leaves the
    // previous values in place.
    m_werte = {E_Faellig->text(), CB_Sortierung->currentText(),
               a.forderungen ? QStringLiteral("Forderungen") : QStringLiteral("Verbindlichkeiten")};
    m_module.Qy_OPListe.Open();
}

void TFrm_OPListen::SB_DruckenClick()
{
    if (!Drucken)
        return;
    // The values of the list printed (an empty row before the first list).
    const QVariantList names{QStringLiteral("Faelligkeit"), QStringLiteral("Sortierung"), QStringLiteral("Typ")};
    // names and values pair up by position, so the three names have to keep the order in which
    // SB_DatenClick fills m_werte: due date, order, side.
    const QVariantList values = m_werte.isEmpty() ? QVariantList{QString(), QString(), QString()} : m_werte;
    Drucken(m_module.Qy_OPListe, names, values, QStringLiteral("OP*.rtm"), QStringLiteral("OP-Listen"));
}

} // namespace kh
