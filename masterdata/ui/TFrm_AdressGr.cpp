/*
 * Builds the edit form for the address groups on the shared code-table form. The constructor lays
 * out inputs and grid columns against the AG_ fields and sets size, tags and key field. The rows
 * become available when Oeffnen opens the table, and Schliessen closes it again; both are
 * overrides that nothing in this class calls itself.
 */
#include "masterdata/ui/TFrm_AdressGr.h"

#include "masterdata/TDMSTAMM.h"

#include "core/db/Field.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace kh {

namespace {

// Oeffnen gives these four fields the percent display format. A further percentage field needs an
// entry here besides its input and its grid column.
const QStringList kProzentFelder{QStringLiteral("AG_RAB"), QStringLiteral("AG_ENTS"), QStringLiteral("AG_VERG"),
                                 QStringLiteral("AG_PROVISION")};

} // namespace

TFrm_AdressGr::TFrm_AdressGr(TDMSTAMM& stamm, QWidget* parent)
    : CodeTableForm(stamm.Tb_AdressGr, parent)
    , m_stamm(stamm)
{
    setObjectName(QStringLiteral("Frm_AdressGr"));
    setWindowTitle(QStringLiteral("Adressgruppen"));
    DesignHeight = 385;
    DesignWidth = 460;
    OeffnenTag = QStringLiteral("AGR-(4)");
    SchliessenTag = QStringLiteral("AGR-(6)");
    FrageTag = QStringLiteral("AGR-(8)");

    NummerFeld = addEdit(QStringLiteral("Nummer"), QStringLiteral("AG_NR"), 5);
    EinfuegeFeld = NummerFeld;
    addEdit(QStringLiteral("Bezeichnung"), QStringLiteral("AG_BEZ"), 30);
    CB_Preisliste = new QComboBox(Detail);
    CB_Preisliste->setObjectName(QStringLiteral("AG_PLISTE"));
    // The number beside the text is the entry's item data: 0, then 1 to 10, then 99 for no list.
    // With n = 3 the loop adds "Preisliste 3" carrying the value 3.
    CB_Preisliste->addItem(QStringLiteral("Lagertabelle"), 0);
    for (int n = 1; n <= 10; ++n)
        CB_Preisliste->addItem(QStringLiteral("Preisliste %1").arg(n), n);
    CB_Preisliste->addItem(QStringLiteral("ohne Preisliste"), 99);
    DetailLayout->addRow(QStringLiteral("Preisliste"), CB_Preisliste);
    Binder->bind(CB_Preisliste, QStringLiteral("AG_PLISTE"));
    addEdit(QStringLiteral("Rabatt"), QStringLiteral("AG_RAB"));
    addEdit(QStringLiteral("Entsorgung"), QStringLiteral("AG_ENTS"));
    addEdit(QStringLiteral("Rückvergütung"), QStringLiteral("AG_VERG"));
    addEdit(QStringLiteral("Provision"), QStringLiteral("AG_PROVISION"));
    addCheck(QStringLiteral("Adress-Artikel-Info"), QStringLiteral("AG_ADRART"));
    addCheck(QStringLiteral("ohne Pfandberechnungen"), QStringLiteral("AG_Pfand"));
    DetailLayout->addRow(new QLabel(QStringLiteral("Adressgruppe 0 = <ohne>"), Detail));

    setGridColumns({{QStringLiteral("AG_NR"), QStringLiteral("Nummer")},
                    {QStringLiteral("AG_BEZ"), QStringLiteral("Adressgruppenbezeichnung")},
                    {QStringLiteral("AG_RAB"), QStringLiteral("Rabatt")},
                    {QStringLiteral("AG_ENTS"), QStringLiteral("Entsorgung")},
                    {QStringLiteral("AG_VERG"), QStringLiteral("Rückvergütung")},
                    {QStringLiteral("AG_PROVISION"), QStringLiteral("Provision")}});
}

void TFrm_AdressGr::Oeffnen()
{
    // The fields are looked up by name after Open, so the format is set anew at each opening.
    m_stamm.Tb_AdressGr.Open();
    for (const QString& feld : kProzentFelder)
        m_stamm.Tb_AdressGr.FieldByName(feld).setDisplayFormat(QStringLiteral("0.00#,## %"));
}

void TFrm_AdressGr::Schliessen()
{
    m_stamm.Tb_AdressGr.Close();
}

} // namespace kh
