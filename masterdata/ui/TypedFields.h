#pragma once
// Number fields of the parameter window: every typed number goes through
// the German reader of TypedNumbers.h.

#include <QList>

#include <QtGlobal>

class QLineEdit;

namespace kh {

// The number of a field (an empty field is 0). The window checks its fields
// with zahlenPruefen before it writes anything, so a field that holds no
// number here is a mistake of the caller: TaggedError "ungültige Eingabe".
double feldZahl(const QLineEdit* feld);
qint64 feldGanzeZahl(const QLineEdit* feld);

// True when every field holds a number (whole numbers in ganzeFelder);
// otherwise "ungültige Eingabe", the focus on the first field without one,
// and false. Null entries are skipped.
bool zahlenPruefen(const QList<QLineEdit*>& ganzeFelder, const QList<QLineEdit*>& dezimalFelder);

} // namespace kh
