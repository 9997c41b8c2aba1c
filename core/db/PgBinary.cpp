/*
 * Turns column values from the server's binary form into cells, decimal text or money. A column's
 * oid is first checked with decodable(), then reading() picks its Reading, and decode() in the
 * header handles the frequent kinds inline and passes the others to decodeRare(). Numerics go
 * through readNumeric(), whose view of the bytes numericText() and numericMoney() walk group by
 * group. Nothing is kept between calls, and the fixed-length kinds rely on the caller for a
 * complete value.
 */
#include "core/db/PgBinary.h"

#include "core/db/Backend.h"

#include <QtEndian>

#include <cstdlib>
#include <cstring>

namespace kh::db::detail::pgbinary {

namespace {

enum : unsigned {
    BOOLOID = 16, BYTEAOID = 17, INT8OID = 20, INT2OID = 21, INT4OID = 23, TEXTOID = 25, OIDOID = 26, TIDOID = 27,
    XIDOID = 28, FLOAT8OID = 701, BPCHAROID = 1042, VARCHAROID = 1043, DATEOID = 1082, TIMEOID = 1083,
    TIMESTAMPOID = 1114, NUMERICOID = 1700,
};

constexpr qint64 MicrosPerDay = 86400LL * 1000000LL;
// Compared as whole words: the NaN mark includes the negative bit, so a bit test would take NaN
// for a negative number.
constexpr quint16 NumericNegative = 0x4000;
constexpr quint16 NumericNaN = 0xC000;

quint16 u16(const char* p) { return qFromBigEndian<quint16>(p); }
qint16 s16(const char* p) { return qFromBigEndian<qint16>(p); }
quint32 u32(const char* p) { return qFromBigEndian<quint32>(p); }
qint64 s64(const char* p) { return qFromBigEndian<qint64>(p); }

// A view, not a copy: digits points into the received bytes, still in network order, and is valid
// only as long as they are.
struct Numeric
{
    int ndigits = 0;
    int weight = 0;   // of the first digit, in powers of 10000
    quint16 sign = 0;
    const char* digits = nullptr;
    // digit k (0: the first), 0 outside the stored ones
    int digit(int k) const { return k >= 0 && k < ndigits ? int(u16(digits + 2 * k)) : 0; }
};

bool readNumeric(const char* p, int len, Numeric& n)
{
    if (len < 8) return false;
    n.ndigits = s16(p);
    n.weight = s16(p + 2);
    n.sign = u16(p + 4);
    n.digits = p + 8;
    // The count must fit the length, which keeps digit() inside the value. The display scale at p
    // + 6 is not read.
    return n.ndigits >= 0 && len >= 8 + 2 * n.ndigits;
}

// non-negative numbers as text, without a locale
char* writeNumber(char* out, quint32 v)
{
    // Digits arise lowest first, so buf fills from its end; the largest value, 4294967295, takes
    // 10 places. The loop body runs once even for 0. No terminator is written, so callers work
    // with the returned end.
    char buf[12];
    char* b = buf + sizeof buf;
    do {
        *--b = char('0' + v % 10);
        v /= 10;
    } while (v);
    const size_t n = size_t(buf + sizeof buf - b);
    std::memcpy(out, b, n);
    return out + n;
}

} // namespace

bool decodable(unsigned oid)
{
    // Keep in step with reading(): an oid accepted here without a case there is read as plain
    // text.
    switch (oid) {
    case BOOLOID:
    case BYTEAOID:
    case INT8OID:
    case INT2OID:
    case INT4OID:
    case TEXTOID:
    case OIDOID:
    case TIDOID:
    case XIDOID:
    case FLOAT8OID:
    case BPCHAROID:
    case VARCHAROID:
    case DATEOID:
    case TIMEOID:
    case TIMESTAMPOID:
    case NUMERICOID: return true;
    default: return false;   // float4 among them: its text form is the shortest decimal, not the widened binary
    }
}

QByteArray numericText(const char* p, int len)
{
    Numeric n;
    if (!readNumeric(p, len, n)) return QByteArrayLiteral("0");
    if (n.sign == NumericNaN) return QByteArrayLiteral("NaN");
    QByteArray out;
    if (n.sign == NumericNegative) out += '-';
    char group[8];
    // Weight -2 with the single group 1234 gives "0.", then "0000" for the absent group -1, then
    // "1234": 0.00001234.
    if (n.weight < 0) {
        out += '0';
    } else {
        // The first group goes out without padding, later ones with four places: groups 1, 2345,
        // 6000 at weight 1 give "12345.6000".
        for (int k = 0; k <= n.weight; ++k) {
            if (k == 0)
                out.append(group, writeNumber(group, quint32(n.digit(0))) - group);
            else
                out.append(group, std::snprintf(group, sizeof group, "%04d", n.digit(k)));
        }
    }
    // digits after the point: group k stands for 10000^(weight - k)
    const int last = n.ndigits - 1;
    if (last > n.weight) {
        out += '.';
        for (int k = n.weight + 1; k <= last; ++k) out.append(group, std::snprintf(group, sizeof group, "%04d", n.digit(k)));
    }
    return out;
}

kh::Currency numericMoney(const char* p, int len)
{
    Numeric n;
    // beyond a trillion (or no number) the text form's reading decides
    if (!readNumeric(p, len, n) || n.sign == NumericNaN || n.weight > 2) {
        const QByteArray t = numericText(p, len);
        return parseMoney(t.constData(), int(t.size()));
    }
    // raw counts 10000ths, so group k weighs 10000^(weight + 1 - k) in it
    qint64 raw = 0;
    // 12.34567 has weight 0 and groups 12, 3456, 7000: raw becomes 123456, and the 7000 rounds it
    // up to 123457, which is 12.3457. The sign is applied after rounding, so halves move away from
    // zero. At weight 2 raw stays below 10^16.
    for (int k = 0; k <= n.weight + 1; ++k) raw = raw * 10000 + n.digit(k);
    if (n.digit(n.weight + 2) >= 5000) ++raw;   // the fifth decimal rounds
    return storedMoney(kh::Currency::fromRaw(n.sign == NumericNegative ? -raw : raw));
}

Reading reading(unsigned oid, FieldType t)
{
    switch (oid) {
    case BOOLOID: return Reading::Bool;
    case INT2OID: return Reading::Int2;
    case INT4OID: return Reading::Int4;
    case INT8OID: return Reading::Int8;
    case OIDOID: return Reading::Oid;
    case FLOAT8OID: return Reading::Float8;
    case NUMERICOID: return t == FieldType::Currency ? Reading::Money : Reading::Number;
    case DATEOID: return Reading::Date;
    case TIMEOID: return Reading::Time;
    case TIMESTAMPOID: return Reading::Timestamp;
    case TIDOID: return Reading::Tid;
    case XIDOID: return Reading::Xid;
    case BYTEAOID: return Reading::Bytes;
    case BPCHAROID: return Reading::TrimmedText;
    default: return Reading::Text;   // texts
    }
}

void decodeRare(RowStore& store, Cell& out, Reading how, const char* p, int len)
{
    // decode() and this function pass unknown readings to each other, so a new Reading needs a
    // case in one of them or the calls never end.
    switch (how) {
    case Reading::Number: {
        const QByteArray text = numericText(p, len);
        RowStore::setFloat(out, std::strtod(text.constData(), nullptr));
        return;
    }
    case Reading::Time: RowStore::setTime(out, QTime::fromMSecsSinceStartOfDay(int(s64(p) / 1000))); return;
    case Reading::Timestamp: {
        const qint64 us = s64(p);
        qint64 days = us / MicrosPerDay, rest = us % MicrosPerDay;
        // Division truncates toward zero, so times before 2000 need a step back: -1 microsecond
        // gives day 0, rest -1, and becomes day -1 at 23:59:59.999.
        if (rest < 0) { rest += MicrosPerDay; --days; }
        const qint64 day = JulianDay2000 + days;
        if (day < FirstDay || day > LastDay)
            RowStore::setNull(out);
        else
            store.set(out, QVariant(QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(rest / 1000)))));
        return;
    }
    case Reading::Tid: {
        // as the server writes it: "(block,offset)"
        char text[32];
        char* e = text;
        *e++ = '(';
        e = writeNumber(e, u32(p));
        *e++ = ',';
        e = writeNumber(e, u16(p + 4));
        *e++ = ')';
        store.setText(out, text, e - text);
        return;
    }
    case Reading::Xid: {
        char text[16];
        store.setText(out, text, writeNumber(text, u32(p)) - text);
        return;
    }
    default: decode(store, out, how, p, len); return;   // the common ones
    }
}

} // namespace kh::db::detail::pgbinary
