#pragma once
// A tenant for the statistics tests: the shipped tables and views of the
// statistics, masters (customer 10001 in address group 3, supplier 20001,
// article "10000" in goods group 5) and documents written straight into
// BELEG and BELEGPOS.

#include "core/testsupport/tables/SatelliteTenant.h"

#include <QDate>
#include <QVariantMap>

#include <vector>

namespace kh::test {

struct Line
{
    QString posart = QStringLiteral("A");
    QString artikel = QStringLiteral("10000");
    int wgr = 5;
    double kolli = 10;
    double menge = 10;
    double warenwert = 25;
    double rabatt = 0, verg = 0, ents = 0;   // percent
    double netto = 25;
    QDate datum;                            // empty: the document's date
};

struct Doc
{
    QString kz = QStringLiteral("V");
    QString ba = QStringLiteral("R");
    qint64 nr = 1;
    qint64 adresse = 10001;
    int adrgr = 3;
    QDate datum;
    bool storno = false;
    int waehrung = 1;
    double faktor = 1;
    bool euro = false;
    QString button;
};

// On the satellite tenant: the window tests start the program on it.
class StatistikTest : public SatelliteTenantTest
{
protected:
    void SetUp() override;
    void document(const Doc& d, const std::vector<Line>& lines);
    // Runs a procedure, answers its outputs.
    QVariantMap run(const QString& proc, const QVariantMap& inputs);
    // Prepares everything for the range: the lines and the four aggregates.
    void prepareAll(const QDate& von, const QDate& bis, bool erase);
    // All rows of a statement, columns by upper-case name.
    std::vector<QVariantMap> rows(const QString& sql, const QVariantList& params = {});
    double number(const QString& sql, const QVariantList& params = {});
};

} // namespace kh::test
