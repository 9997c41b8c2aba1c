#pragma once
// "Auftragsaktivierung": the document types to make for the current order
// (purchase: none, order, delivery note, invoice; sales: none, delivery
// note, invoice), the progress of the run and its start.

#include <QDialog>

#include <functional>

class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;
class QGroupBox;

namespace kh {

class OrderActivation;

class TFrm_Aktiv : public QDialog
{
    Q_OBJECT
public:
    TFrm_Aktiv(OrderActivation& activation, bool nurVerkauf, QWidget* parent = nullptr);

    QGroupBox* GB_Einkauf = nullptr;
    QButtonGroup* RG_EK = nullptr;    // 0 none, 1 "B", 2 "L", 3 "R"
    QButtonGroup* RG_VK = nullptr;    // 0 none, 1 "L", 2 "R"
    QProgressBar* PB_Fortschritt = nullptr;
    QLabel* LB_Fortschritt = nullptr;
    QPushButton* BB_OK = nullptr;
    QPushButton* BB_Ende = nullptr;

    void BB_OKClick();

private:
    OrderActivation& m_activation;
};

} // namespace kh
