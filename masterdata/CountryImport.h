#pragma once
// The country import of the auxiliary tables ("Einlesen aus CSV-Datei"): a
// text file whose first line holds column names; every further line is one
// country. Fields are separated by commas and by blanks outside double
// quotes (so ", " gives an empty field between the two); a quoted field may
// hold blanks and commas, "" inside quotes standing for one quote. Fields by
// position: letter code (KH_IND2), name (KH_A1), "STNR" (KH_A2), vehicle
// code (KH_A3), ISO currency (KH_A4), telephone prefix (KH_A5), numeric
// code (KH_IND1); further fields are ignored. The file is Windows-1252
// unless it starts with a UTF-8 byte order mark.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kh::db { class DataSet; }

namespace kh {

QStringList splitCountryLine(const QString& line);

// Appends and posts one country row per line to the country list. A line of
// fewer than seven fields stops the import with "BAD-(24) " and the error;
// the rows before it stay. Returns the number of rows appended.
int importCountries(kh::db::DataSet& countries, const QByteArray& file);

} // namespace kh
