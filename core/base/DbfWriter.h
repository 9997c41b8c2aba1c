#pragma once
// A dBASE table written in one go: the columns are fixed when the writer is
// made, each record is appended as texts, and the table appears under its
// name only when commit() succeeds (a failed or abandoned table leaves no
// file under that name, an older one stays as it was).
//
// Values are given as texts: C columns in the table's code page (a longer
// text is an error, never cut), N columns as a plain decimal with "." and at
// most the column's decimals (the writer pads to the column; a number that
// does not fit is an error), D columns as "yyyyMMdd", L columns "T"/"F".
// An empty text writes an empty field.

#include "core/base/Codepage.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace kh {

class Currency;

struct DbfColumn
{
    QString name;      // at most ten characters
    char type = 'C';   // 'C', 'N', 'D', 'L'
    int width = 10;
    int decimals = 0;
};

class DbfError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class DbfWriter
{
public:
    // Creates the table under a temporary name beside path.
    DbfWriter(const QString& path, QList<DbfColumn> columns, Codepage codepage);
    ~DbfWriter();
    DbfWriter(const DbfWriter&) = delete;
    DbfWriter& operator=(const DbfWriter&) = delete;

    const QList<DbfColumn>& columns() const { return m_columns; }
    int records() const { return m_records; }

    // One record, a value per column in column order.
    void append(const QStringList& values);
    // Closes the table and puts it in place of path.
    void commit();

    // The decimal text of an amount rounded to places (halves away from zero): "-12.50".
    static QString number(Currency amount, int places);
    static QString number(double value, int places);

private:
    QByteArray field(const DbfColumn& column, const QString& value) const;

    QString m_path, m_temp;
    QList<DbfColumn> m_columns;
    Codepage m_codepage;
    void* m_handle = nullptr;
    int m_records = 0;
};

} // namespace kh
