#pragma once
// "Provisionsabrechnung": the commission lists of a period by employee,
// customer and supplier, each page with its grid, "Starten" to read them and
// "Drucken" for the page shown.

#include "documentflow/CommissionQueries.h"

#include "core/ui/TFrm_Standard.h"

#include <functional>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace kh {

namespace report { class DataSource; }
class DBGrid;
class DBNavigator;

class TFrm_AUProvision : public TFrm_Standard
{
    Q_OBJECT
public:
    explicit TFrm_AUProvision(kh::db::Connection& conn, QWidget* parent = nullptr);
    ~TFrm_AUProvision() override;

    CommissionQueries Queries;

    DBNavigator* Navigator = nullptr;
    QPushButton* BB_Starten = nullptr;
    QPushButton* BB_Drucken = nullptr;
    QDateEdit* DE_Von = nullptr;
    QDateEdit* DE_Bis = nullptr;
    QLineEdit* CE_MAVon = nullptr;
    QLineEdit* CE_MABis = nullptr;
    QLineEdit* CE_KDVon = nullptr;
    QLineEdit* CE_KDBis = nullptr;
    QLineEdit* CE_Von = nullptr;   // suppliers
    QLineEdit* CE_Bis = nullptr;
    QCheckBox* CB_MA = nullptr;
    QCheckBox* CB_KD = nullptr;
    QCheckBox* CB_LF = nullptr;
    QTabWidget* PC_Provision = nullptr;
    DBGrid* DBG_MA = nullptr;
    DBGrid* DBG_KD = nullptr;
    DBGrid* DBG_Liefer = nullptr;

    // The list print dialog (data, values, mask, caption); default: ZeigeDruckDialog.
    std::function<void(report::DataSource* data, report::DataSource* values, const QString& mask, const QString& caption)>
        DruckDialog;
    // The document information of a row (direction, type, number).
    std::function<void(const QString&, const QString&, qint64)> BelegInfo;

    void FormActivate() override;
    void FormClose() override;
    void StartenExecute();
    void DruckenExecute();
    void PC_ProvisionChange();

    // The list of the page shown.
    kh::db::Query& currentQuery();

private:
    CommissionSelection selection() const;
    void rowDoubleClicked(kh::db::Query& q);
    kh::db::Connection& m_conn;
    bool m_activated = false;
};

} // namespace kh
