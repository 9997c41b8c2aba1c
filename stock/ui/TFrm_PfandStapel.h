#pragma once
// "Stapelerfassung Pfand": deposit movements of customers and suppliers typed
// into a deposit batch, with every deposit type's balance and the current
// row's address's deposit accounts beside it.

#include "stock/ui/BatchEntryForm.h"

class QButtonGroup;
class QLabel;

namespace kh::db { class DataSet; }

namespace kh {

class TFrm_PfandStapel : public BatchEntryForm
{
    Q_OBJECT
public:
    TFrm_PfandStapel(TDMLAGERST& module, QWidget* parent = nullptr);
    ~TFrm_PfandStapel() override;

    // The master data the address and deposit columns are checked against.
    kh::db::DataSet* Kunden = nullptr;
    kh::db::DataSet* Lieferanten = nullptr;
    kh::db::DataSet* Pfandarten = nullptr;
    // F4 searches; true when one was chosen, the table standing on it.
    std::function<bool(const QString& preset)> SucheKunden, SucheLiefer;
    std::function<bool()> SuchePfandkiste;

    QButtonGroup* RG_Pfandart = nullptr;   // 0 "Kundenpfand", 1 "Lieferantenpfand"
    DBGrid* DBG_Pfand = nullptr;           // deposit types with balance
    DBGrid* DBG_AdrArt = nullptr;          // the address's deposit accounts
    QLabel* LB_Name = nullptr;

    void RG_PfandartClick(int index);

protected:
    bool ColExit(int column) override;
    QString ColHint(int column) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void f4Address();
    void f4Deposit();
};

} // namespace kh
