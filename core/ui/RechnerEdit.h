#pragma once
// The numeric edit with a calculator: an amount field that takes German
// numbers ("1.234,56") and opens a four-operation calculator on F3, whose
// result replaces the field's value. Used for amounts and counts alike.

#include "core/base/Currency.h"

#include <QDialog>
#include <QLineEdit>

#include <functional>
#include <optional>

class QLabel;

namespace kh {

// A calculation of +, −, ×, ÷ with the usual precedence, brackets and
// German numbers ("12,5*3 + 4"); "x" and ":" are accepted for × and ÷.
// Results keep four decimals (a quotient rounds halves away from zero).
// nullopt for no calculation: empty text, a stray character, a division by 0,
// an amount out of range.
std::optional<Currency> rechnerAuswerten(const QString& ausdruck);

class TFrm_Rechner : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Rechner(const QString& start, QWidget* parent = nullptr);

    QLineEdit* Ed_Ausdruck = nullptr;
    QLabel* ST_Ergebnis = nullptr;
    std::optional<Currency> ergebnis() const { return rechnerAuswerten(Ed_Ausdruck->text()); }

    // "=" or Enter: takes the result (refuses, and stays open, without one).
    void Uebernehmen();
};

class RechnerEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit RechnerEdit(QWidget* parent = nullptr);

    // Decimals shown (2 for amounts, 0 for counts).
    void setDecimals(int decimals) { m_decimals = decimals; }
    int decimals() const { return m_decimals; }
    // The typed value; nullopt when the text is no number (an empty text is 0).
    std::optional<Currency> value() const;
    void setValue(Currency value);

    // The calculator; tests and other windows may put in another one. It
    // gets the field's text and returns the result, nullopt when cancelled.
    std::function<std::optional<Currency>(RechnerEdit& edit)> rechner;
    // Opens the calculator and takes its result (F3).
    void RechnerOeffnen();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_decimals = 2;
};

} // namespace kh
