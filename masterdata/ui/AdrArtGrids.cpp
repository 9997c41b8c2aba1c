/*
 * Builds the models for the address and relation grids and ties a grid to its dataset. Both model
 * functions pass a column table to modell; adressModell then locks the whole model, relationModell
 * only single fields. Once a grid has its model, folgeZeile keeps the current rows of grid and
 * dataset together in both directions.
 */
#include "masterdata/ui/AdrArtGrids.h"
#include "masterdata/ui/ZeilenFarben.h"

#include "core/app/Prompts.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/ui/DBGrid.h"

#include <QItemSelectionModel>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

namespace kh {

using kh::db::DataSet;
using kh::db::DataSetModel;

namespace {

struct Spalte { const char* feld; const char* titel; bool editierbar; };

DataSetModel* modell(DataSet& ds, const std::vector<Spalte>& spalten, QObject* parent)
{
    auto* m = new DataSetModel(ds, parent);
    QStringList felder;
    for (const Spalte& s : spalten)
        felder << QString::fromLatin1(s.feld);
    m->setColumns(felder);
    // Field names are plain Latin-1, but titles are read as UTF-8 so that they can hold umlauts.
    for (const Spalte& s : spalten)
        m->setColumnTitle(QString::fromLatin1(s.feld), QString::fromUtf8(s.titel));
    return m;
}

// Moves the dataset when the user changes the grid row, and the grid when the dataset scrolls. It
// is a child of the grid and ends with it.
class ZeilenSync : public QObject, public kh::db::DataSetListener
{
public:
    ZeilenSync(QTableView* grid, DataSetModel* model)
        : QObject(grid), m_grid(grid), m_model(model)
    {
        model->dataSet().addListener(this);
        connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& current, const QModelIndex&) {
                    DataSet& ds = m_model->dataSet();
                    // Acts only on a real change of row. A click on row 5 while the dataset is on
                    // 2 calls moveTo(5); a move to another column does nothing.
                    if (!m_folgen && current.isValid() && ds.Active() && ds.currentRow() != current.row()) {
                        try {
                            ds.moveTo(current.row());
                        } catch (...) {
                        }
                    }
                });
    }
    ~ZeilenSync() override { stopListening(); }
    void dataSetEvent(DataSet& ds, kh::db::DataSetEvent event, const kh::db::Field*) override
    {
        if (event != kh::db::DataSetEvent::Scrolled && event != kh::db::DataSetEvent::DataChanged)
            return;
        // A row the model does not have would give an invalid index, and setting that would clear
        // the grid's current cell.
        if (!m_grid || !ds.Active() || ds.currentRow() < 0 || ds.currentRow() >= m_model->rowCount())
            return;
        // Keeps the user's column. Without a current cell column() is -1, which becomes 0.
        const int spalte = std::max(0, m_grid->currentIndex().column());
        // Stops the currentChanged handler from moving the dataset again while the grid is only
        // following it.
        m_folgen = true;
        m_grid->setCurrentIndex(m_model->index(ds.currentRow(), spalte));
        m_folgen = false;
    }

private:
    // Becomes null by itself when the grid is destroyed, which dataSetEvent tests for.
    QPointer<QTableView> m_grid;
    DataSetModel* m_model;
    bool m_folgen = false;
};

using ZeilenFarben = MitZeilenFarben<>;

} // namespace

DataSetModel* adressModell(DataSet& ds, bool kunden, QObject* parent)
{
    DataSetModel* m = kunden ? modell(ds, {{"KD_NUMMER", "Kunden-Nr.", false}, {"KD_SUCHNAME", "Suchnamen", false},
                                            {"KD_NAME1", "Kundenname ", false}, {"KD_NAME2", "2.Kundenname", false},
                                            {"KD_ORT", "Ort", false}}, parent)
                             : modell(ds, {{"LI_NUMMER", "Liefer-Nr.", false}, {"LI_SUCHNAME", "Suchnamen", false},
                                           {"LI_NAME1", "Lieferantenname", false}, {"LI_NAME2", "2.Lieferantenname", false},
                                           {"LI_ORT", "Ort", false}}, parent);
    // modell does not look at editierbar, so the lock is set on the model as a whole.
    m->setReadOnly(true);
    return m;
}

// adressSeite lists the articles of an address, otherwise the addresses of an article. Customers
// get one column more, AA_ADPREIS, which makes 15 against 14 for suppliers.
DataSetModel* relationModell(DataSet& ds, bool kunden, bool adressSeite, QObject* parent)
{
    std::vector<Spalte> s;
    if (adressSeite) {
        s = {{"AA_HARTNR", "Artikel-Nr.", false}, {"AA_NAME", "Artikelbezeichnung", false}};
    } else {
        s = {{"AA_ADRNR", kunden ? "Kunden-Nr" : "Liefer-Nr.", false},
             {"AA_NAME", kunden ? "Kundename" : "Lieferantenname", false}};
    }
    s.push_back({"AA_ARTIKEL", kunden ? "Artikel-Nr.d.Kd" : "Artikel-Nr.d.LF", true});
    s.push_back({"AA_EAN", "EAN", true});
    if (kunden)
        s.push_back({"AA_ADPREIS", "Kd-VK-Preis", true});
    s.push_back({"AA_PREIS", kunden ? "Ind.VK-Preis" : "Ind.EK-Preis", true});
    for (const Spalte& p : {Spalte{"AA_RABATT", "Rab%", true}, Spalte{"AA_ENTSORGUNG", "Ents%", true},
                            Spalte{"AA_VERGUETUNG", "Verg%", true}, Spalte{"AA_PROVISION", "Prov%", true},
                            Spalte{"AA_LDATUM", "letztes Datum", false}, Spalte{"AA_LMENGE", "letzte Menge", false},
                            Spalte{"AA_LPREIS", "letzter Preis", false}})
        s.push_back(p);
    if (kunden) {
        s.push_back({"AA_VKMENGE", "VK-Menge", false});
        s.push_back({"AA_VKWERT", "VK-Wert", false});
    } else {
        s.push_back({"AA_EKMENGE", "EK-Menge", false});
        s.push_back({"AA_EKWERT", "EK-Wert", false});
    }
    DataSetModel* m = modell(ds, s, parent);
    // Read-only columns: the field refuses edits once the dataset is open.
    QStringList nurLesen;
    for (const Spalte& p : s)
        if (!p.editierbar)
            nurLesen << QString::fromLatin1(p.feld);
    auto schuetzen = [nurLesen](DataSet& d) {
        for (const QString& f : nurLesen)
            if (kh::db::Field* feld = d.FindField(f))
                feld->setReadOnly(true);
    };
    // AfterOpen holds a single handler, so the one already there is kept and called first.
    const auto vorher = ds.AfterOpen;
    ds.AfterOpen = [vorher, schuetzen](DataSet& d) {
        if (vorher)
            vorher(d);
        schuetzen(d);
    };
    // A dataset that is already open would not run AfterOpen until it is opened again.
    if (ds.Active())
        schuetzen(ds);
    return m;
}

// Call it after the grid has been given its model: setModel creates a new selection model, and the
// link hangs on that one. The grid owns the object.
void folgeZeile(QTableView* grid, DataSetModel* model)
{
    new ZeilenSync(grid, model);
}

void zeilenFarben(QTableView* grid)
{
    // setItemDelegate does not take ownership, so the grid is also passed as parent to delete the
    // delegate.
    grid->setItemDelegate(new ZeilenFarben(grid));
}

void aenderungenFragen(DataSet& ds)
{
    if (!ds.Active() || !ds.isEditing())
        return;
    // Asks only if something was changed. An untouched record is cancelled silently, and so is a
    // changed one after No.
    if (ds.Modified() && askYesNo(QStringLiteral("Änderungen speichern ?")))
        ds.Post();
    else
        ds.Cancel();
}

// Looks a column up by field name, ignoring case. Columns without a field are passed over, and -1
// means the field is not shown.
int spalteVonFeld(DataSetModel* model, const QString& field)
{
    for (int c = 0; c < model->columnCount(); ++c) {
        const int f = model->fieldIndexOfColumn(c);
        if (f >= 0 && model->dataSet().fields(f).name().compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

} // namespace kh
