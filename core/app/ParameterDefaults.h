#pragma once
// The starting values of a new parameter row, and the installation's default
// password that the superuser account and the system password start with.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace kh::db { class DataSet; }

namespace kh {

// KISTENHOF.INI [SYSTEM] STANDARDPASSWORT in the program directory; "pelit"
// when not set. It is only a starting value: the superuser must change it at
// the first login with it.
QString defaultPassword(const QString& programDir);

using ColumnValues = QList<QPair<QString, QVariant>>;

// GB_INITPARAMETER: the columns of a new PARAMETER row with their values, in
// the order they are set. today decides the fiscal year and the closing date.
ColumnValues parameterDefaults(const QDate& today, const QString& sysPass);

// GB_INITPARAMETER: sets those values in the current record of a parameter
// dataset (in insert or edit state); errors pass unchanged.
void GB_INITPARAMETER(kh::db::DataSet& parameter, const QString& sysPass, const QDate& today = QDate::currentDate());

} // namespace kh
