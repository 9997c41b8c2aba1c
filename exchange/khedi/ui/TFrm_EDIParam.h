#pragma once
// "EDI-Parameter": the list-counter row of one customer.

#include "exchange/khedi/edi/EdiParameter.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kh::db { class Connection; }

namespace kh::khedi {

class TFrm_EDIParam : public QDialog
{
    Q_OBJECT

public:
    TFrm_EDIParam(kh::db::Connection& conn, qint64 kundenNr, const QString& name, QString exportDir,
                  QWidget* parent = nullptr);
    ~TFrm_EDIParam() override;

    EdiParameterRow& row() { return *m_row; }
    // Post of the navigator: the controls into the row, then the checks.
    bool post();
    void cancel();

    QLabel* LB_Kunde = nullptr;
    QLineEdit *KH_A1 = nullptr, *KH_A2 = nullptr, *KH_A3 = nullptr, *KH_A4 = nullptr, *KH_A5 = nullptr, *KH_A6 = nullptr;
    QSpinBox *KH_I1 = nullptr, *KH_I2 = nullptr, *KH_I3 = nullptr;
    QComboBox* KH_IND3 = nullptr;
    QCheckBox* KH_L1 = nullptr;
    QPushButton *BT_Post = nullptr, *BT_Cancel = nullptr, *BT_Dir = nullptr;

private:
    void load();
    void store();

    std::unique_ptr<EdiParameterRow> m_row;
    QString m_exportDir;
};

// Shows the dialog modally for the customer.
void ZeigeEDIParameter(kh::db::Connection& conn, qint64 kundenNr, const QString& name, const QString& exportDir);

} // namespace kh::khedi
