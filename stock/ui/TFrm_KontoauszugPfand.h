#pragma once
// "Kontoauszug Pfand": the deposit movements and accounts of customers and
// suppliers, filtered by date and deposit type in the statement; the balance
// check and its take-over work on all movements of the account (TakeOvers.h).

#include "core/ui/TFrm_Standard.h"

#include <functional>

class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace kh::db { class DataSet; }

namespace kh {

class DBGrid;
class TDMLAGER;

class TFrm_KontoauszugPfand : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_KontoauszugPfand(TDMLAGER& module, QWidget* parent = nullptr);
    ~TFrm_KontoauszugPfand() override;

    QTabWidget* PageControl1 = nullptr;
    QDateEdit* DE_Von = nullptr;
    QDateEdit* DE_Bis = nullptr;
    QLineEdit* CE_Pfand = nullptr;
    QRadioButton* RB_Lieferdatum = nullptr;
    QPushButton* BB_Filter = nullptr;
    QPushButton* BB_FilterNO = nullptr;
    QPushButton* SB_Rechnen = nullptr;
    QPushButton* SB_Uebernehmen = nullptr;
    QLineEdit* Ed_Old = nullptr;
    QLineEdit* Ed_Zuab = nullptr;
    QLineEdit* Ed_Saldo = nullptr;
    QWidget* Bestandscheck = nullptr;

    // Prints the active page's statement between the two dates.
    std::function<void(const QString& typ, qint64 adresse, const QDate& von, const QDate& bis)> Drucken;

    void FormActivate() override;
    void FormClose() override;
    void BB_FilterClick();
    void BB_FilterNOClick();
    void SB_RechnenClick();
    void SB_UebernehmenClick();

private:
    bool kunden() const;
    kh::db::DataSet& adressen() const;
    TDMLAGER& m_module;
    double m_shown = 0;
};

} // namespace kh
