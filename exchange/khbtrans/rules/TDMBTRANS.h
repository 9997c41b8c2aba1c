#pragma once
// The delivery-note transfer's data: its documents are sales delivery notes;
// the header file "Belegkopf.xml"; the reconciliation of invoices made from
// transferred notes; the program's settings file.

#include "exchange/common/DocumentExchange.h"

#include <QDate>
#include <QString>

namespace kh::db { class Connection; }

namespace kh::khbtrans {

inline const QString kRichtung = QStringLiteral("V");
inline const QString kArt = QStringLiteral("L");
inline const QString kXmlFile = QStringLiteral("Belegkopf.xml");
inline const QString kIniFile = QStringLiteral("KHBTRANS.INI");

// Writes the headers of the view (no lines) to "<dir>/Belegkopf.xml"
// (UTF-8, two blanks per level): Database / Header / Table / Field per
// column, Records / Record (Nr from 1) / RecordField per column, binary
// columns left out of the records. Returns the number of records.
int writeBelegkopfXml(kh::db::Connection& conn, const QString& dir, const kh::exchange::DocumentSelection& selection);

// The orders of the reconciliation, in the order of its radio group.
enum class AbgleichSort { Rechnungsnummer = 0, Rechnungsdatum, Lieferscheinnummer, Lieferscheindatum };
// The statement over BTRANSABGLEICH: invoice dates von..bis (bound), the order.
kh::exchange::SqlCondition abgleich(const QDate& von, const QDate& bis, AbgleichSort sort);

} // namespace kh::khbtrans
