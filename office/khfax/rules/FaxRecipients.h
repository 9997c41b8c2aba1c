#pragma once
// The recipients of the price-list fax: one entry per line of a list, name,
// country code, area code and fax number at fixed places (30, 10, 10, 30
// characters); a longer value is cut to its width so that it cannot shift
// the columns after it.

#include "core/base/RecordLayout.h"

#include <QString>

namespace kh::khfax {

struct Empfaenger_Rec
{
    QString Name;
    QString Land;     // country code
    QString Vorwahl;  // area code
    QString Nummer;   // fax number
    bool operator==(const Empfaenger_Rec&) const = default;
};

const kh::RecordLayout& entryLayout();
// The entry line of a recipient (80 characters).
QString entryLine(const Empfaenger_Rec& rec);
// The recipient of an entry line, each value trimmed.
Empfaenger_Rec readEntry(const QString& line);
// All four values filled (the "Neuen Empfänger" dialog).
bool complete(const Empfaenger_Rec& rec);

} // namespace kh::khfax
