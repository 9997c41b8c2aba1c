/*
 * Builds a modal window around a line dataset that belongs to the caller: a read-only grid picks
 * the line, and two form columns show its fields. Grid and fields share that one dataset, so there
 * is no copy to load or write back. The grid cursor selects the record, the binder fills the
 * controls from it and takes edits back into it. Closing the window settles an edit that is still
 * open.
 */
#include "documents/ui/TFrm_Kalkulation.h"

#include "documents/ui/EntryDialogFields.h"
#include "documents/ui/EntryDialogs.h"

#include "core/db/DataSet.h"
#include "core/db/DataSetModel.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DataBinder.h"
#include "core/ui/GridCursor.h"
#include "core/ui/UiServices.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>

namespace kh {

using kh::db::DataSet;

namespace {

struct Feld
{
    // Plain ASCII field name, read as Latin-1; the label can hold umlauts and is therefore read as
    // UTF-8.
    const char* name;
    const char* label;
};

// The order here is the row order on screen, and the constructor inserts the price type at a fixed
// row among these entries. Adding or removing one of the first six means adjusting that row number
// too.
constexpr Feld kNurLesen[] = {
    {"BP_KART_ANZAHL", "Kolli"},   {"BP_ST_KG", "St/Kg"},         {"BP_MENGE", "Menge"},
    {"BP_GEWICHT", "Gewicht"},     {"BP_MASSE", "Masse"},         {"BP_EINZELPREIS", "Einzelpreis"},
    {"BP_WARENWERT", "Warenwert"}, {"BP_NETTO", "Nettowert"},     {"BP_EKPREIS", "EK-Preis"},
    {"BP_KOLLIPREIS", "Kollipreis"}, {"BP_STSATZ", "ST-Satz%"},   {"BP_MWST", "MWST"},
    {"BP_LMENGE", "Lagermenge"},   {"BP_LPREIS", "Lagerpreis"},   {"BP_LWERT", "Lagerwert"},
    {"BP_RABATTDM", "Rabattwert"}, {"BP_ENTSORGUNGDM", "Entsorgungswert"}, {"BP_VERGDM", "RV-Wert"},
    {"BP_PROVDM", "Provisionswert"},
};

constexpr Feld kAenderbar[] = {
    {"BP_RABATT", "Rabatt"},       {"BP_ENTSORGUNG", "Entsorgung"}, {"BP_VERGUETUNG", "Vergütung"},
    {"BP_PROVISION", "Provision"}, {"BP_DSDFAKT", "DSD-Faktor"},   {"BP_DSDPREIS", "DSD-Preis"},
    {"BP_KST", "KST"},             {"BP_KTR", "KTR"},               {"BP_KART", "KART"},
    {"BP_KJEP", "Kolli/Pal."},     {"BP_KZ1", "Zusatz 1"},          {"BP_KZ2", "Zusatz 2"},
};

} // namespace

TFrm_Kalkulation::TFrm_Kalkulation(DataSet& zeilen, QWidget* parent)
    : TFrm_Standard(parent)
    , m_zeilen(zeilen)
{
    setObjectName(QStringLiteral("Frm_Kalkulation"));
    setWindowTitle(QStringLiteral("Kalkulation"));
    DesignHeight = 560;
    DesignWidth = 900;
    // Has to exist before the field loops below, which hand it to boundEdit for each control.
    DS_Position = new DataBinder(zeilen, this);
    connect(DS_Position, &DataBinder::writeFailed, this, [](const QString& m) { reportError(m); });

    auto* h = new QHBoxLayout(Client);
    DBG_Positionen = new DBGrid(Client);
    DBG_Positionen->setObjectName(QStringLiteral("DBG_Positionen"));
    auto* model = new kh::db::DataSetModel(zeilen, DBG_Positionen);
    model->setReadOnly(true);
    const std::pair<const char*, const char*> spalten[] = {
        {"BP_POSNR", "Nr."}, {"BP_POSART", "Art"}, {"BP_HAUPTARTIKEL", "Artikel"}, {"BP_BEZEICHNUNG", "Bezeichnung"}};
    QStringList namen;
    // The array order becomes the column order, because the names are collected here and passed to
    // setColumns in one go.
    for (const auto& [feld, titel] : spalten) {
        namen << QLatin1String(feld);
        model->setColumnTitle(QLatin1String(feld), QString::fromUtf8(titel));
    }
    model->setColumns(namen);
    DBG_Positionen->setModel(model);
    moveCursorWithGrid(DBG_Positionen, zeilen);
    h->addWidget(DBG_Positionen, 1);

    auto* links = new QFormLayout;
    auto* rechts = new QFormLayout;
    h->addLayout(links);
    h->addLayout(rechts);
    for (const Feld& f : kNurLesen) {
        const QString name = QLatin1String(f.name);
        Felder.insert(name, boundEdit(*DS_Position, links, QString::fromUtf8(f.label), name, true));
    }
    CB_Preisart = new QComboBox(Client);
    CB_Preisart->setObjectName(QStringLiteral("DB_BP_PREISART"));
    CB_Preisart->addItem(QStringLiteral("Kolli"), 0);
    CB_Preisart->addItem(QStringLiteral("kg"), 1);
    CB_Preisart->addItem(QStringLiteral("Stück"), 2);
    CB_Preisart->addItem(QStringLiteral("m²"), 3);
    DS_Position->bind(CB_Preisart, QStringLiteral("BP_PREISART"));
    // A combo box has no read-only mode as a line edit has, so disabling it is what keeps the user
    // from changing the price type.
    CB_Preisart->setEnabled(false);
    // Rows count from 0: with one row per field, Einzelpreis is row 5, so the price type lands at
    // row 6 and pushes Warenwert to row 7.
    links->insertRow(6, QStringLiteral("Preisart"), CB_Preisart);
    Felder.insert(QStringLiteral("BP_PREISART"), CB_Preisart);
    for (const Feld& f : kAenderbar) {
        const QString name = QLatin1String(f.name);
        Felder.insert(name, boundEdit(*DS_Position, rechts, QString::fromUtf8(f.label), name, false));
    }
}

TFrm_Kalkulation::~TFrm_Kalkulation()
{
    // The view lets go of the model before it is deleted, so it never holds a dangling pointer.
    // Deleting the model also takes it off the grid's child list, so the grid does not delete it a
    // second time.
    if (DBG_Positionen) {
        QAbstractItemModel* m = DBG_Positionen->model();
        DBG_Positionen->setModel(nullptr);
        delete m;
    }
}

void TFrm_Kalkulation::FormClose()
{
    TFrm_Standard::FormClose();
    // A change typed last is posted as moving to another line would post it,
    // so the caller gets its line back in browse with the rules applied.
    runTagged(QStringLiteral("KAL-(1) "), [this] {
        // A dataset that is already closed has no edit to settle and is skipped.
        if (m_zeilen.Active())
            m_zeilen.CheckBrowseMode();
    });
}

// Blocks until the window closes and returns its result code. The window keeps only a reference,
// so the dataset must outlive this call.
int ZeigeKalkulation(DataSet& zeilen)
{
    TFrm_Kalkulation fenster(zeilen, applicationMainWindow());
    return fenster.exec();
}

} // namespace kh
