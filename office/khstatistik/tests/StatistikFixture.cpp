/*
 * Builds the database state for the statistics tests and gives them short ways to fill and query
 * it. SetUp creates tables, views and master records; a test then writes documents, calls
 * prepareAll to turn them into figures, and reads these through rows or number. That order
 * matters, because the figures are computed from the documents present at the time of the call.
 * All methods work on the one database that db() returns.
 */
#include "StatistikFixture.h"

#include "office/khstatistik/rules/StatistikAufbereitung.h"

#include "core/db/StoredProc.h"
#include "core/testsupport/tables/StructureTables.h"

namespace kh::test {

void StatistikTest::SetUp()
{
    SatelliteTenantTest::SetUp();
    // A skip or fatal failure in the base SetUp only leaves that function, so it has to be checked
    // here before the database is touched.
    if (IsSkipped() || HasFatalFailure())
        return;
    kh::statistikpaket::registerStatistikProcedures(kh::db::ProcedureRegistry::global());
    // Tables come first, because the views select from them.
    createTables(db(), {"BELEG", "BELEGPOS", "KUNDEN", "LIEFER", "HAUPTARTIKEL", "WARENGRUPPEN", "ADRESSGRUPPEN",
                        "WAEHRUNG", "STATISTIK", "STATFIRMA", "STATADR", "STATART", "STATADRART"});
    createViews(db(), {"STAT_VKD1", "STAT_VKD2", "STAT_VKD3", "STAT_VKD4", "STAT_VKD5", "STAT_VLF1", "STAT_VLF2",
                       "STAT_VLF3", "STAT_VLF4", "STAT_VAR1", "STAT_VAR2", "STAT_VAR5", "STAT_VAR6", "STAT_VFIRM1",
                       "STAT_VFIRM2", "STAT_VFIRM3", "STAT_VFIRM4"});
    // These keys match the defaults of Doc and Line, so a document built without changes finds its
    // customer, article, goods group, address group and currency.
    insertRow(db(), "KUNDEN", {{"KD_NUMMER", 10001}, {"KD_NAME1", "Obsthof Berger"}});
    insertRow(db(), "LIEFER", {{"LI_NUMMER", 20001}, {"LI_NAME1", "Gemuesebau Lang"}});
    insertRow(db(), "HAUPTARTIKEL", {{"HA_ARTIKELNUMMER", "10000"}, {"HA_BEZEICHNUNG", "Tomaten"}});
    insertRow(db(), "WARENGRUPPEN", {{"WG_NR", 5}, {"WG_BEZ", "Gemuese"}});
    insertRow(db(), "ADRESSGRUPPEN", {{"AG_NR", 3}, {"AG_BEZ", "Grosshandel"}});
    insertRow(db(), "WAEHRUNG", {{"WA_NR", 1}, {"WA_FAKTOR", 1.0}, {"WA_KUEZEL", "EUR"}});
}

void StatistikTest::document(const Doc& d, const std::vector<Line>& lines)
{
    insertRow(db(), "BELEG", {{"BE_KENNZEICHEN", d.kz}, {"BE_BELEGART", d.ba}, {"BE_NUMMER", d.nr},
                              {"BE_ADRESSNR", d.adresse}, {"BE_ADRGR", d.adrgr}, {"BE_DATUM", d.datum},
                              {"BE_STORNO", d.storno}, {"BE_WAEHRKZ", d.waehrung}, {"BE_WAEHRFAKT", d.faktor},
                              {"BE_WAEHREURO", d.euro}, {"BE_BUTTON", d.button}});
    int pos = 0;
    // Positions count from 1 in each call, and a line without a valid date takes that of its
    // document. A second document therefore needs another kind, type or number to keep its lines
    // apart.
    for (const Line& l : lines)
        insertRow(db(), "BELEGPOS",
                  {{"BP_KENNZEICHEN", d.kz}, {"BP_BELEGART", d.ba}, {"BP_BELEGNUMMER", d.nr}, {"BP_POSNR", ++pos},
                   {"BP_ADRESSNR", d.adresse}, {"BP_DATUM", l.datum.isValid() ? l.datum : d.datum},
                   {"BP_POSART", l.posart}, {"BP_HAUPTARTIKEL", l.artikel}, {"BP_WGR", l.wgr},
                   {"BP_KART_ANZAHL", l.kolli}, {"BP_MENGE", l.menge}, {"BP_WARENWERT", l.warenwert},
                   {"BP_RABATT", l.rabatt}, {"BP_VERGUETUNG", l.verg}, {"BP_ENTSORGUNG", l.ents},
                   {"BP_NETTO", l.netto}});
}

QVariantMap StatistikTest::run(const QString& proc, const QVariantMap& inputs)
{
    return kh::db::runProcedure(db(), proc, inputs).outputs();
}

void StatistikTest::prepareAll(const QDate& von, const QDate& bis, bool erase)
{
    // The lines must be prepared before the four aggregates. They receive exact days, the
    // aggregates only periods: 1 to 31 March 2024 becomes 202403 on both sides.
    run("STAT_BELEGPOS", {{"VDATUM", von}, {"BDATUM", bis}, {"ERASE", erase}});
    const QVariantMap agg{{"ERASE", erase}, {"VONJAMO", kh::statistikpaket::periodOf(von)},
                          {"BISJAMO", kh::statistikpaket::periodOf(bis)}};
    for (const char* p : {"STAT_MAKEFIRM", "STAT_MAKEADR", "STAT_MAKEART", "STAT_MAKEADRART"})
        run(p, agg);
}

std::vector<QVariantMap> StatistikTest::rows(const QString& sql, const QVariantList& params)
{
    std::vector<QVariantMap> out;
    kh::db::Rows r = db().select(sql, params);
    while (r.next()) {
        QVariantMap m;
        // Upper-casing the names lets tests use one spelling whatever case the engine reports;
        // columns with the same name would overwrite each other in the map.
        for (int i = 0; i < r.columnCount(); ++i)
            m.insert(r.columnName(i).toUpper(), r.value(i));
        out.push_back(m);
    }
    return out;
}

double StatistikTest::number(const QString& sql, const QVariantList& params)
{
    // A null value converts to 0 as well, so an expected 0 does not prove that a figure exists.
    return db().selectValue(sql, params).toDouble();
}

} // namespace kh::test
