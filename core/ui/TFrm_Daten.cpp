/*
 * Puts two modal grid windows on datasets the caller owns: a viewer for query rows and a chooser
 * for the lots of an article. Each wraps its dataset in a read-only DataSetModel, shows it in a
 * DBGrid and ties that grid to the dataset's current row with followCursor. The chooser places a
 * colouring proxy between model and grid and offers only the columns its dataset has. The two free
 * functions build a window on the stack, run it and return the modal result, so the dataset must
 * outlive that call.
 */
#include "core/ui/TFrm_Daten.h"
#include "core/ui/DBNavigator.h"

#include "core/db/DataSet.h"
#include "core/db/DataSetModel.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DialogButtons.h"
#include "core/ui/GridCursor.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QColor>
#include <QHBoxLayout>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kh {

namespace {

// Background colours of the lot chooser's column groups.
class LotColours : public QIdentityProxyModel
{
public:
    // The source is kept a second time under its own type, because data() needs
    // fieldIndexOfColumn() and dataSet(), which the general model interface of the proxy does not
    // offer.
    LotColours(kh::db::DataSetModel* source, QObject* parent)
        : QIdentityProxyModel(parent)
        , m_source(source)
    {
        setSourceModel(source);
    }
    // Goes from column to field index to upper-case field name and picks the colour by that name,
    // so the colouring holds in whatever order the columns are shown. Other roles and unmatched
    // columns get the source model's answer.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::BackgroundRole) {
            // An identity proxy keeps the column numbers, so the proxy's column can be put to the
            // source model without mapping.
            const int field = m_source->fieldIndexOfColumn(index.column());
            // A column without a field (negative index) gets an empty name, which matches none of
            // the names below.
            const QString name = field >= 0 ? m_source->dataSet().fields(field).name().toUpper() : QString();
            if (name == QLatin1String("PA_BESTAND") || name == QLatin1String("PA_KOLLI"))
                return QColor(255, 255, 224); // stock: light yellow
            if (name == QLatin1String("PA_EKPREIS"))
                return QColor(204, 255, 204); // purchase price: light green
            if (name == QLatin1String("PA_VKPREIS"))
                return QColor(0, 255, 255);   // last sales price: aqua
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    kh::db::DataSetModel* m_source;
};

// The order of the entries is the order of the columns in the chooser. A new entry appears only
// where the lot dataset has a field of that name.
const struct
{
    const char* field;
    const char* title;
} kLotColumns[] = {
    {"PA_NUMMER", "Partie"},         {"PA_LIEFER", "Lieferant"},   {"PA_EKDATUM", "EK-Datum"},
    {"PA_TEXT", "Textinfo"},         {"PA_BESTAND", "Bestand"},    {"PA_KOLLI", "Kolli"},
    {"PA_EKMENGE", "EK-Menge"},      {"PA_EKKOLLI", "EK-Kolli"},   {"PA_EKPREIS", "EK-Preis"},
    {"PA_MHD", "MHD"},               {"PA_HERSTDAT", "Herst.-Dat"}, {"PA_VERWDAT", "Verw.-Dat."},
    {"PA_VKMENGE", "VK-Menge"},      {"PA_VKKOLLI", "VK-Kolli"},   {"PA_VKPREIS", "letzter VK-Preis"},
};

} // namespace

// ---- data viewer ------------------------------------------------------------------

TFrm_Daten::TFrm_Daten(kh::db::DataSet& daten, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_Daten"));
    setWindowTitle(QStringLiteral("Datenanzeige"));
    // Added to the existing flags, so that the window keeps what QDialog has set.
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    // Moving only: the viewer shows a query's rows, it changes none.
    DBNavigator1 = new DBNavigator(this, DBNavigator::Moving);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setDataSet(&daten);
    const OkCancelButtons buttons = makeOkCancelButtons(this, this);
    BB_OK = buttons.ok;
    BB_Cancel = buttons.cancel;

    DBG_DATEN = new DBGrid(this);
    DBG_DATEN->setObjectName(QStringLiteral("DBG_DATEN"));
    // The grid is the model's parent, so the model goes when the grid goes.
    auto* model = new kh::db::DataSetModel(daten, DBG_DATEN);
    model->setReadOnly(true);
    DBG_DATEN->setModel(model);
    followCursor(DBG_DATEN, daten);
    DBNavigator1->keepGridOnCursor(DBG_DATEN);

    auto* top = new QHBoxLayout;
    top->addWidget(DBNavigator1);
    top->addStretch(1);
    top->addWidget(BB_OK);
    top->addWidget(BB_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBG_DATEN, 1);
    resize(750, 520);
}

bool TFrm_Daten::event(QEvent* event)
{
    // On activation the grid service takes the grid: the layout stored for
    // this window, its title popup and the export.
    if (event->type() == QEvent::WindowActivate && !m_gridPrepared) {
        // Set before the service runs: a failed preparation is not tried again on the next
        // activation.
        m_gridPrepared = true;
        runIgnoringErrors([this] {
            if (uiServices().prepareGrid)
                uiServices().prepareGrid(this, DBG_DATEN);
        });
    }
    // The activation is only observed here; QDialog still has to handle each event itself.
    return QDialog::event(event);
}

int GetDaten(kh::db::DataSet& daten)
{
    TFrm_Daten window(daten, QApplication::activeWindow());
    return window.exec();
}

// ---- lot chooser ------------------------------------------------------------------

TFrm_PartieSuche::TFrm_PartieSuche(kh::db::DataSet& hauptartikel, kh::db::DataSet& partien, QWidget* parent)
    : TFrm_Standard(parent)
{
    setObjectName(QStringLiteral("Frm_PartieSuche"));
    setWindowTitle(QStringLiteral("PartieSuche"));

    Lb_Artikel = new QLabel(Client);
    Lb_Artikel->setObjectName(QStringLiteral("Lb_Artikel"));
    // With number 4711 and name Apfel the label reads "PA :4711 Apfel". The text is taken once, so
    // it does not follow a later row change of the main article.
    Lb_Artikel->setText(QStringLiteral("PA :") + hauptartikel.FieldByName(QStringLiteral("HA_ARTIKELNUMMER")).asString()
                        + QLatin1Char(' ') + hauptartikel.FieldByName(QStringLiteral("HA_BEZEICHNUNG")).asString());

    DBG_Partie = new DBGrid(Client);
    DBG_Partie->setObjectName(QStringLiteral("DBG_Partie"));
    auto* model = new kh::db::DataSetModel(partien, DBG_Partie);
    model->setReadOnly(true);
    // Any lot dataset: the columns it has, in the chooser's order.
    QStringList columns;
    for (const auto& c : kLotColumns) {
        const QString field = QString::fromLatin1(c.field);
        // Fields the dataset lacks are left out: with only PA_BESTAND and PA_NUMMER present the
        // grid shows "Partie", then "Bestand", in table order.
        if (partien.FindField(field)) {
            columns << field;
            model->setColumnTitle(field, QString::fromUtf8(c.title));
        }
    }
    model->setColumns(columns);
    // The grid sees the proxy, while titles, columns and the read-only flag stay with the model
    // behind it.
    DBG_Partie->setModel(new LotColours(model, DBG_Partie));
    followCursor(DBG_Partie, partien);

    const OkCancelButtons okCancel = makeOkCancelButtons(this, Client);
    BB_OK = okCancel.ok;
    BB_Cancel = okCancel.cancel;

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BB_OK);
    buttons->addWidget(BB_Cancel);
    auto* layout = new QVBoxLayout(Client);
    layout->addWidget(Lb_Artikel);
    layout->addWidget(DBG_Partie, 1);
    layout->addLayout(buttons);
}

bool TFrm_PartieSuche::FormKeyPress(QKeyEvent* event)
{
    // The base form sees the key first; Escape closes the chooser only if the base has not used
    // it.
    if (TFrm_Standard::FormKeyPress(event))
        return true;
    if (event->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return false;
}

int SuchePartie(kh::db::DataSet& hauptartikel, kh::db::DataSet& partien)
{
    TFrm_PartieSuche window(hauptartikel, partien, QApplication::activeWindow());
    // The window hands back no lot, just the result code; the caller reads the lot from the
    // dataset when it gets Accepted.
    return window.exec();
}

} // namespace kh
