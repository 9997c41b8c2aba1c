#pragma once
// "Kontoauszüge-Hauptartikel": the movements of one main article in a date
// range by direction, type and address range, with its stock articles above;
// "Rechnen" opens the stock values of the current stock article.

#include "core/ui/TFrm_Standard.h"

#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kh::db { class DataSet; }

namespace kh {

class DBGrid;
class TDMLAGER;

class TFrm_Konto : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_Konto(TDMLAGER& module, QWidget* parent = nullptr);
    ~TFrm_Konto() override;

    QLineEdit* CE_ARTIKEL = nullptr;
    QComboBox* CB_Art = nullptr;
    QComboBox* CB_Typ = nullptr;
    QComboBox* CB_Sortierung = nullptr;
    QDateEdit* DE_VonDatum = nullptr;
    QDateEdit* DE_BisDatum = nullptr;
    QLineEdit* ed_vonAdr = nullptr;
    QLineEdit* Ed_BisAdr = nullptr;
    QPushButton* SB_Filter = nullptr;
    QPushButton* SB_Drucken = nullptr;
    QAction* Rechnen = nullptr;
    DBGrid* DBG_Artikel = nullptr;
    DBGrid* DBG_Belegpos = nullptr;

    std::function<void(kh::db::DataSet& movements, kh::db::DataSet& article, kh::db::DataSet& stock)> Drucken;
    std::function<void(const QString& artikel)> Lagerwerte;   // "Rechnen"
    std::function<void(const QString& kz, const QString& art, qint64 nummer)> BelegInfoZeigen;

    void FormActivate() override;
    void FormClose() override;
    void SB_FilterClick();
    void DruckerExecute();
    void RechnenExecute();

private:
    TDMLAGER& m_module;
};

} // namespace kh
