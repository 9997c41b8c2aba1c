#pragma once
// Stock articles with names that differ in case and umlauts, amounts and
// dates, for the pick-list tests on both engines.

#include "core/db/Connection.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <QDate>

namespace kh::test {

class PickListDbTest : public DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        createTables(db(), {QStringLiteral("ARTIKEL")});
        struct Row { const char* nr; const char* name; double amount; QDate date; };
        const Row rows[] = {
            {"A1", "Müller", 50, QDate(2024, 3, 15)},
            {"A2", "MAZUR", 100, QDate(2024, 3, 15)},
            {"A3", "Maier", 250.5, QDate(2024, 3, 16)},
            {"A4", "Schmidt", 99.99, QDate(2024, 3, 14)},
            {"A5", "Zander", 1000, QDate(2024, 1, 2)},
        };
        for (const Row& r : rows)
            db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BEZEICHNUNG, AR_BESTAND, "
                                     "AR_BELEGDATUM) VALUES (?, ?, ?, ?)"),
                      QVariantList{QString::fromUtf8(r.nr), QString::fromUtf8(r.name), r.amount, r.date});
    }

    // Aliases and an ORDER BY of its own, as tenants write them.
    static QString script()
    {
        return QStringLiteral("@RE=NR\n"
                              "#NR=Nummer,60\n#NAME=Bezeichnung,200\n#AR_BESTAND=Bestand,80\n#AR_BELEGDATUM=Datum,90\n"
                              "SELECT AR_ARTIKELNUMMER AS NR, AR_BEZEICHNUNG AS NAME, AR_BESTAND, AR_BELEGDATUM\n"
                              "FROM ARTIKEL\n"
                              "ORDER BY AR_ARTIKELNUMMER;\n");
    }
};

} // namespace kh::test
