#pragma once
// "OP-Listen": the open items of customers or suppliers due up to a date,
// by payment kinds and address range, in one of four orders, printed through
// the list print dialog.

#include "core/ui/TFrm_Standard.h"

#include <QVariant>
#include <QVariantList>

#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace kh::db { class DataSet; }

namespace kh {

class DBGrid;
class DBNavigator;
class TDMQUERY;

class TFrm_OPListen : public TFrm_Standard
{
    Q_OBJECT
public:
    // zahlarten: the payment kinds of the code list (TDMBASIS.Qy_B_Za).
    TFrm_OPListen(TDMQUERY& module, kh::db::DataSet& zahlarten, QWidget* parent = nullptr);
    ~TFrm_OPListen() override;

    QPushButton* SB_Daten = nullptr;
    QPushButton* SB_Drucken = nullptr;
    DBNavigator* Navigator = nullptr;
    QLineEdit* E_Faellig = nullptr;
    QComboBox* CB_Sortierung = nullptr;
    QRadioButton* RB_Forderungen = nullptr;
    QRadioButton* RB_Verbindlichkeiten = nullptr;
    QListWidget* CLB_Zahlarten = nullptr;
    QLineEdit* E_VonAdresse = nullptr;
    QLineEdit* E_BisAdresse = nullptr;
    QPushButton* SB_VonAdresse = nullptr;
    QPushButton* SB_BisAdresse = nullptr;
    DBGrid* Grid = nullptr;

    // The list print dialog with the list and its value row.
    std::function<void(kh::db::DataSet& data, const QVariantList& names, const QVariantList& values, const QString& mask,
                       const QString& title)>
        Drucken;
    std::function<QVariant()> SucheKunden;
    std::function<QVariant()> SucheLiefer;
    std::function<void(const QString& kz, const QString& art, qint64 nummer)> BelegInfoZeigen;

    void FormActivate() override;
    void FormClose() override;
    void SB_DatenClick();
    void SB_DruckenClick();
    void TypClick();
    void Suche(QLineEdit* edit);

private:
    TDMQUERY& m_module;
    kh::db::DataSet& m_zahlarten;
    bool m_gefuellt = false;
    QVariantList m_werte;
};

} // namespace kh
