#pragma once
// Basic names of the database layer: the two engines and the kinds of field
// a dataset knows.

#include <QString>

namespace kh::db {

enum class Engine { SQLite, PostgreSQL };

QString engineName(Engine engine);

// How a statement run again and again is planned: the engine's own way
// (PostgreSQL settles on one plan for any values after a few runs when that
// plan looks no dearer), or anew for each run's values (PerRun: for
// selections by ranges that usually span everything, which a plan for any
// values takes for a few rows and reads by the wrong index).
enum class Planning { Reused, PerRun };

// What a field holds in memory (its value's canonical C++ type in brackets):
enum class FieldType {
    Unknown,   // engine value as it came (expression columns of SQLite before the first row)
    String,    // QString, fixed or limited length
    Memo,      // QString, unlimited text
    Integer,   // qint64
    Float,     // double
    Currency,  // kh::Currency (money and fixed-point numbers, exact to four decimals)
    Boolean,   // bool
    Date,      // QDate
    Time,      // QTime
    DateTime,  // QDateTime (local, no time zone)
    Blob,      // QByteArray
};

QString fieldTypeName(FieldType type);

} // namespace kh::db
