#pragma once
// Small grid windows on a dataset the caller owns:
//  - GetDaten: the data viewer "Datenanzeige" on any query, its grid bound
//    to the grid service (column layouts of the window, title popup, export);
//  - SuchePartie: the lot chooser "PartieSuche" of a main article on any lot
//    dataset; the caller takes the lot from the dataset's current row.
// Both answer the modal result: QDialog::Accepted for OK.

#include "core/ui/TFrm_Standard.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace kh::db { class DataSet; class DataSetModel; }

namespace kh {

class DBGrid;
class DBNavigator;

class TFrm_Daten : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Daten(kh::db::DataSet& daten, QWidget* parent = nullptr);

    DBNavigator* DBNavigator1 = nullptr;
    DBGrid* DBG_DATEN = nullptr;
    QPushButton* BB_OK = nullptr;
    QPushButton* BB_Cancel = nullptr;

protected:
    bool event(QEvent* event) override;

private:
    bool m_gridPrepared = false;
};

class TFrm_PartieSuche : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_PartieSuche(kh::db::DataSet& hauptartikel, kh::db::DataSet& partien, QWidget* parent = nullptr);

    QLabel* Lb_Artikel = nullptr;
    DBGrid* DBG_Partie = nullptr;
    QPushButton* BB_OK = nullptr;
    QPushButton* BB_Cancel = nullptr;

    bool FormKeyPress(QKeyEvent* event) override;
};

int GetDaten(kh::db::DataSet& daten);
int SuchePartie(kh::db::DataSet& hauptartikel, kh::db::DataSet& partien);

} // namespace kh
