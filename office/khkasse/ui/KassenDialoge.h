#pragma once
// The two dialogs of a cash day: the opening balance (TFrm_Anfang) and the
// closing by count of the drawer (TFrm_Ende). They only collect amounts; the
// data module books them.

#include "office/khkasse/rules/KassenRegeln.h"

#include "core/base/Currency.h"
#include "core/ui/RechnerEdit.h"

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;

namespace kh::kasse {

class TFrm_Anfang : public QDialog
{
    Q_OBJECT
public:
    TFrm_Anfang(bool aktuellerTag, Currency vortag, QWidget* parent = nullptr);

    kh::RechnerEdit* Ed_Bar = nullptr;      // "Bareinlage"
    kh::RechnerEdit* Ed_Vortag = nullptr;   // "letzter Kassenbestand"
    kh::RechnerEdit* Ed_Anfang = nullptr;   // "Anfangsbestand"
    QPushButton* BB_OK = nullptr;
    QPushButton* BB_Abbrechen = nullptr;

    // OK: refused with "Betrag nicht korrekt !" for a negative or no amount.
    void BB_OKClick();
    void Rechnen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The opening dialog, modal. Returns the modal result (1 for OK) and, for
// OK, the deposit and the previous balance (four decimals).
int ShowAnfangsbestand(bool aktuellerTag, Currency vortag, Currency& bareinlage, Currency& letzterBestand,
                       QWidget* parent = nullptr);

class TFrm_Ende : public QDialog
{
    Q_OBJECT
public:
    TFrm_Ende(Currency soll, QWidget* parent = nullptr);

    std::array<kh::RechnerEdit*, AnzahlStueckelungen> Zaehlfelder{};
    std::array<kh::RechnerEdit*, AnzahlStueckelungen> Wertfelder{};
    kh::RechnerEdit* Ed_Kasse = nullptr;   // "Kassenbestand"
    kh::RechnerEdit* ED_Bar = nullptr;     // "Barentnahme"
    kh::RechnerEdit* Ed_Ende = nullptr;    // "Endbestand"
    kh::RechnerEdit* Ed_SOLL = nullptr;    // "SOLL-Bestand"
    QPushButton* BB_OK = nullptr;          // "Kassenabschluß"
    QPushButton* BB_Abbrechen = nullptr;
    QPushButton* BB_Rechnen = nullptr;

    Currency soll() const { return m_soll; }
    Currency kassenbestand() const { return Ed_Kasse->value().value_or(Currency()); }
    Currency entnahme() const { return ED_Bar->value().value_or(Currency()); }

    // A count changed: its value and "Kassenbestand" anew, then "Endbestand".
    void ZaehlungChange(int index);
    void BB_RechnenClick();
    // Closes with OK when the counted cash equals the book balance and the
    // withdrawal is an amount between 0 and the counted cash.
    void BB_OKClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Currency m_soll;
};

} // namespace kh::kasse
