/*
 * Builds the entry form for one code table, the packaging materials with their rate, on top of
 * CodeTableForm. The constructor hands TB_GruenerPunkt to the base class, adds the entry fields
 * and grid columns, and then moves the base's Detail panel and Grid onto the first tab of a page
 * control whose second tab holds a read-only text. Oeffnen and Schliessen open and close that
 * table, which belongs to the data module and not to the form.
 */
#include "masterdata/ui/TFrm_DSD.h"

#include "masterdata/TDMSTAMM.h"

#include "core/ui/DBGrid.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kh {

TFrm_DSD::TFrm_DSD(TDMSTAMM& stamm, QWidget* parent)
    : CodeTableForm(stamm.TB_GruenerPunkt, parent)
    , m_stamm(stamm)
{
    setObjectName(QStringLiteral("Frm_DSD"));
    setWindowTitle(QStringLiteral("DSD-Stammdaten"));
    DesignHeight = 460;
    DesignWidth = 480;
    OeffnenTag = QStringLiteral("DSD-(0) ");
    SchliessenTag = QStringLiteral("DSD-(2) ");
    FrageTag = QStringLiteral("DSD-(2) ");

    addEdit(QStringLiteral("Materialnummer"), QStringLiteral("GP_MatNr"), 3);
    addEdit(QStringLiteral("Materialbezeichnung"), QStringLiteral("GP_MatBez"), 50);
    // The rate has a unit sign beside its field, so this row is put together by hand: a container
    // with the line edit and the "€" label becomes one form row, and the edit has to be bound
    // through Binder separately.
    auto* preis = new QWidget(Detail);
    auto* preisZeile = new QHBoxLayout(preis);
    preisZeile->setContentsMargins(0, 0, 0, 0);
    auto* preisFeld = new QLineEdit(preis);
    preisFeld->setObjectName(QStringLiteral("GP_DMKg"));
    preisZeile->addWidget(preisFeld);
    preisZeile->addWidget(new QLabel(QStringLiteral("€"), preis));
    DetailLayout->addRow(QStringLiteral("Preis/kg oder Stück"), preis);
    Binder->bind(preisFeld, QStringLiteral("GP_DMKg"));

    setGridColumns({{QStringLiteral("GP_MATNR"), QStringLiteral("Material-KZ")},
                    {QStringLiteral("GP_MATBEZ"), QStringLiteral("Materialbezeichnung")},
                    {QStringLiteral("GP_DMKG"), QStringLiteral("Preis / kg")}});

    // The panel and the grid go onto the first page; the second explains the scheme.
    Seiten = new QTabWidget(Client);
    Seiten->setObjectName(QStringLiteral("PageControl1"));
    auto* stammSeite = new QWidget;
    auto* stammLayout = new QVBoxLayout(stammSeite);
    // Both widgets still sit in Body's layout. They are taken out before stammLayout receives
    // them, which also makes stammSeite their parent; the page control then fills the place in
    // Body.
    Body->removeWidget(Detail);
    Body->removeWidget(Grid);
    stammLayout->addWidget(Detail);
    stammLayout->addWidget(Grid, 1);
    Seiten->addTab(stammSeite, QStringLiteral("Stammdaten"));
    ME_Information = new QPlainTextEdit(informationsText());
    ME_Information->setObjectName(QStringLiteral("ME_Information"));
    ME_Information->setReadOnly(true);
    Seiten->addTab(ME_Information, QStringLiteral("Information"));
    Body->addWidget(Seiten, 1);
}

QString TFrm_DSD::informationsText()
{
    return QStringLiteral(
        "Beteiligung an einem dualen System\n"
        "\n"
        "Seit dem 1. Januar 2009 muss sich nach der Verpackungsverordnung an einem dualen System "
        "beteiligen, wer mit Ware befüllte Verkaufsverpackungen, die beim privaten Endverbraucher "
        "anfallen, erstmals in den Verkehr bringt.\n"
        "\n"
        "Das sind vor allem:\n"
        "- die Erstinverkehrbringer, die Verpackungen zum ersten Mal mit Ware befüllen und abgeben;\n"
        "- bei Serviceverpackungen (zum Beispiel Tüten und Schalen, die erst bei der Abgabe an den "
        "Kunden befüllt werden) der Letztvertreiber, sofern nicht schon sein Vorlieferant die "
        "Verpackung beteiligt hat;\n"
        "- Importeure, die verpackte Ware in Deutschland in den Verkehr bringen.\n"
        "\n"
        "Die Materialien dieser Tabelle tragen je Kilogramm oder Stück das Entgelt, mit dem die "
        "Auswertung der Verpackungsmengen rechnet.");
}

void TFrm_DSD::Oeffnen()
{
    // The format is set again at each opening. Its picture has two fixed and two optional
    // decimals: 0.5 is shown with two, 0.1234 with all four.
    m_stamm.TB_GruenerPunkt.Open();
    // The levy rate is an amount: to the cent, with the finer decimals the rates have.
    m_stamm.TB_GruenerPunkt.FieldByName(QStringLiteral("GP_DMKG")).setDisplayFormat(QStringLiteral("#,##0.00##"));
}

void TFrm_DSD::Schliessen()
{
    m_stamm.TB_GruenerPunkt.Close();
}

} // namespace kh
