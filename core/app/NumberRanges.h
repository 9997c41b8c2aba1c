#pragma once
// Number ranges (table NUMMERNNEU: TYP, ART, VON, BIS, LFD) and the bounds the
// program holds to check numbers that users type by hand.

#include <QList>
#include <QMap>
#include <QString>

namespace kh {

struct NumberRange
{
    QString typ;
    QString art;
    qint64 von = 0;
    qint64 bis = 0;
    qint64 lfd = 0;
};

struct RangeBounds
{
    qint64 von = 0;
    qint64 bis = 0;
};

// The bounds held per range: key "V/N" ... "E/K" for documents, "K", "L", "P"
// for customers, suppliers and lots (whatever their kind).
class NumberRangeBounds
{
public:
    // NummernKreiseLesen: a later row of the same range overwrites an earlier one;
    // ranges the program does not check are not held.
    void read(const QList<NumberRange>& rows);
    // Bounds of a range, or nullptr when it is not held.
    const RangeBounds* find(const QString& typ, const QString& art = {}) const;
    void clear() { m_bounds.clear(); }

    // The key a (TYP, ART) pair is held under; empty when it is not held.
    static QString heldKey(const QString& typ, const QString& art);

private:
    QMap<QString, RangeBounds> m_bounds;
};

// The standard ranges that CHANGE_NUMMER puts into an empty table.
QList<NumberRange> standardNumberRanges();

} // namespace kh
