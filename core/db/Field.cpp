/*
 * Moves field values between the dataset's variants, the typed getters and display text. The Slow
 * getters run when the inline ones in the header find no cell of the wanted kind: they fetch the
 * variant from the owner by index, return it directly if its type fits and otherwise convert it.
 * Writes go to the dataset through setValue(), while convert() applies this field's type and size
 * to a value. convertToFieldType() and displayString() carry the rules for both directions; text
 * is read in plain or German notation and written in German notation.
 */
#include "core/db/Field.h"

#include "core/base/FormatPicture.h"

#include "core/db/DataSet.h"
#include "core/db/DbError.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace kh::db {

// m_row points to the dataset's slot for the current row, not to the row itself, so the field
// follows the cursor without being told. The owner must therefore outlive the field.
Field::Field(DataSet* owner, int index, const QString& name, FieldType type, int size, int decimals, FieldKind kind)
    : m_owner(owner), m_row(owner->currentCellsSlot()), m_index(index), m_name(name), m_key(name.toUpper()), m_type(type), m_size(size),
      m_decimals(decimals), m_kind(kind)
{
}

using detail::Cell;
using detail::RowStore;

bool Field::isNullSlow() const { return m_owner->fieldRef(m_index).isNull(); }
QVariant Field::value() const { return m_owner->fieldValue(m_index); }

QString Field::asStringSlow() const
{
    const QVariant& v = m_owner->fieldRef(m_index);
    if (v.typeId() == QMetaType::QString) return v.toString();
    return displayString(v);
}

// Fractions are cut off here, whereas convertToFieldType() rounds: an amount of 2.75 is 27500 /
// 10000 = 2 here and 3 there.
qint64 Field::asIntegerSlow() const
{
    const QVariant& v = m_owner->fieldRef(m_index);
    if (v.typeId() == QMetaType::LongLong) return v.toLongLong();
    if (v.isNull()) return 0;
    if (v.typeId() == qMetaTypeId<kh::Currency>()) return v.value<kh::Currency>().raw() / kh::Currency::Scale;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok) return n;
        // Text that is no whole number goes through Float: "12,7" becomes 12.7 and then 12. Blank
        // text converts to NULL and so reads as 0; text that is no number at all throws.
        return qint64(convertToFieldType(v, FieldType::Float).toDouble());
    }
    if (v.typeId() == QMetaType::Double) return qint64(v.toDouble());
    return v.toLongLong();
}

double Field::asFloatSlow() const
{
    const QVariant& v = m_owner->fieldRef(m_index);
    if (v.typeId() == QMetaType::Double) return v.toDouble();
    if (v.isNull()) return 0.0;
    if (v.typeId() == qMetaTypeId<kh::Currency>()) return v.value<kh::Currency>().toDouble();
    return convertToFieldType(v, FieldType::Float).toDouble();
}

kh::Currency Field::asCurrencySlow() const
{
    const QVariant& v = m_owner->fieldRef(m_index);
    // The pointer cast is valid only because the type id has just been compared; it reads the
    // amount in place.
    if (v.typeId() == qMetaTypeId<kh::Currency>()) return *static_cast<const kh::Currency*>(v.constData());
    if (v.isNull()) return {};
    return convertToFieldType(v, FieldType::Currency).value<kh::Currency>();
}

bool Field::asBooleanSlow() const
{
    const QVariant& v = m_owner->fieldRef(m_index);
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    return v.isNull() ? false : convertToFieldType(v, FieldType::Boolean).toBool();
}

QDate Field::asDateSlow() const
{
    const QVariant& v = m_owner->fieldRef(m_index);
    if (v.typeId() == QMetaType::QDate) return *static_cast<const QDate*>(v.constData());
    return v.isNull() ? QDate() : convertToFieldType(v, FieldType::Date).toDate();
}

QTime Field::asTime() const
{
    const QVariant v = value();
    return v.isNull() ? QTime() : convertToFieldType(v, FieldType::Time).toTime();
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    return v.isNull() ? QDateTime() : convertToFieldType(v, FieldType::DateTime).toDateTime();
}

// Anything that is not binary is given as the UTF-8 bytes of its text; NULL gives an empty array.
QByteArray Field::asBytes() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return v.toString().toUtf8();
}

void Field::setValue(const QVariant& value) { m_owner->setFieldValue(m_index, value); }

QVariant Field::convert(const QVariant& value) const
{
    try {
        QVariant v = convertToFieldType(value, m_type);
        // Text that is too long is cut to m_size UTF-16 units, not refused. A size of 0 means no
        // limit, and Memo fields are never cut.
        if ((m_type == FieldType::String) && m_size > 0 && !v.isNull()) {
            const QString s = v.toString();
            if (s.size() > m_size) v = s.left(m_size);
        }
        return v;
    } catch (const DbError&) {
        // The general conversion error does not know the field, so it is replaced by one that
        // names it.
        throw DbError(ErrorCode::InvalidState,
                      QStringLiteral("'%1' ist kein gültiger Wert für das Feld %2").arg(value.toString(), m_name));
    }
}

namespace {

std::optional<double> parseNumber(QString s)
{
    s = s.trimmed();
    if (s.isEmpty()) return std::nullopt;
    // Currency::parse() serves to recognise the notation; its amount is used only if both readings
    // as a double fail.
    if (auto c = kh::Currency::parse(s)) {
        // Currency keeps four decimals; a float field wants all of them
        bool ok = false;
        double d = s.toDouble(&ok);
        if (ok) return d;
        // German notation: "1.234,56" fails as a plain double, loses its grouping points and
        // becomes "1234.56".
        QString t = s;
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        d = t.toDouble(&ok);
        if (ok) return d;
        return c->toDouble();
    }
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (ok) return d;
    return std::nullopt;
}

// Being noreturn, it can end a case in convertToFieldType() without a break and without falling
// into the next one.
[[noreturn]] void bad(const QVariant& v, FieldType t)
{
    throw DbError(ErrorCode::InvalidState,
                  QStringLiteral("'%1' kann nicht in %2 umgewandelt werden").arg(v.toString(), fieldTypeName(t)));
}

QDate parseDate(const QString& s)
{
    const QString t = s.trimmed();
    // Cutting to ten characters lets an ISO timestamp pass as a date: "2024-03-05 10:15:00" is
    // read as 2024-03-05.
    QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    if (!d.isValid()) d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid()) d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
    // Qt reads a two-digit year as 19yy, so "05.03.24" is first 1924 and the added century makes
    // it 2024. An invalid date stays invalid through addYears().
    if (!d.isValid()) d = QDate::fromString(t, QStringLiteral("dd.MM.yy")).addYears(100);
    return d;
}

} // namespace

// NULL stays NULL for every target type. Blank text becomes NULL too, except for String, Memo,
// Blob and Unknown, which keep it. A value that already has the canonical type is returned as it
// is, and one that cannot be converted throws through bad().
QVariant convertToFieldType(const QVariant& v, FieldType t)
{
    if (v.isNull() || !v.isValid()) return QVariant();
    const int id = v.typeId();
    const bool isCur = id == qMetaTypeId<kh::Currency>();
    switch (t) {
    case FieldType::Unknown: return v;
    case FieldType::String:
    case FieldType::Memo:
        if (id == QMetaType::QString) return v;
        return displayString(v);
    case FieldType::Integer:
        if (id == QMetaType::LongLong) return v;
        if (id == QMetaType::Int || id == QMetaType::UInt || id == QMetaType::Long || id == QMetaType::Short
            || id == QMetaType::ULongLong || id == QMetaType::UShort || id == QMetaType::Bool)
            return QVariant(v.toLongLong());
        if (id == QMetaType::Double || id == QMetaType::Float) return QVariant(qint64(qRound64(v.toDouble())));
        // After rounding to whole units the raw value is a multiple of Scale, so the division
        // loses nothing: 27500 becomes 30000 and then 3.
        if (isCur) return QVariant(qint64(v.value<kh::Currency>().rounded(0).raw() / kh::Currency::Scale));
        if (id == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty()) return QVariant();
            bool ok = false;
            // The integer reading comes before the one as a double, which would lose digits beyond
            // 2^53, as in 9007199254740993.
            const qint64 n = s.toLongLong(&ok);
            if (ok) return QVariant(n);
            if (auto d = parseNumber(s)) return QVariant(qint64(qRound64(*d)));
        }
        bad(v, t);
    case FieldType::Float:
        if (id == QMetaType::Double) return v;
        if (isCur) return QVariant(v.value<kh::Currency>().toDouble());
        if (id == QMetaType::QString) {
            if (v.toString().trimmed().isEmpty()) return QVariant();
            if (auto d = parseNumber(v.toString())) return QVariant(*d);
            bad(v, t);
        }
        if (v.canConvert<double>()) return QVariant(v.toDouble());
        bad(v, t);
    case FieldType::Currency:
        if (isCur) return v;
        if (id == QMetaType::Double || id == QMetaType::Float) {
            const double d = v.toDouble();
            // The comparison is negated so that NaN, for which every comparison is false, is
            // refused as well. The limit times 10000 is 9.0e18, just below the 64-bit maximum of
            // about 9.22e18.
            if (!(std::fabs(d) < 9.0e14)) bad(v, t);   // no 64-bit count of ten-thousandths holds it
            return QVariant::fromValue(kh::Currency::fromDouble(d));
        }
        if (id == QMetaType::QString) {
            if (v.toString().trimmed().isEmpty()) return QVariant();
            if (auto c = kh::Currency::parse(v.toString())) return QVariant::fromValue(*c);
            bad(v, t);
        }
        if (v.canConvert<qint64>()) {
            const qint64 n = v.toLongLong();
            // Checked before fromInt(), since scaling by 10000 would overflow beyond
            // 922337203685477.
            if (n > std::numeric_limits<qint64>::max() / kh::Currency::Scale || n < std::numeric_limits<qint64>::min() / kh::Currency::Scale)
                bad(v, t);
            return QVariant::fromValue(kh::Currency::fromInt(n));
        }
        bad(v, t);
    case FieldType::Boolean:
        if (id == QMetaType::Bool) return v;
        if (id == QMetaType::QString) {
            const QString s = v.toString().trimmed().toUpper();
            if (s.isEmpty()) return QVariant();
            // Text outside this list counts as false and raises no error.
            return QVariant(s == QLatin1String("TRUE") || s == QLatin1String("T") || s == QLatin1String("1")
                            || s == QLatin1String("J") || s == QLatin1String("Y") || s == QLatin1String("JA"));
        }
        if (isCur) return QVariant(!v.value<kh::Currency>().isZero());
        return QVariant(v.toLongLong() != 0);
    case FieldType::Date:
        // A variant can hold an invalid date without being null itself; such a date becomes NULL.
        if (id == QMetaType::QDate) return v.toDate().isValid() ? v : QVariant();
        if (id == QMetaType::QDateTime) return v.toDateTime().isValid() ? QVariant(v.toDateTime().date()) : QVariant();
        if (id == QMetaType::QString) {
            if (v.toString().trimmed().isEmpty()) return QVariant();
            const QDate d = parseDate(v.toString());
            if (d.isValid()) return d;
        }
        bad(v, t);
    case FieldType::DateTime:
        if (id == QMetaType::QDateTime) return v.toDateTime().isValid() ? v : QVariant();
        if (id == QMetaType::QDate) return v.toDate().isValid() ? QVariant(QDateTime(v.toDate(), QTime(0, 0))) : QVariant();
        if (id == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty()) return QVariant();
            // The formats are tried in turn until one fits; a bare date is the last resort and
            // stands for midnight.
            QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
            if (!dt.isValid()) dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!dt.isValid()) dt = QDateTime::fromString(s, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
            if (!dt.isValid()) dt = QDateTime::fromString(s, QStringLiteral("dd.MM.yyyy HH:mm"));
            if (!dt.isValid()) {
                const QDate d = parseDate(s);
                if (d.isValid()) dt = QDateTime(d, QTime(0, 0));
            }
            if (dt.isValid()) return dt;
        }
        bad(v, t);
    case FieldType::Time:
        if (id == QMetaType::QTime) return v;
        if (id == QMetaType::QDateTime) return v.toDateTime().time();
        if (id == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty()) return QVariant();
            QTime tm = QTime::fromString(s, Qt::ISODateWithMs);
            if (!tm.isValid()) tm = QTime::fromString(s, QStringLiteral("HH:mm"));
            if (tm.isValid()) return tm;
        }
        bad(v, t);
    case FieldType::Blob:
        if (id == QMetaType::QByteArray) return v;
        return v.toString().toUtf8();
    }
    return v;
}

QString displayString(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) return {};
    const int id = v.typeId();
    if (id == qMetaTypeId<kh::Currency>()) {
        const kh::Currency c = v.value<kh::Currency>();
        // Four decimals are written and the trailing zeros taken off: "12,5000" becomes "12,5".
        // The comma stops the loop, so "100,0000" becomes "100," and then "100", not "1".
        QString s = c.toGermanString(4, false);
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char(','))) s.chop(1);
        return s;
    }
    switch (id) {
    case QMetaType::QString: return v.toString();
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: {
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 shows as 0,3.
        QString s = QString::number(v.toDouble(), 'g', 15);
        s.replace(QLatin1Char('.'), QLatin1Char(','));
        return s;
    }
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QByteArray: return QString::fromUtf8(v.toByteArray());
    default: return v.toString();
    }
}

QString displayString(const QVariant& value, const QString& displayFormat)
{
    if (displayFormat.isEmpty()) return displayString(value);
    return kh::formatValue(value, displayFormat);
}

} // namespace kh::db
