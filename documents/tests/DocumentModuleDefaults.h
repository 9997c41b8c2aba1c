#pragma once
// The record defaults the document module tests hand their modules: home
// factor 1, user "MEIER" and the clock standing at 15.03.2024 10:30.

#include "masterdata/RecordDefaults.h"

namespace kh::test {

inline kh::RecordDefaultsContext documentModuleDefaults()
{
    kh::RecordDefaultsContext d;
    d.hauswaehrungFaktor = 1;
    d.heute = QDate(2024, 3, 15);
    d.jetzt = QDateTime(QDate(2024, 3, 15), QTime(10, 30));
    d.benutzer = QStringLiteral("MEIER");
    return d;
}

} // namespace kh::test
