/*
 * Builds the editing window for the tax key table: labelled edits for one record, a group box with
 * four contra-account edits, and a grid over columns of the same table. The constructor passes the
 * table of the TDMSTAMM module to CodeTableForm and lays out the controls. Rows become available
 * when Oeffnen opens that table, and Schliessen closes it again; the window holds only a reference
 * to the module, which must outlive it.
 */
#include "masterdata/ui/TFrm_Steuer.h"

#include "masterdata/TDMSTAMM.h"

#include <QGroupBox>
#include <QFormLayout>
#include <QLineEdit>

namespace kh {

TFrm_Steuer::TFrm_Steuer(TDMSTAMM& stamm, QWidget* parent)
    : CodeTableForm(stamm.TB_Steuer, parent)
    , m_stamm(stamm)
{
    setObjectName(QStringLiteral("Frm_Steuer"));
    setWindowTitle(QStringLiteral("Steuerschlüssel"));
    DesignHeight = 450;
    DesignWidth = 685;
    // Errors of this window reach the handler as they are.

    addEdit(QStringLiteral("Nummer"), QStringLiteral("SS_NR"), 0, true);
    EinfuegeFeld = addEdit(QStringLiteral("Bezeichnung"), QStringLiteral("SS_BEZ"));
    addEdit(QStringLiteral("Steuersatz"), QStringLiteral("SS_SATZ"));
    auto* konten = new QGroupBox(QStringLiteral("Fibu-Gegenkonten"), Detail);
    auto* kontenLayout = new QFormLayout(konten);
    // Pairs each column with its caption. The tooltips in hinweise are matched by index, so both
    // lists need the same length and order: index 2 joins SS_KONTO3, "EG-Identnr." and "mit
    // Identnummer".
    const QList<QPair<QString, QString>> kontoFelder{
        {QStringLiteral("SS_KONTO1"), QStringLiteral("Inland")},
        {QStringLiteral("SS_KONTO2"), QStringLiteral("EG-Inlandst.")},
        {QStringLiteral("SS_KONTO3"), QStringLiteral("EG-Identnr.")},
        {QStringLiteral("SS_KONTO4"), QStringLiteral("Drittland")},
    };
    const QStringList hinweise{QStringLiteral("Kunde/Lief. im Inland"), QStringLiteral("Kunde/Lief. \r\nohne Identnummer"),
                               QStringLiteral("Kunde/Lief. \r\nmit Identnummer"),
                               QStringLiteral("Kunde/Lief. \r\naus nicht EG-Ausland")};
    for (int i = 0; i < kontoFelder.size(); ++i) {
        // These edits belong in the group box's own layout, so they are created, named and bound
        // here instead of through addEdit.
        auto* edit = new QLineEdit(konten);
        edit->setObjectName(kontoFelder[i].first);
        // Works on a copy, because remove changes the string in place and hinweise is const. Only
        // the \n stays, which breaks the tooltip into two lines.
        edit->setToolTip(QString(hinweise[i]).remove(u'\r'));
        kontenLayout->addRow(kontoFelder[i].second, edit);
        Binder->bind(edit, kontoFelder[i].first);
    }
    DetailLayout->addRow(konten);
    addEdit(QStringLiteral("Kostenstelle"), QStringLiteral("SS_KST"));
    addEdit(QStringLiteral("Skonto-Kto."), QStringLiteral("SS_SKONTO"));
    addEdit(QStringLiteral("FIBU-Kennzeichen"), QStringLiteral("SS_KZFIBU"));

    setGridColumns({{QStringLiteral("SS_NR"), QStringLiteral("Lfd.-Nr.")},
                    {QStringLiteral("SS_BEZ"), QStringLiteral("Bezeichnung")},
                    {QStringLiteral("SS_SATZ"), QStringLiteral("Steuersatz")},
                    {QStringLiteral("SS_KONTO1"), QStringLiteral("K. Inland")},
                    {QStringLiteral("SS_KONTO2"), QStringLiteral("K EG-Inland")},
                    {QStringLiteral("SS_KONTO3"), QStringLiteral("K. EG-Identnr")},
                    {QStringLiteral("SS_KONTO4"), QStringLiteral("K. Drittland")}});
}

void TFrm_Steuer::Oeffnen()
{
    m_stamm.TB_Steuer.Open();
}

void TFrm_Steuer::Schliessen()
{
    m_stamm.TB_Steuer.Close();
}

} // namespace kh
