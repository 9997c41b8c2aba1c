#pragma once
// What the document rules take besides the datasets they work on: the option
// strings of the parameter row, the home currency, the logged-in user, the
// document kind being entered and the cash-sale flag. The document modules
// fill one from their globals; tests build one by hand.

#include "documents/rules/DocumentOptions.h"

#include "core/app/ParameterValues.h"

#include <QChar>
#include <QDateTime>
#include <QString>

namespace kh {

class NumberRangeBounds;

struct DocumentRulesContext
{
    // PA_VK, PA_EK and PA_ST as read from the parameter row.
    QString vkOptionen;
    QString ekOptionen;
    QString stOptionen;
    // Factor of the home currency (currency 1) as the master-data module holds it.
    double hauswaehrungFaktor = 1.95583;
    // Login name of the user.
    QString benutzer;
    // The document being entered: direction "V"/"E" and type letter (null when none),
    // and whether the sales entry runs as cash sale.
    QChar richtung;
    QChar belegArt;
    bool barverkauf = false;
    // The number-range bounds the program holds (null: none held).
    const NumberRangeBounds* nummernkreise = nullptr;
    // Now; an invalid value means the clock's.
    QDateTime jetzt;

    QDateTime now() const { return jetzt.isValid() ? jetzt : QDateTime::currentDateTime(); }
    // Options are read by their names (DocumentOptions.h), never by bare numbers.
    bool vkOption(VkOpt o) const { return optionOn(vkOptionen, static_cast<int>(o)); }
    bool ekOption(EkOpt o) const { return optionOn(ekOptionen, static_cast<int>(o)); }
    bool stOption(StOpt o) const { return optionOn(stOptionen, static_cast<int>(o)); }
};

} // namespace kh
