#pragma once
// The info box of the parameter page: the published code lists of the
// nature of transaction, the delivery terms and the statistical procedures.

#include <QDialog>

class QStackedWidget;
class QTabWidget;

namespace kh::khintrastat {

class TFrm_InfoBox : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_InfoBox(QWidget* parent = nullptr);
    QTabWidget* NB = nullptr;
};

// Creates the box on a page (0 nature of transaction, 1 delivery terms,
// 2 procedure codes), shows it modally and frees it.
void ShowInfoBox(int page, QWidget* parent = nullptr);

} // namespace kh::khintrastat
