#pragma once
// "Monatsauswertung": the daily purchase and sales values of a month, the
// daily gross profit of a month or a year and the payments of a year, by
// document or delivery date, printed with the templates "MOS*.rtm".

#include "core/ui/TFrm_Standard.h"

#include "stock/lists/TDMTGSTAT.h"

#include <QVariantList>

#include <functional>

class QGroupBox;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabBar;

namespace kh::db { class DataSetModel; }

namespace kh {

class DBGrid;

class TFrm_Monat : public TFrm_Standard
{
    Q_OBJECT
public:
    explicit TFrm_Monat(TDMTGSTAT& module, QWidget* parent = nullptr);
    ~TFrm_Monat() override;

    enum Seite { EKUmsaetze, VKUmsaetze, Roherloese, Jahresumsatz, Zahlungsverkehr };

    QPushButton* SB_START = nullptr;
    QPushButton* SB_DRUCKEN = nullptr;
    QListWidget* LB_MONATE = nullptr;
    QSpinBox* SE_Jahr = nullptr;
    QGroupBox* RG_DatumMonat = nullptr;
    QTabBar* PC_1 = nullptr;
    DBGrid* DBGrid1 = nullptr;

    std::function<QDate()> Heute;
    std::function<void(bool show, const QString& text)> Fortschritt;
    std::function<void(kh::db::DataSet& daten, const QVariantList& names, const QVariantList& values, const QString& mask,
                       const QString& title)>
        Drucken;

    void FormActivate() override;
    void FormClose() override;
    void SB_STARTClick();
    void SB_DRUCKENClick();
    void PC_1Change();
    // The period of the window: the selected month, or the whole year.
    void SetzeBereich(bool ganzesJahr);

    bool nachLieferdatum() const;
    QString druckTitel() const;
    kh::db::DataSet& seitenDaten();

private:
    void erloese();
    void formate(kh::db::DataSet& ds);
    TDMTGSTAT& m_module;
    std::vector<kh::db::DataSetModel*> m_models;
    bool m_activated = false;
};

} // namespace kh
