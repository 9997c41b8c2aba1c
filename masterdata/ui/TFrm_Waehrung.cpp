/*
 * Builds the currency window over the module's currency table and adds two actions to the plain
 * table form: a test that puts the current rate into words, and a modal dialog for changing the
 * home currency. Both buttons run their handlers through runTagged. The actions work on the table
 * that Oeffnen opens and Schliessen closes, and the test moves that table's cursor.
 */
#include "masterdata/ui/TFrm_Waehrung.h"

#include "masterdata/TDMSTAMM.h"
#include "masterdata/WaehrungsTest.h"
#include "masterdata/ui/TFrm_HWUM.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Field.h"
#include "core/ui/UiServices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kh {

TFrm_Waehrung::TFrm_Waehrung(TDMSTAMM& stamm, TDMBASIS* basis, QWidget* parent)
    : CodeTableForm(stamm.TB_Waehrung, parent)
    , m_stamm(stamm)
    , m_basis(basis)
{
    setObjectName(QStringLiteral("Frm_Waehrung"));
    setWindowTitle(QStringLiteral("Währungen"));
    DesignHeight = 370;
    DesignWidth = 530;
    OeffnenTag = QStringLiteral("WAE-(2) ");
    SchliessenTag = QStringLiteral("WAE-(3) ");
    EinfuegenTag = QStringLiteral("WAE-(4) ");
    FrageTag = QStringLiteral("WAE-(5) ");

    NummerFeld = nullptr;
    QLineEdit* nummer = addEdit(QStringLiteral("Nummer"), QStringLiteral("WA_NR"), 0, true);
    // Oeffnen finds this edit again by its object name to give it the focus. If the two names
    // differ, the lookup returns null and the focus is silently not set.
    nummer->setObjectName(QStringLiteral("WA_NR"));
    addEdit(QStringLiteral("FIBU-Nummer"), QStringLiteral("WA_FIBU"), 5);
    addEdit(QStringLiteral("Faktor"), QStringLiteral("WA_FAKTOR"));
    EinfuegeFeld = addEdit(QStringLiteral("Bezeichnung"), QStringLiteral("WA_BEZEICHNUNG"), 20);
    addEdit(QStringLiteral("Nachkommastellen"), QStringLiteral("WA_NK"));
    addEdit(QStringLiteral("Kürzel"), QStringLiteral("WA_KUEZEL"), 5);
    addCheck(QStringLiteral("EURO-Währung   "), QStringLiteral("WA_EUROKZ"));

    auto* hinweis = new QLabel(
        QStringLiteral("H I N W E I S\n"
                       "Die Hauswährung ist die Nummer \"1\" . Kurse beziehen sich immer auf die Hauswährung. \n"
                       "Beispiel :    Nr. 1=€ ,    Nr. 2=$,  Kurs  = 0.8         1 $ = 0.8 €"),
        Client);
    hinweis->setObjectName(QStringLiteral("LB_Hinweis"));
    hinweis->setWordWrap(true);
    // The hint goes in at index 2 and the button row at index 3, directly beneath it. The order of
    // the two inserts matters, because index 3 already counts the hint.
    Body->insertWidget(2, hinweis);

    auto* knoepfe = new QHBoxLayout;
    SB_Umstellung = new QPushButton(QStringLiteral("Hauswährungsumstellung"), Client);
    SB_Umstellung->setObjectName(QStringLiteral("SB_Umstellung"));
    SB_Umstellung->setToolTip(QStringLiteral("Startet die Umstellung der HAuswährung"));
    // UmstellungClick can throw, so it is called inside runTagged and not straight from the
    // signal. Both buttons pass an empty tag, unlike the tagged steps named at the top.
    connect(SB_Umstellung, &QPushButton::clicked, this,
            [this] { runTagged(QString(), [this] { UmstellungClick(); }); });
    SB_Test = new QPushButton(QStringLiteral("Test"), Client);
    SB_Test->setObjectName(QStringLiteral("SB_Test"));
    connect(SB_Test, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { TestClick(); }); });
    knoepfe->addWidget(SB_Umstellung);
    knoepfe->addWidget(SB_Test);
    knoepfe->addStretch();
    Body->insertLayout(3, knoepfe);

    setGridColumns({{QStringLiteral("WA_NR"), QStringLiteral("Lfd.-Nr.")},
                    {QStringLiteral("WA_BEZEICHNUNG"), QStringLiteral("Bezeichnung")},
                    {QStringLiteral("WA_KUEZEL"), QStringLiteral("Kürzel")},
                    {QStringLiteral("WA_FAKTOR"), QStringLiteral("Faktor")},
                    {QStringLiteral("WA_NK"), QStringLiteral("NK")},
                    {QStringLiteral("WA_FIBU"), QStringLiteral("FIBU-Nr.")}});
}

void TFrm_Waehrung::Oeffnen()
{
    m_stamm.TB_Waehrung.Open();
    if (QWidget* nummer = Detail->findChild<QWidget*>(QStringLiteral("WA_NR")))
        nummer->setFocus();
}

void TFrm_Waehrung::Schliessen()
{
    m_stamm.TB_Waehrung.Close();
}

void TFrm_Waehrung::TestClick()
{
    kh::db::DataSet& t = m_stamm.TB_Waehrung;
    // A closed or empty table has no current row to test, so the click ends without a message.
    if (!t.Active() || t.IsEmpty())
        return;
    QString text;
    try {
        t.CheckBrowseMode();
        // FieldByName reads the current row, so the chosen currency's values must be saved before
        // Locate moves the cursor.
        const double faktor = t.FieldByName(QStringLiteral("WA_FAKTOR")).asFloat();
        const QString kuerzel = t.FieldByName(QStringLiteral("WA_KUEZEL")).asString().trimmed();
        // The home currency is number 1 (a row inserted a moment ago may stand before it).
        if (!t.Locate(QStringLiteral("WA_NR"), 1))
            t.First();
        // The same fields now give the home currency's values. In the hint's example with row 2
        // current, kuerzel is "$" and faktor 0.8 from before the move, and hausKuerzel is now "€".
        // If no row has number 1, the first row takes its place.
        const double hausFaktor = t.FieldByName(QStringLiteral("WA_FAKTOR")).asFloat();
        const QString hausKuerzel = t.FieldByName(QStringLiteral("WA_KUEZEL")).asString().trimmed();
        text = waehrungsTestText(kuerzel, faktor, hausKuerzel, hausFaktor);
    } catch (const std::exception&) {
        // A std::exception from the reads, the move or the text builder ends here as a plain
        // "Fehler" in the same message box, so it does not reach runTagged.
        text = QStringLiteral("Fehler");
    }
    showInformation(text);
}

void TFrm_Waehrung::UmstellungClick()
{
    // The window can be built without the code-list module; the pointer is checked only here,
    // before it is dereferenced for the dialog.
    if (!m_basis)
        throw TaggedError(QStringLiteral("Das Code-Listen-Modul fehlt."));
    // exec blocks until the dialog is closed, and the dialog is destroyed when this method
    // returns, so the references it is given stay valid throughout.
    TFrm_HWUM umstellung(m_stamm, *m_basis, this);
    umstellung.exec();
}

} // namespace kh
