#pragma once
// A named parameter of a query or stored procedure, with the typed accessors
// the data modules use ("ParamByName('FTYP').AsString := 'K'").

#include "core/base/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <vector>

namespace kh::db {

class Param
{
public:
    explicit Param(const QString& name = {}) : m_name(name) {}

    const QString& name() const { return m_name; }
    const QVariant& value() const { return m_value; }
    bool isNull() const { return m_value.isNull(); }
    void setValue(const QVariant& v) { m_value = v; }
    void clear() { m_value = QVariant(); }

    QString asString() const;
    qint64 asInteger() const;
    double asFloat() const;
    kh::Currency asCurrency() const;
    bool asBoolean() const;
    QDate asDate() const;
    QDateTime asDateTime() const;

    void setAsString(const QString& v) { m_value = v; }
    void setAsInteger(qint64 v) { m_value = v; }
    void setAsFloat(double v) { m_value = v; }
    void setAsCurrency(kh::Currency v) { m_value = QVariant::fromValue(v); }
    void setAsBoolean(bool v) { m_value = v; }
    void setAsDate(const QDate& v) { m_value = v; }
    void setAsDateTime(const QDateTime& v) { m_value = v; }

private:
    QString m_name;
    QVariant m_value;
};

// Ordered, case-insensitive list of parameters.
class ParamList
{
public:
    Param& byName(const QString& name);            // created when missing
    const Param* find(const QString& name) const;  // nullptr when missing
    Param* find(const QString& name);
    bool contains(const QString& name) const { return find(name) != nullptr; }
    int count() const { return int(m_params.size()); }
    Param& at(int i) { return m_params[size_t(i)]; }
    const Param& at(int i) const { return m_params[size_t(i)]; }
    void clear() { m_params.clear(); }
    // Keeps values of names present in both.
    void setNames(const QStringList& names);
    QVariantMap toMap() const;

private:
    std::vector<Param> m_params;
};

} // namespace kh::db
