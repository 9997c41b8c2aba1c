#pragma once
// The program's global copies of the tenant's parameter row (table PARAMETER):
// every option test of the system reads these, taken each time the row is read.

#include "core/base/Currency.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>

namespace kh {

// Option n (counted from 1) of an option string is on when its character is "1".
bool optionOn(const QString& options, int n);
// The character of option n, or a null QChar when the string is shorter.
QChar optionChar(const QString& options, int n);

struct ParameterValues
{
    QString ekOptionen; // PA_EK: purchase options
    QString vkOptionen; // PA_VK: sales options
    QString stOptionen; // PA_ST: general options
    std::array<Currency, 10> faktor{};    // PA_FAKTOR1..10: percentage markup per price list
    std::array<Currency, 10> aufschlag{}; // PA_AUFSCHLAG1..10: amount markup per price list
    int pfandStellenLaenge = 0; // PA_SP_PF_LA
    int pfandStelleVon = 0;     // PA_SP_PF_VS
    int pfandStelleBis = 0;     // PA_SP_PF_BS
    bool vkOption9 = false;
    bool vkOption10 = false;
    bool ekOption4 = false;
    bool ekOption6 = false;
    int vkModus = 0;            // sales mode 0, 1 or 2 (sales options 46, 47, 48)
    QString geldkonto;          // PA_GELDKONTO
    QString ursprungsland = QStringLiteral("DE"); // PA_URSPRUNGSLAND
    int sprache = 0;            // PA_SPRACHE
    QDate gjahrVon;             // PA_GJAHRVON
    QDate gjahrBis;             // PA_GJAHRBIS
    int gjahr = 0;              // year of PA_GJAHRVON
    QDate abgBis;               // PA_ABGBIS: closing date
    QString sysPass;            // PA_SYSPASS as stored: a password hash (an old row may hold clear text); check with checkPassword
};

// Reads a column of the current parameter row; throws when the column does not exist.
using ParameterField = std::function<QVariant(const QString& column)>;

// GV_Zuweisen: takes the values from the parameter row in their fixed order.
// From PA_URSPRUNGSLAND on the columns may be missing in an older database:
// the first missing one and all after it keep their previous values.
void assignParameterValues(ParameterValues& values, const ParameterField& field);

} // namespace kh
