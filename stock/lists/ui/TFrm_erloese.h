#pragma once
// "Erlösstatistik": the sales lines of an article range and a period with
// quantities, prices, stock and purchase values; printing.

#include "core/ui/TFrm_Standard.h"

#include <QVariant>
#include <QVariantList>

#include <functional>

class QLineEdit;
class QRadioButton;
class QToolButton;

namespace kh::db { class DataSet; }

namespace kh {

class DBGrid;
class TDMSTATISTIK;

class TFrm_erloese : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_erloese(TDMSTATISTIK& module, QWidget* parent = nullptr);
    ~TFrm_erloese() override;

    QToolButton *SB_Daten = nullptr, *SB_Drucken = nullptr;
    QToolButton *NavFirst = nullptr, *NavPrior = nullptr, *NavNext = nullptr, *NavLast = nullptr, *NavRefresh = nullptr;
    QLineEdit *CE_VonArtikel = nullptr, *CE_BisArtikel = nullptr;
    QToolButton *SB_VonArtikel = nullptr, *SB_BisArtikel = nullptr;
    QLineEdit *DE_VonDatum = nullptr, *DE_BisDatum = nullptr;
    QRadioButton *RB_Belegdatum = nullptr, *RB_Lieferdatum = nullptr;
    DBGrid* DBG_Erloese = nullptr;

    // What the window needs from the program.
    std::function<QVariant()> SucheArtikel;
    std::function<void(const QVariantList& names, const QVariantList& values)> Werte;
    std::function<void(kh::db::DataSet& data, const QString& mask, const QString& title)> Drucken;

    void FormActivate() override;
    void FormClose() override;
    // false when a date did not convert (the message is shown, the field has the focus)
    bool Checkparameter();
    void SB_DatenClick();
    void SB_DruckenClick();

private:
    TDMSTATISTIK& m_module;
    bool m_activated = false;
};

} // namespace kh
