#pragma once
// One field of a dataset. Reads and writes go to the dataset's current record
// (the edit buffer while editing or inserting).

#include "core/base/Currency.h"
#include "core/db/DbTypes.h"
#include "core/db/RowStore.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

namespace kh::db {

class DataSet;

enum class FieldKind { Data, Calculated };

class Field
{
public:
    Field(DataSet* owner, int index, const QString& name, FieldType type, int size, int decimals, FieldKind kind);

    const QString& name() const { return m_name; }
    // Name as FieldByName compares it (upper case).
    const QString& key() const { return m_key; }
    FieldType type() const { return m_type; }
    int size() const { return m_size; }
    int decimals() const { return m_decimals; }
    int index() const { return m_index; }
    FieldKind kind() const { return m_kind; }
    bool isCalculated() const { return m_kind == FieldKind::Calculated; }
    DataSet& dataSet() const { return *m_owner; }

    bool isAutoIncrement() const { return m_autoInc; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool ro) { m_readOnly = ro; }
    // Display label for grids (the field name unless set).
    QString displayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void setDisplayLabel(const QString& label) { m_label = label; }

    // How grids and edit controls present the value. The display format is a
    // number picture ("#,##0.00") or a date format ("dd.MM.yyyy") as in
    // core/base/FormatPicture.h; the edit format is the number picture while
    // editing; the edit mask is the input template of date fields
    // ("!99/99/0000;1;_"). Empty: the plain notation.
    const QString& displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& format) { m_displayFormat = format; }
    const QString& editFormat() const { return m_editFormat; }
    void setEditFormat(const QString& format) { m_editFormat = format; }
    const QString& editMask() const { return m_editMask; }
    void setEditMask(const QString& mask) { m_editMask = mask; }

    // The typed getters read a stored cell of the kind they return straight
    // from the current row while browsing (inline: loops over many rows call
    // them for every row); everything else goes the general way.
    bool isNull() const
    {
        if (const detail::Cell* c = browsed()) return c->kind() == detail::Cell::Null;
        return isNullSlow();
    }
    QVariant value() const;          // canonical type of the field, null QVariant for NULL
    QString asString() const         // "" for NULL; numbers with decimal comma, dates dd.MM.yyyy
    {
        if (const detail::Cell* c = browsed()) {
            if (c->kind() == detail::Cell::Text) return detail::RowStore::text(*c);
            if (c->kind() == detail::Cell::Null) return QString();
        }
        return asStringSlow();
    }
    qint64 asInteger() const         // 0 for NULL
    {
        if (const detail::Cell* c = browsed()) {
            if (c->kind() == detail::Cell::Int) return c->i;
            if (c->kind() == detail::Cell::Null) return 0;
        }
        return asIntegerSlow();
    }
    double asFloat() const
    {
        if (const detail::Cell* c = browsed()) {
            if (c->kind() == detail::Cell::Float) return c->d;
            if (c->kind() == detail::Cell::Null) return 0.0;
        }
        return asFloatSlow();
    }
    kh::Currency asCurrency() const  // exact for money fields
    {
        if (const detail::Cell* c = browsed()) {
            if (c->kind() == detail::Cell::Money) return detail::RowStore::money(*c);
            if (c->kind() == detail::Cell::Null) return {};
        }
        return asCurrencySlow();
    }
    bool asBoolean() const
    {
        if (const detail::Cell* c = browsed()) {
            if (c->kind() == detail::Cell::Bool) return c->i != 0;
            if (c->kind() == detail::Cell::Null) return false;
        }
        return asBooleanSlow();
    }
    QDate asDate() const
    {
        if (const detail::Cell* c = browsed()) {
            if (c->kind() == detail::Cell::Date) return detail::RowStore::date(*c);
            if (c->kind() == detail::Cell::Null) return {};
        }
        return asDateSlow();
    }
    QTime asTime() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;

    // Writing needs edit or insert state (calculated fields: inside OnCalcFields).
    void setValue(const QVariant& value);
    void setNull() { setValue(QVariant()); }
    void clear() { setNull(); }
    void setAsString(const QString& v) { setValue(v); }
    void setAsInteger(qint64 v) { setValue(v); }
    void setAsFloat(double v) { setValue(v); }
    void setAsCurrency(kh::Currency v) { setValue(QVariant::fromValue(v)); }
    void setAsBoolean(bool v) { setValue(v); }
    void setAsDate(const QDate& v) { setValue(v); }
    void setAsTime(const QTime& v) { setValue(v); }
    void setAsDateTime(const QDateTime& v) { setValue(v); }
    void setAsBytes(const QByteArray& v) { setValue(v); }

    // Converts any value to this field's canonical type (throws DbError when it cannot).
    QVariant convert(const QVariant& value) const;

    // --- used by the layer ------------------------------------------------------
    void setAutoIncrement(bool on) { m_autoInc = on; }
    void setIndex(int i) { m_index = i; }
    void setType(FieldType t) { m_type = t; }

private:
    // The stored cell of this field in the current row while the dataset
    // browses; nullptr otherwise (editing, calculating, no row, calculated field).
    const detail::Cell* browsed() const
    {
        const detail::Cell* row = *m_row;
        return row && m_kind == FieldKind::Data ? row + m_index : nullptr;
    }
    bool isNullSlow() const;
    QString asStringSlow() const;
    qint64 asIntegerSlow() const;
    double asFloatSlow() const;
    kh::Currency asCurrencySlow() const;
    bool asBooleanSlow() const;
    QDate asDateSlow() const;

    DataSet* m_owner;
    const detail::Cell* const* m_row;   // the dataset's current row (see DataSet::currentCells)
    int m_index;
    QString m_name;
    QString m_key;
    QString m_label;
    QString m_displayFormat;
    QString m_editFormat;
    QString m_editMask;
    FieldType m_type;
    int m_size;
    int m_decimals;
    FieldKind m_kind;
    bool m_autoInc = false;
    bool m_readOnly = false;
};

// Conversions shared by fields, parameters and the engines.
QVariant convertToFieldType(const QVariant& value, FieldType type);
QString displayString(const QVariant& value);
// A value with a display format (see Field::displayFormat); plain
// displayString without one.
QString displayString(const QVariant& value, const QString& displayFormat);

} // namespace kh::db
