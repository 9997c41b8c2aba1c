#include "documentflow/ui/OrderInfoPages.h"

#include "documentflow/TDMAUFTRAG.h"
#include "documentflow/ui/FieldDisplay.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include <utility>

namespace kh {

namespace {

using Eintraege = std::initializer_list<std::pair<const char*, const char*>>;

// A box of "title: value" rows over fields of ds, two pairs a row.
QGroupBox* block(QWidget* parent, const QString& title, kh::db::DataSet& ds, Eintraege eintraege)
{
    auto* box = new QGroupBox(title, parent);
    auto* l = new QGridLayout(box);
    int i = 0;
    for (const auto& [text, feld] : eintraege) {
        auto* anzeige = new FieldDisplay(ds, QString::fromLatin1(feld), box);
        anzeige->setObjectName(QStringLiteral("INF_") + QString::fromLatin1(feld));
        l->addWidget(new QLabel(QString::fromUtf8(text), box), i / 2, (i % 2) * 2);
        l->addWidget(anzeige, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    return box;
}

} // namespace

QWidget* positionsInfoSeite(TDMAUFTRAG& m, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* l = new QGridLayout(page);
    l->addWidget(block(page, QStringLiteral("Position"), m.Tb_BelegPos,
                       {{"Steuerschlüssel", "BP_SS"}, {"Pfandnummer", "BP_PFANDNR"}, {"Lieferdatum", "BP_LIEFDAT"},
                        {"Rückvergütung", "BP_VERGUETUNG"}, {"Entsorgung", "BP_ENTSORGUNG"}, {"Rabatt", "BP_RABATT"},
                        {"Provision", "BP_PROVISION"}, {"Belegdatum", "BP_DATUM"}, {"Adressnummer", "BP_ADRESSNR"},
                        {"Erzeuger", "BP_ERZEUGER"}, {"Preisart", "BP_PREISART"}, {"Referenz", "BP_KST"},
                        {"Partie", "BP_PARTIE"}, {"EAN-Code", "BP_EANCODE"}}),
                 0, 0);
    return page;
}

QWidget* belegInfoSeite(TDMAUFTRAG& m, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* l = new QGridLayout(page);
    l->addWidget(block(page, QStringLiteral("Lieferadresse"), m.Tb_Beleg,
                       {{"Name", "BE_L_NAME1"}, {"Name 2", "BE_L_NAME2"}, {"Straße", "BE_L_STRASSE"},
                        {"LKZ", "BE_L_LKZ"}, {"PLZ", "BE_L_PLZ"}, {"Ort", "BE_L_ORT"}}),
                 0, 0);
    l->addWidget(block(page, QStringLiteral("Belegwerte"), m.Tb_Beleg,
                       {{"Netto 0 %", "BE_NETTO0"}, {"Satz 1", "BE_STSATZ1"}, {"Netto 1", "BE_NETTO1"},
                        {"Satz 2", "BE_STSATZ2"}, {"Netto 2", "BE_NETTO2"}, {"Satz 3", "BE_STSATZ3"},
                        {"Netto 3", "BE_NETTO3"}, {"Satz 4", "BE_STSATZ4"}, {"Netto 4", "BE_NETTO4"},
                        {"Bruttowert", "BE_BRUTTO"}, {"Nettowarenwert", "BE_NETTOWARENWERT"}, {"Pfandwert", "BE_PFANDWERT"},
                        {"Netto", "BE_NETTO"}, {"Nebenkosten", "BE_NKWERT"}}),
                 0, 1);
    l->addWidget(block(page, QStringLiteral("Kopfdaten"), m.Tb_Beleg,
                       {{"Entsorgung", "BE_ENTSORGUNG"}, {"Rabatt", "BE_RABATT"}, {"Vergütung", "BE_VERGUETUNG"},
                        {"Provision", "BE_PROVISION"}, {"gedruckt", "BE_AUSGEDRUCKT"}, {"Druckdatum", "BE_DRUCKDATUM"},
                        {"Währung", "BE_WAEHRBEZ"}, {"Währ-Fakt.", "BE_WAEHRFAKT"}, {"Bearbeiter", "BE_USER"}}),
                 1, 0);
    auto* kunde = block(page, QStringLiteral("Kunden-Information"), m.Tb_Auftrag,
                        {{"Bemerkung 1", "AU_KBEM1"}, {"Bemerkung 2", "AU_KBEM2"}});
    l->addWidget(kunde, 1, 1);
    l->addWidget(block(page, QStringLiteral("Zahlungsbedingungen"), m.Tb_Beleg,
                       {{"Zahlungsbedingungen", "BE_ZB"}, {"Tage", "BE_ZBTAGE"}, {"Tage 1", "BE_ZBTAGE1"},
                        {"Tage 2", "BE_ZBTAGE2"}, {"Skonto 1", "BE_ZBSK1"}, {"Skonto 2", "BE_ZBSK2"},
                        {"Versandart", "BE_VERSANDART"}, {"Zahlart", "BE_ZAHLART"}}),
                 2, 0, 1, 2);
    return page;
}

} // namespace kh
