#pragma once
// Inside the layer: values of the server engine in its binary result form,
// turned into the same cells its text form gives. Numbers arrive in network
// byte order; numeric as a header of four 16-bit words (digit count, weight
// of the first digit, sign, display scale) and base-10000 digits; dates as
// days and times as microseconds since 2000-01-01; a row's ctid as block and
// offset. Sending rows this way spares the server writing every value as
// text and the client reading it back.

#include "core/base/Currency.h"
#include "core/db/DbTypes.h"
#include "core/db/RowStore.h"

#include <QByteArray>

namespace kh::db::detail::pgbinary {

// Type oids whose binary form decode() reads. A statement is sent in binary
// only when every column has one of them.
bool decodable(unsigned oid);

// numeric: money rounded to four decimals as the text form is read (half
// away from zero); its decimal text ("-12.5", "NaN").
kh::Currency numericMoney(const char* p, int len);
QByteArray numericText(const char* p, int len);

// One non-null value of type oid, read as a field of type t, into out; trim:
// blanks at the end of fixed-length texts go.
void decode(RowStore& store, Cell& out, unsigned oid, FieldType t, const char* p, int len, bool trim);

} // namespace kh::db::detail::pgbinary
