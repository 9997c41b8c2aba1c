#pragma once
// The deposit-type search "Pfandkisten suchen" on the master-data module's
// deposit-type table: the user types a number (digits only) and the table
// follows; Enter takes the row, Escape cancels. The chosen deposit type is
// the table's current row when SuchePfandkiste answers QDialog::Accepted.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kh {

class DBGrid;
class DBNavigator;
class TDMSTAMM;

class TFrm_Pfandsuche : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Pfandsuche(TDMSTAMM& stamm, QWidget* parent = nullptr);

    DBNavigator* DBNavigator1 = nullptr;
    DBGrid* DBG_Pfand = nullptr;
    QLineEdit* Ed_Suchfeld = nullptr;
    QPushButton* BB_OK = nullptr;
    QPushButton* BB_Cancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void suchfeldLosgelassen(int key);
    TDMSTAMM& m_stamm;
};

int SuchePfandkiste(TDMSTAMM& stamm);
// On the program's master-data module.
int SuchePfandkiste();

} // namespace kh
