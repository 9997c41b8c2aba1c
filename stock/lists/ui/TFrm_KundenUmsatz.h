#pragma once
// "Kundenumsatz" and "Lieferantenumsatz": one address at a time with its
// documents of a period (credit notes negative) and, on request, the lines
// of the current document; printing the current address.

#include "core/ui/TFrm_Standard.h"

#include <QString>
#include <QVariant>

#include <functional>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QToolButton;

namespace kh::db { class DataSet; }

namespace kh {

class DBGrid;
class TDMKLUMSATZ;

class AdressUmsatzForm : public TFrm_Standard
{
    Q_OBJECT
public:
    AdressUmsatzForm(TDMKLUMSATZ& module, bool kunden, QWidget* parent);
    ~AdressUmsatzForm() override;

    QToolButton *SB_Drucken = nullptr, *SB_Update = nullptr;
    QToolButton *NavFirst = nullptr, *NavPrior = nullptr, *NavNext = nullptr, *NavLast = nullptr;
    QLineEdit* Ed_SuchFeld = nullptr;
    QToolButton* Ed_SuchFeldButton = nullptr;
    QDateEdit *DE_VONDATE = nullptr, *DE_BISDATE = nullptr;
    QCheckBox* Cb_MitPos = nullptr;
    DBGrid *DBG_Adressen = nullptr, *DBG_BELEGE = nullptr, *DBG_Positionen = nullptr;

    // What the window needs from the program.
    std::function<QVariant()> Suche;   // the customer (supplier) pick list
    std::function<void(const QString& kz, const QString& art, qint64 nummer)> BelegInfo;
    // Prints the current address with its documents and lines; the period as typed.
    std::function<void(TDMKLUMSATZ& module, bool kunden, const QString& von, const QString& bis)> Drucken;

    void FormActivate() override;
    void FormClose() override;
    bool FormKeyPress(QKeyEvent* event) override;

    void Filtersetzen();
    void SB_UpdateClick();
    // Positions the address list on the number typed; false when none matched (the position stays).
    bool suchen();
    void Ed_SuchFeldButtonClick();
    void DBG_BELEGEDblClick();
    void SB_DruckenClick();

protected:
    QString tag(int n) const;
    TDMKLUMSATZ& m_module;
    const bool m_kunden;
    bool m_activated = false;
};

class TFrm_KundenUmsatz : public AdressUmsatzForm
{
    Q_OBJECT
public:
    explicit TFrm_KundenUmsatz(TDMKLUMSATZ& module, QWidget* parent = nullptr) : AdressUmsatzForm(module, true, parent) {}
};

class TFrm_UmsatzLieferanten : public AdressUmsatzForm
{
    Q_OBJECT
public:
    explicit TFrm_UmsatzLieferanten(TDMKLUMSATZ& module, QWidget* parent = nullptr) : AdressUmsatzForm(module, false, parent) {}
};

} // namespace kh
