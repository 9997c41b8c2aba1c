#pragma once
// "Mahnung": the dunning letter for one customer. The list is a copy of the
// customer's open items: dropping a line changes the letter only. The letter
// gets a fee and a payment period; "Mahnstufe setzen" raises the customer's
// dunning level (printing alone never does).

#include "core/db/DataSet.h"
#include "core/ui/GridSettings.h"
#include "core/ui/TFrm_Standard.h"

#include <QDate>
#include <QList>

#include <functional>
#include <memory>

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace kh {

namespace db { class DataSetModel; class MemTable; }
namespace report { class DataSource; }
class DBGrid;
class TDMOP;

class TFrm_Mahnung : public TFrm_Standard, private db::DataSetListener
{
    Q_OBJECT
public:
    // kunden: the customer table standing on the customer; liste: the dunning
    // list, filled by listeLaden on opening; layout: the columns of the
    // caller's open-items grid.
    TFrm_Mahnung(db::DataSet& kunden, db::MemTable& liste, std::function<void()> listeLaden,
                 const QList<GridColumnState>& layout, QWidget* parent = nullptr);
    ~TFrm_Mahnung() override;

    QLabel* LB_Name = nullptr;
    QLabel* LB_Strasse = nullptr;
    QLabel* LB_Ort = nullptr;
    QLabel* LB_MahnLast = nullptr;
    QLabel* LB_MahnStufe = nullptr;
    QDoubleSpinBox* CE_Mahngebuehr = nullptr;
    QSpinBox* CE_Zahlfrist = nullptr;
    DBGrid* DBG_OP = nullptr;
    QPushButton* BT_Loeschen = nullptr;
    QPushButton* BT_Drucken = nullptr;
    QPushButton* BT_Mahnstufe = nullptr;
    QPushButton* BT_Schliessen = nullptr;

    // The list print dialog (list, template mask, caption); default:
    // ZeigeDruckDialog with the value row of the report globals.
    std::function<void(report::DataSource* liste, const QString& mask, const QString& caption)> DruckDialog;
    // Today's date for the dunning level (tests fix it).
    std::function<QDate()> Heute = [] { return QDate::currentDate(); };

    void LoeschenClick();
    void DruckenClick();
    void MahnstufeClick();
    void FormClose() override;

private:
    void dataSetEvent(db::DataSet& ds, db::DataSetEvent event, const db::Field* field) override;
    void AnzeigeAktualisieren();

    db::DataSet& m_kunden;
    db::MemTable& m_liste;
    db::DataSetModel* m_model = nullptr;
};

// The dunning window for the current customer of the payments module with the
// given column layout, not yet shown.
std::unique_ptr<TFrm_Mahnung> MahnFenster(TDMOP& dm, const QList<GridColumnState>& layout, QWidget* parent = nullptr);
// Shows the dunning window for the current customer of the payments module
// with the given column layout, modally; returns 0.
int MahnDialog(TDMOP& dm, const QList<GridColumnState>& layout, QWidget* parent = nullptr);

} // namespace kh
