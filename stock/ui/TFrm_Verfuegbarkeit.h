#pragma once
// "Verfügbarkeit": the availability rows per article and delivery date, and
// the open purchase order lines up to a delivery date.

#include "core/ui/TFrm_Standard.h"

#include <functional>

class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace kh::db { class DataSet; }

namespace kh {

class TDMQUERY;

class TFrm_Verfuegbarkeit : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_Verfuegbarkeit(TDMQUERY& module, QWidget* parent = nullptr);
    ~TFrm_Verfuegbarkeit() override;

    QPushButton* SB_Filter = nullptr;
    QPushButton* SB_Drucken = nullptr;
    QPushButton* SB_Daten = nullptr;
    QDateEdit* DE_DATUM = nullptr;
    QDateEdit* DE_FILTERDATUM = nullptr;
    QLineEdit* CE_VArtikel = nullptr;
    QLineEdit* CE_BArtikel = nullptr;
    QTabWidget* PC1 = nullptr;
    std::function<void(kh::db::DataSet& data, const QString& mask, const QString& title)> Drucken;

    void FormActivate() override;
    void FormClose() override;
    void SB_DatenClick();
    void SB_FilterClick();
    void SB_DruckenClick();

private:
    TDMQUERY& m_module;
};

} // namespace kh
