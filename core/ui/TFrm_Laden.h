#pragma once
// The splash window "Laden..." shown while the main program starts.

#include <QWidget>

class QLabel;

namespace kh {

class TFrm_Laden : public QWidget
{
    Q_OBJECT
public:
    explicit TFrm_Laden(QWidget* parent = nullptr);

    QLabel* LB_Produkt = nullptr;
    QLabel* LB_Firma = nullptr;
    QLabel* LB_Version = nullptr;
    QLabel* LB_Untertitel = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kh
