#pragma once
// "Auftragsaktivierung": the document types to make for the current order
// (purchase: none, order, delivery note, invoice; sales: none, delivery
// note, invoice), the progress of the run and its start.

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QGroupBox;

namespace kh {

class OrderActivation;

struct AktivDialogServices
{
    // Where the choices are kept between runs (KISTENHOF.INI); empty: not kept.
    QString iniDatei;
    // The template name of a print key ("REPORT nicht vorhanden" when none).
    std::function<QString(const QString& key)> formularName;
    // Prints the order on the template of a key.
    std::function<void(const QString& key)> drucken;
};

class TFrm_Aktiv : public QDialog
{
    Q_OBJECT
public:
    TFrm_Aktiv(OrderActivation& activation, bool nurVerkauf, AktivDialogServices services = {},
               QWidget* parent = nullptr);

    QGroupBox* GB_Einkauf = nullptr;
    QButtonGroup* RG_EK = nullptr;    // 0 none, 1 "B", 2 "L", 3 "R"
    QButtonGroup* RG_VK = nullptr;    // 0 none, 1 "L", 2 "R"
    QCheckBox* CB_EKDruck = nullptr;  // "Beleg sofort drucken"
    QCheckBox* CB_VKDruck = nullptr;
    QLabel* LB_EKReport = nullptr;    // template of "FO_AUEK"
    QLabel* LB_VKReport = nullptr;    // template of "FO_AUVK"
    QProgressBar* PB_Fortschritt = nullptr;
    QLabel* LB_Fortschritt = nullptr;
    QPushButton* BB_OK = nullptr;
    QPushButton* BB_Ende = nullptr;

    void BB_OKClick();

protected:
    void done(int result) override;

private:
    OrderActivation& m_activation;
    AktivDialogServices m_services;
};

} // namespace kh
