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
#include <QtEndian>

#include <cstring>

namespace kh::db::detail::pgbinary {

// Type oids whose binary form decode() reads. A statement is sent in binary
// only when every column has one of them.
bool decodable(unsigned oid);

// numeric: money rounded to four decimals as the text form is read (half
// away from zero); its decimal text ("-12.5", "NaN").
kh::Currency numericMoney(const char* p, int len);
QByteArray numericText(const char* p, int len);

// Day numbers: 2000-01-01, where the engine counts from, and the first and
// last day of the years 1 to 9999 (beyond them a date reads as null).
constexpr qint64 JulianDay2000 = 2451545;
constexpr qint64 FirstDay = 1721426;
constexpr qint64 LastDay = 5373484;

// How the values of a column are read, settled once per column from its type
// oid (one decode() reads) and its field type: fixed-length texts lose their
// blanks at the end, a numeric is money or a float.
enum class Reading : quint8 {
    Bool, Int2, Int4, Int8, Oid, Float8, Money, Number, Date, Time, Timestamp, Tid, Xid, Bytes, Text, TrimmedText
};
Reading reading(unsigned oid, FieldType t);

// The readings decode() leaves to a call.
void decodeRare(RowStore& store, Cell& out, Reading how, const char* p, int len);

// One non-null value into out. Inline: a scan calls it for every cell.
inline void decode(RowStore& store, Cell& out, Reading how, const char* p, int len)
{
    switch (how) {
    case Reading::Bool: RowStore::setBool(out, len > 0 && p[0] != 0); return;
    case Reading::Int2: RowStore::setInt(out, qFromBigEndian<qint16>(p)); return;
    case Reading::Int4: RowStore::setInt(out, qFromBigEndian<qint32>(p)); return;
    case Reading::Int8: RowStore::setInt(out, qFromBigEndian<qint64>(p)); return;
    case Reading::Oid: RowStore::setInt(out, qFromBigEndian<quint32>(p)); return;
    case Reading::Float8: {
        const quint64 bits = qFromBigEndian<quint64>(p);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        RowStore::setFloat(out, d);
        return;
    }
    case Reading::Money: RowStore::setMoney(out, numericMoney(p, len)); return;
    case Reading::Date: {
        // infinity and dates outside the years 1 to 9999 read as null, as their text does
        const qint64 day = JulianDay2000 + qFromBigEndian<qint32>(p);
        if (day < FirstDay || day > LastDay)
            RowStore::setNull(out);
        else
            RowStore::setDate(out, QDate::fromJulianDay(day));
        return;
    }
    case Reading::Text: store.setText(out, p, len); return;
    case Reading::TrimmedText: {
        int l = len;
        while (l > 0 && p[l - 1] == ' ') --l;
        store.setText(out, p, l);
        return;
    }
    case Reading::Bytes: store.setBytes(out, p, len); return;
    default: decodeRare(store, out, how, p, len); return;
    }
}

} // namespace kh::db::detail::pgbinary
