/*
 * Converts a parameter's value each time it is read and keeps parameters in a list searched from
 * the front, ignoring case. The stored value keeps its own type, and the typed readers other than
 * asString answer null with a fixed empty value before any conversion.
 */
#include "core/db/Param.h"

#include "core/db/Field.h"

namespace kh::db {

QString Param::asString() const { return displayString(m_value); }
qint64 Param::asInteger() const { return m_value.isNull() ? 0 : convertToFieldType(m_value, FieldType::Integer).toLongLong(); }
double Param::asFloat() const { return m_value.isNull() ? 0.0 : convertToFieldType(m_value, FieldType::Float).toDouble(); }
kh::Currency Param::asCurrency() const
{
    return m_value.isNull() ? kh::Currency() : convertToFieldType(m_value, FieldType::Currency).value<kh::Currency>();
}
bool Param::asBoolean() const { return m_value.isNull() ? false : convertToFieldType(m_value, FieldType::Boolean).toBool(); }
QDate Param::asDate() const { return m_value.isNull() ? QDate() : convertToFieldType(m_value, FieldType::Date).toDate(); }
QDateTime Param::asDateTime() const
{
    return m_value.isNull() ? QDateTime() : convertToFieldType(m_value, FieldType::DateTime).toDateTime();
}

// Never fails: an unknown name is added. That can move the vector's elements, so a reference from
// an earlier call may no longer be valid afterwards.
Param& ParamList::byName(const QString& name)
{
    if (Param* p = find(name)) return *p;
    m_params.emplace_back(name);
    return m_params.back();
}

const Param* ParamList::find(const QString& name) const
{
    for (const Param& p : m_params)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

Param* ParamList::find(const QString& name)
{
    for (Param& p : m_params)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

// Values survive by name. With A=1 and B=2, the names b, C, B give b=2 and C with nothing carried
// over; the second B is skipped and A is dropped.
void ParamList::setNames(const QStringList& names)
{
    std::vector<Param> next;
    for (const QString& n : names) {
        bool dup = false;
        for (const Param& p : next) dup = dup || p.name().compare(n, Qt::CaseInsensitive) == 0;
        if (dup) continue;
        Param p(n);
        if (const Param* old = find(n)) p.setValue(old->value());
        next.push_back(p);
    }
    // Replaced only now, because find above still reads the old values.
    m_params = std::move(next);
}

QVariantMap ParamList::toMap() const
{
    QVariantMap m;
    // Keys are upper case, so lookups in the map must use upper case too.
    for (const Param& p : m_params) m.insert(p.name().toUpper(), p.value());
    return m;
}

} // namespace kh::db
