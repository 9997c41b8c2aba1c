/*
 * Declares a lot-tracing form whose controls are public pointers, null until the constructor
 * creates them. It works on the data of a TDMPOS passed in from outside, while picking, printing
 * and document display are left to callbacks that can be set at any time before use.
 */
#pragma once
// "QSManagement": traces lots for quality assurance, every sale of a lot
// with the purchase it came from, for supplier, customer, article and sales
// date ranges.

#include "core/ui/TFrm_Standard.h"

#include <QVariant>
#include <QVariantList>

#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace kh::db { class DataSet; }

namespace kh {

class DBGrid;
class DBNavigator;
class TDMPOS;

class TFrm_QSManagement : public TFrm_Standard
{
    Q_OBJECT
public:
    explicit TFrm_QSManagement(TDMPOS& module, QWidget* parent = nullptr);
    ~TFrm_QSManagement() override;

    QLineEdit* DE_Von = nullptr;
    QLineEdit* DE_Bis = nullptr;
    QLineEdit* CE_VLieferant = nullptr;
    QLineEdit* CE_BLieferant = nullptr;
    QLineEdit* CE_VKunde = nullptr;
    QLineEdit* CE_BKunde = nullptr;
    QLineEdit* CE_VArtikel = nullptr;
    QLineEdit* CE_BArtikel = nullptr;
    QListWidget* CLB_Sortierung = nullptr;
    QLineEdit* E_Suchen = nullptr;
    QPushButton* SB_Daten = nullptr;
    QPushButton* SB_Drucken = nullptr;
    QPushButton* SB_InfoEK = nullptr;
    QPushButton* SB_InfoVK = nullptr;
    DBNavigator* Navigator = nullptr;
    DBGrid* Grid = nullptr;

    std::function<void(kh::db::DataSet& data, const QVariantList& names, const QVariantList& values, const QString& mask,
                       const QString& title)>
        Drucken;
    // F4 in either edit of a range calls the matching function; a null or empty result keeps the
    // edit's text.
    std::function<QVariant()> SucheLiefer, SucheKunden, SucheArtikel;
    // Receives the type, art and document number of the current row, from its purchase or its
    // sales side.
    std::function<void(const QString& kz, const QString& art, qint64 nummer)> BelegInfoZeigen;

    void FormActivate() override;
    void FormClose() override;
    void SB_DatenClick();
    void SB_DruckenClick();
    void BelegInfo(bool einkauf);
    void SortierungGeklickt(int row);

private:
    // Held by reference, so the module must outlive the form.
    TDMPOS& m_module;
    bool m_aktiviert = false;
};

} // namespace kh
