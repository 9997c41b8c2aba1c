#pragma once
// The purchase collective invoice window: goods-receipt delivery notes with
// their lines and supplier, marked and gathered into purchase invoices
// (TDMSAMMELEK).

#include "core/ui/TFrm_Standard.h"

#include <QVariant>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace kh {

class DBGrid;
class DBNavigator;
class TDMSAMMELEK;

class TFrm_SammelREEK : public TFrm_Standard
{
    Q_OBJECT
public:
    explicit TFrm_SammelREEK(TDMSAMMELEK& module, QWidget* parent = nullptr);
    ~TFrm_SammelREEK() override;

    QPushButton* SB_Start = nullptr;
    DBNavigator* DBNavigator1 = nullptr;
    QLineEdit* CE_LIEFER = nullptr;
    QToolButton* CE_LIEFERButton = nullptr;   // the supplier pick list, also F4
    QLineEdit* DBEdit[5] = {};
    DBGrid* DBG_Belege = nullptr;
    DBGrid* DBG_BelegPos = nullptr;
    QListWidget* Lb_Belege = nullptr;
    QLabel* Animate1 = nullptr;

    void FormActivate() override;
    void FormClose() override;
    void SB_StartClick();
    // The supplier pick list: the chosen number into CE_LIEFER, the delivery notes onto its first one.
    void CE_LIEFERButtonClick();
    QList<qint64> markierteBelege() const;

    // The supplier pick list of the program; the chosen LI_NUMMER, null when
    // none was chosen. Unset: the button does nothing.
    std::function<QVariant()> SucheLiefer;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSupplier();
    TDMSAMMELEK& m_module;
    bool m_activated = false;
};

} // namespace kh
