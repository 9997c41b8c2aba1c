#pragma once
// "Übergabe-Tabellen": the prepared work table in a grid, documents or
// payments, and the rows of the last Romania export, opened by "Ergebnisse".

#include <QDialog>

class QRadioButton;
class QPushButton;
class QTabWidget;
class QTableView;

namespace kh::db { class DataSetModel; }

namespace kh::fibu {

class TDMFIBU;

class TFrm_GDITemp : public QDialog
{
    Q_OBJECT

public:
    explicit TFrm_GDITemp(TDMFIBU& dm, QWidget* parent = nullptr);
    ~TFrm_GDITemp() override;

    QTabWidget* PC1 = nullptr;
    QTableView* DBGrid_DE = nullptr;
    QTableView* DBGrid_ROM = nullptr;
    QTableView* DBGrid_POL = nullptr;
    QRadioButton* RB_Belege = nullptr;
    QRadioButton* RB_Zahlungen = nullptr;
    QPushButton* SB_OPne = nullptr;
    QPushButton* SB_Close = nullptr;

    void RG_SatzartClick();
    void SB_OPneClick();
    void SB_CloseClick();

private:
    TDMFIBU& m_dm;
    kh::db::DataSetModel* m_model = nullptr;
    kh::db::DataSetModel* m_romModel = nullptr;
};

} // namespace kh::fibu
