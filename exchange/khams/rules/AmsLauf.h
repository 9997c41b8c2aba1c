#pragma once
// The checks before a run of KHAMS and the lines its run log gets.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace kh::khams {

struct LaufEingaben
{
    QDate von, bis;
    bool ernte = true, verkauf = true;
    QString verzeichnis;    // as typed
    int erzeuger = 0;       // entries of the producer list
};

// The message of the first check that fails, in the order of the run;
// empty when the run may start. The producer list is checked also when only
// the sales file is chosen.
QString laufPruefen(const LaufEingaben& e);

// The run log's opening line: "<today>-<time> | <from>-<to> | <directory>".
QString laufKopfzeile(const QDateTime& jetzt, const QDate& von, const QDate& bis, const QString& verzeichnis);

// The directory with a trailing separator.
QString mitTrenner(const QString& dir);

} // namespace kh::khams
