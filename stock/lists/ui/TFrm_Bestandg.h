#pragma once
// "Bestandliste": the stock of the main articles or per lot, chosen by
// criterion, product groups, selection mark and lock flag, sorted, printed;
// "letzter EK" and "kalk.EK" can be corrected from the article list.

#include "core/ui/TFrm_Standard.h"

#include "stock/lists/StockList.h"

#include <QVariantList>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace kh::db { class DataSet; }

namespace kh {

class DBGrid;
class DBNavigator;
class TDMQUERY;

class TFrm_Bestandg : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_Bestandg(TDMQUERY& module, QWidget* parent = nullptr);
    ~TFrm_Bestandg() override;

    QPushButton* BB_Start = nullptr;
    DBNavigator* DBNavigator1 = nullptr;   // first, prior, next, last over the list
    QPushButton* BB_Drucken = nullptr;
    QPushButton* BB_NachDatum = nullptr;
    QCheckBox* CB_MitPartie = nullptr;
    QButtonGroup* RG_Art = nullptr;
    QButtonGroup* RG_Sort = nullptr;
    QLineEdit* CE_VWGR = nullptr;
    QLineEdit* CE_BWGR = nullptr;
    QToolButton* SB_VWGR = nullptr;
    QToolButton* SB_BWGR = nullptr;
    QLineEdit* ME_LIEFER = nullptr;
    QCheckBox* CB_SPERRE = nullptr;
    QStackedWidget* Seiten = nullptr;
    DBGrid* DBG_Bestandg = nullptr;
    DBGrid* DBG_BestandPartie = nullptr;

    // What the window needs from the program.
    std::function<void(kh::db::DataSet& data, const QVariantList& names, const QVariantList& values,
                       const QString& mask, const QString& title)>
        Drucken;
    std::function<QVariant()> SucheWGR;                                         // product group pick list
    std::function<QString(const QString& caption, const QString& prompt)> Suchtext; // F4 in the grids
    std::function<void(bool show)> Fortschritt;                                 // the progress window
    std::function<void()> NachDatum;                                            // the stock list by date

    void FormActivate() override;
    void FormClose() override;
    bool FormKeyPress(QKeyEvent* event) override;

    void RG_ArtClick();
    void CE_VWGRButtonClick();
    void CE_BWGRButtonClick();
    void BB_StartClick();
    void BB_DruckenClick();
    // F4: positions the list on an article number asked for.
    void suchen();
    // Writes a corrected price of the current article row (typed into the
    // cells "letzter EK" and "kalk.EK"); false when the stored price had
    // changed meanwhile. The list is prepared again either way.
    bool PreisAendern(const QString& field, const QVariant& neu);

    BestandslisteAuswahl auswahl() const;

private:
    kh::db::DataSet& list();
    TDMQUERY& m_module;
    bool m_activated = false;
};

} // namespace kh
