// The query and search modules on both engines: every dataset opens with its
// parameters, the document list computes its VAT amounts, the document search
// returns to its base statement, the lot search takes supplier 0 as any
// supplier. The views of later parts of the system are stand-in tables here.
#include "masterdata/TDMQUERY.h"
#include "masterdata/TDMSUCHEN.h"
#include "masterdata/tests/MasterDataFixture.h"

#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/db/Field.h"

#include <gtest/gtest.h>

#include <QDate>

using namespace kh;

namespace {

// Runs the prepared statements of two data modules against a small schema and checks row counts,
// order and computed fields. SetUp creates the tables, each test inserts the rows it needs, builds
// a module on the same connection, sets parameters and opens the datasets. The rows are chosen so
// that some lie just outside a filter or are inserted in the wrong order, which makes a lost
// condition or a missing sort visible. Several tests reopen one dataset, so they also fix which
// state survives closing: parameters stay set, while a narrowed document search falls back to its
// base text.
class QueryModules : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or fatal failure in the base class does not stop this override by itself, so
        // creating tables has to be prevented here.
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {QStringLiteral("BELEG"), QStringLiteral("BELEGPOS"), QStringLiteral("PARTIE"),
                                      QStringLiteral("ARTIKEL"), QStringLiteral("HAUPTARTIKEL"), QStringLiteral("KUNDEN"),
                                      QStringLiteral("LIEFER"), QStringLiteral("KHBASIS"), QStringLiteral("WARENGRUPPEN"),
                                      QStringLiteral("ADRESSGRUPPEN"), QStringLiteral("ADRARTIKEL"),
                                      QStringLiteral("PFANDART")});
        // Stand-ins for the views of the commission, availability and levy parts.
        const QString d = QStringLiteral("DOUBLE PRECISION");
        // arg() replaces each occurrence of %1, so one call fills in the number type for all the
        // amount columns of a table.
        for (const QString& sql : {
                 QStringLiteral("CREATE TABLE PROVLF (BP_DATUM DATE, BP_ADRESSNR INTEGER, BP_NETTO %1)").arg(d),
                 QStringLiteral("CREATE TABLE PROVKD (BP_DATUM DATE, BP_ADRESSNR INTEGER, BP_NETTO %1)").arg(d),
                 QStringLiteral("CREATE TABLE PROVMA (BP_DATUM DATE, BE_MITARBEITER INTEGER, KH_A1 VARCHAR(80))"),
                 QStringLiteral("CREATE TABLE VERFUEGBAR (VB_ARTIKEL VARCHAR(15), VB_DATUM DATE, VB_MENGE %1)").arg(d),
                 QStringLiteral("CREATE TABLE BESTELLUNGEN (BP_LIEFDAT DATE, BP_HAUPTARTIKEL VARCHAR(15))"),
                 QStringLiteral("CREATE TABLE DSD000 (MatNr VARCHAR(3), Bezeichnung VARCHAR(50), Entgelt %1, GewStck %1, "
                                "WGR INTEGER, Kolli %1, Menge %1, Gesamtmenge %1, Gesamtgewicht %1, Gesamtbetrag %1, "
                                "Datum DATE, ADRESSE INTEGER, ADRGRp INTEGER)")
                     .arg(d)})
            db().exec(sql);
    }

    qint64 count(kh::db::DataSet& ds)
    {
        // Closing first makes Open run the statement again with the current text and parameters.
        // The dataset is left open on purpose, so callers can read fields of the first row after
        // counting.
        ds.Close();
        ds.Open();
        return ds.RecordCount();
    }
};

TEST_P(QueryModules, EveryDatasetOpensWithItsParameters)
{
    const QDate tag(2026, 3, 10);
    // The second supplier row lies 40 days later, outside the window of one day either side used
    // below.
    db().exec(QStringLiteral("INSERT INTO PROVLF (BP_DATUM, BP_ADRESSNR, BP_NETTO) VALUES (?, 70001, 10), (?, 70002, 5)"),
              {tag, tag.addDays(40)});
    db().exec(QStringLiteral("INSERT INTO PROVKD (BP_DATUM, BP_ADRESSNR, BP_NETTO) VALUES (?, 10001, 10)"), {tag});
    db().exec(QStringLiteral("INSERT INTO PROVMA (BP_DATUM, BE_MITARBEITER, KH_A1) VALUES (?, 3, 'Meier'), (?, 9, 'Huber')"),
              {tag, tag});
    db().exec(QStringLiteral("INSERT INTO BESTELLUNGEN (BP_LIEFDAT, BP_HAUPTARTIKEL) VALUES (?, 'A1'), (?, 'A2')"),
              {tag, tag.addDays(5)});
    // Two rows share one material but differ in address, so the same data serves both the summed
    // result and the search for a single address.
    db().exec(QStringLiteral("INSERT INTO DSD000 (MatNr, Bezeichnung, Entgelt, GewStck, WGR, Kolli, Menge, Gesamtmenge, "
                             "Gesamtgewicht, Gesamtbetrag, Datum, ADRESSE, ADRGRp) VALUES "
                             "('PPK', 'Papier', 0.2, 1, 2, 3, 4, 5, 6, 7, ?, 10001, 1), "
                             "('PPK', 'Papier', 0.2, 1, 2, 1, 1, 1, 1, 1, ?, 10002, 1)"),
              {tag, tag});
    // One table holds several kinds of entry told apart by KH_ART; each lookup below must find its
    // own kind only.
    db().exec(QStringLiteral("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_IND2, KH_A1) VALUES ('EG', '4', 'D', 'Deutschland'), "
                             "('EG', '1', 'NL', 'Niederlande'), ('TO', '2', NULL, 'Nord'), ('HB', '1', NULL, 'Sparkasse'), "
                             "('MA', '3', NULL, 'Meier')"));
    db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_SUCHNAME) VALUES "
                             "('A1', 'Äpfel', 'APFEL'), ('A2', 'Birnen', 'BIRNE')"));
    // A2 is inserted before A1 so that sorting shows, and the L row must be dropped when type K is
    // asked for.
    db().exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR) VALUES "
                             "('K', 'A', 10001, 'A2'), ('K', 'A', 10001, 'A1'), ('L', 'A', 10001, 'A1')"));
    db().exec(QStringLiteral("INSERT INTO PFANDART (PF_NUMMER, PF_BEZEICHNUNG) VALUES (0, 'ohne Pfand'), (4, 'E2')"));

    // The procedure must be registered before SP_VERFUEGBAR is opened. It returns the days between
    // the two dates, so a result of 7 proves that both parameters arrived and were not swapped,
    // which would give -7.
    kh::db::ProcedureRegistry::global().add(
        QStringLiteral("SET_VERFUEGBAR"),
        [](kh::db::ProcedureContext& ctx) {
            ctx.setResultColumns({QStringLiteral("TAGE")});
            ctx.addResultRow({ctx.inDate(QStringLiteral("VDATUM")).daysTo(ctx.inDate(QStringLiteral("BDATUM")))});
        },
        {QStringLiteral("VDATUM"), QStringLiteral("BDATUM")});

    TDMQUERY q(db());
    TDMSUCHEN s(db());
    // Constructing the modules also sets the global pointers, which must refer to exactly these
    // two objects.
    EXPECT_EQ(DMQUERY, &q);
    EXPECT_EQ(DMSUCHEN, &s);

    // Both commission queries take the same parameter names, so the customer query is also limited
    // through VonLief and BisLief.
    for (kh::db::Query* p : {&q.QY_Provision_LF, &q.QY_Provision_KD}) {
        p->setParam(QStringLiteral("VonDatum"), tag.addDays(-1));
        p->setParam(QStringLiteral("BisDatum"), tag.addDays(1));
        p->setParam(QStringLiteral("VonLief"), 0);
        p->setParam(QStringLiteral("BisLief"), 99999999);
    }
    EXPECT_EQ(count(q.QY_Provision_LF), 1);
    EXPECT_EQ(count(q.QY_Provision_KD), 1);
    // From and to are the same day, so the row is found only if both bounds are inclusive.
    // Employee 3 lies within 1 to 5 and employee 9 does not.
    q.Qy_Provision_MA.setParam(QStringLiteral("VonDatum"), tag);
    q.Qy_Provision_MA.setParam(QStringLiteral("BisDatum"), tag);
    q.Qy_Provision_MA.setParam(QStringLiteral("VonMA"), 1);
    q.Qy_Provision_MA.setParam(QStringLiteral("BisMA"), 5);
    EXPECT_EQ(count(q.Qy_Provision_MA), 1);

    // The order due five days later must not appear.
    q.Qy_Bestellungen.setParam(QStringLiteral("Lieferdatum"), tag);
    EXPECT_EQ(count(q.Qy_Bestellungen), 1);
    // Nothing was inserted into this table; a count of 0 shows that the engine accepts the
    // statement. The other expected zeros below serve the same purpose.
    EXPECT_EQ(count(q.Qy_Verfuegbar), 0);
    q.SP_VERFUEGBAR.ParamByName(QStringLiteral("VDATUM")).setAsDate(tag);
    q.SP_VERFUEGBAR.ParamByName(QStringLiteral("BDATUM")).setAsDate(tag.addDays(7));
    q.SP_VERFUEGBAR.Open();
    EXPECT_EQ(q.SP_VERFUEGBAR.FieldByName(QStringLiteral("TAGE")).asInteger(), 7);
    q.SP_VERFUEGBAR.Close();
    kh::db::ProcedureRegistry::global().remove(QStringLiteral("SET_VERFUEGBAR"));

    EXPECT_EQ(count(q.Qy_Bestandg), 0);
    EXPECT_EQ(count(q.Qy_Hauptartikel), 2);

    // Sets all four ranges at once: date, article group, address and address group. The date range
    // is a single day, and the group ranges are wide enough to take in all the rows.
    const auto dsd = [&](kh::db::Query& g, int vonKd, int bisKd) {
        g.setParam(QStringLiteral("VonDatum"), tag);
        g.setParam(QStringLiteral("BisDatum"), tag);
        g.setParam(QStringLiteral("VonWGR"), 0);
        g.setParam(QStringLiteral("BisWGR"), 99);
        g.setParam(QStringLiteral("VonKd"), vonKd);
        g.setParam(QStringLiteral("BisKD"), bisKd);
        g.setParam(QStringLiteral("VonAGr"), 0);
        g.setParam(QStringLiteral("BisAGr"), 99);
    };
    dsd(q.Qy_GruenerPunkt, 0, 99999999);
    ASSERT_EQ(count(q.Qy_GruenerPunkt), 1) << "summed by material";
    // The two PPK rows collapse into one: 7 + 1 = 8 for the amount, and 5 + 1 = 6 for LMenge,
    // which comes from Gesamtmenge and not from Menge (4 + 1 = 5).
    EXPECT_DOUBLE_EQ(q.Qy_GruenerPunkt.FieldByName(QStringLiteral("Betrag")).asFloat(), 8.0);
    EXPECT_DOUBLE_EQ(q.Qy_GruenerPunkt.FieldByName(QStringLiteral("LMenge")).asFloat(), 6.0);
    // Amounts are summed as money: 10.10 + 20.20 - 30.30 is exactly 0.
    db().exec(QStringLiteral("INSERT INTO DSD000 (MatNr, WGR, Gesamtbetrag, Datum, ADRESSE, ADRGRp) VALUES "
                             "('ALU', 2, 10.10, ?, 10001, 1), ('ALU', 2, 20.20, ?, 10001, 1), ('ALU', 2, -30.30, ?, 10001, 1)"),
              {tag, tag, tag});
    ASSERT_EQ(count(q.Qy_GruenerPunkt), 2);
    // ALU was inserted last but is read first, so the materials come back sorted.
    EXPECT_EQ(q.Qy_GruenerPunkt.FieldByName(QStringLiteral("MatNr")).asString(), QStringLiteral("ALU"));
    // A sum in binary doubles could leave a tiny remainder here. The raw value is checked so that
    // no rounding on display can hide one.
    EXPECT_EQ(q.Qy_GruenerPunkt.FieldByName(QStringLiteral("Betrag")).asCurrency().raw(), 0);
    EXPECT_EQ(q.Qy_GruenerPunkt.FieldByName(QStringLiteral("Betrag")).asFloat(), 0.0);
    q.Qy_GruenerPunkt.Close();
    // The dataset is closed before its statement is exchanged, and the parameters are set again
    // for the new text. Address 10002 has a single PPK row, and the ALU rows belong to 10001, so
    // one row remains.
    q.Qy_GruenerPunkt.setSQL(q.SH_DSD4);
    dsd(q.Qy_GruenerPunkt, 10002, 10002);
    EXPECT_EQ(count(q.Qy_GruenerPunkt), 1);

    // Free evaluations: the caller's statement, the formats after opening.
    int formatiert = 0;
    // The callback counts before it throws. The dataset must still open with both rows, so an
    // error while formatting does not reach the caller.
    q.SetFieldFormat = [&](kh::db::DataSet&) {
        ++formatiert;
        throw std::runtime_error("ignored");
    };
    q.QAusw.setSQL(QStringLiteral("SELECT * FROM PFANDART"));
    EXPECT_EQ(count(q.QAusw), 2);
    // Exactly one call for one opening; the Close inside count() must not trigger the formatting.
    EXPECT_EQ(formatiert, 1);

    EXPECT_EQ(count(s.Qy_Pfandart), 2);
    EXPECT_TRUE(s.Qy_Pfandart.FindField(QStringLiteral("Pfandart")));
    EXPECT_EQ(count(s.QY_LFNummer), 0);
    EXPECT_EQ(count(s.Qy_LFName), 0);
    EXPECT_EQ(count(s.Qy_KdNummer), 0);
    EXPECT_EQ(count(s.Qy_KdName), 0);
    EXPECT_EQ(count(s.Qy_HANummer), 2);
    ASSERT_EQ(count(s.Qy_EG), 2);
    // D comes first although its KH_IND1 is 4 and that of NL is 1, so KH_IND1 is not the ascending
    // sort key. trimmed() keeps padding in a fixed-width column from mattering.
    EXPECT_EQ(s.Qy_EG.FieldByName(QStringLiteral("KH_IND2")).asString().trimmed(), QStringLiteral("D"));
    EXPECT_EQ(count(s.Qy_Tour), 1);
    EXPECT_EQ(count(s.Qy_HBank), 1);
    EXPECT_EQ(count(s.Qy_MA), 1);
    EXPECT_EQ(count(s.Qy_WGR), 0);
    EXPECT_EQ(count(s.Qy_AGR), 0);
    // Without a filter all three assignments are seen, including the L row that the query below
    // leaves out.
    EXPECT_EQ(count(s.Tb_AdrArt), 3);
    EXPECT_EQ(count(s.Tb_Beleg), 0);
    s.Qy_AdrArtikel.setParam(QStringLiteral("Typ"), QStringLiteral("K"));
    s.Qy_AdrArtikel.setParam(QStringLiteral("Art"), QStringLiteral("A"));
    s.Qy_AdrArtikel.setParam(QStringLiteral("Nummer"), 10001);
    // Type K with address 10001 matches two of the three rows. A1 is first despite being inserted
    // second, and its search name comes from HAUPTARTIKEL, so the join is covered too.
    ASSERT_EQ(count(s.Qy_AdrArtikel), 2);
    EXPECT_EQ(s.Qy_AdrArtikel.FieldByName(QStringLiteral("AA_HARTNR")).asString().trimmed(), QStringLiteral("A1"));
    EXPECT_EQ(s.Qy_AdrArtikel.FieldByName(QStringLiteral("HA_SUCHNAME")).asString().trimmed(), QStringLiteral("APFEL"));
}

TEST_P(QueryModules, DocumentListVatAmountsRoundHalfAwayFromZero)
{
    // The fourth net amount and rate are left out, so BE_STEUER4 has to come out as zero.
    db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_NETTO1, BE_STSATZ1, BE_NETTO2, "
                             "BE_STSATZ2, BE_NETTO3, BE_STSATZ3) VALUES ('V', 'R', 1, 100.005, 7, 50, 19, -0.5, 7)"));
    TDMQUERY q(db());
    q.Qy_Belegliste.Open();
    const auto money = [&](const char* f) { return q.Qy_Belegliste.FieldByName(QString::fromLatin1(f)).asCurrency(); };
    EXPECT_EQ(money("BE_STEUER1"), Currency::fromDouble(7.00));   // 7.00035
    EXPECT_EQ(money("BE_STEUER2"), Currency::fromDouble(9.50));
    EXPECT_EQ(money("BE_STEUER3"), Currency::fromDouble(-0.04));  // -0.035
    EXPECT_EQ(money("BE_STEUER4"), Currency());
    // The total adds the amounts already rounded: 7.00 + 9.50 - 0.04 = 16.46. Rounding the exact
    // sum 16.46535 once would give 16.47 and not match the lines shown.
    EXPECT_EQ(money("BE_STGESAMT"), Currency::fromDouble(16.46));
}

TEST_P(QueryModules, DocumentSearchStartsFromItsBaseStatementAgain)
{
    // Number 12 is inserted before 3 to test the order; the L and E rows each miss one of the two
    // filter values.
    db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_NAME1) VALUES "
                             "('V', 'R', 12, 'Zeller'), ('V', 'R', 3, 'Abel'), ('V', 'L', 4, 'Abel'), ('E', 'R', 5, 'Hof')"));
    TDMSUCHEN s(db());
    s.Qy_Beleg.setParam(QStringLiteral("Typ"), QStringLiteral("V"));
    s.Qy_Beleg.setParam(QStringLiteral("Art"), QStringLiteral("R"));
    s.Qy_Beleg.Open();
    ASSERT_EQ(s.Qy_Beleg.RecordCount(), 2);
    EXPECT_EQ(s.Qy_Beleg.FieldByName(QStringLiteral("BE_NUMMER")).asInteger(), 3) << "ordered by number";
    s.Qy_Beleg.Close();
    // Closing puts the base statement back, also when it had not been changed.
    EXPECT_EQ(s.Qy_Beleg.SQL(), s.SH_BELEG);

    // A search narrows the statement; after closing, the next one starts from the base.
    s.Qy_Beleg.setSQL(s.SH_BELEG + QStringLiteral("\nAND BE_NAME1 = :Name"));
    s.Qy_Beleg.setParam(QStringLiteral("Name"), QStringLiteral("Zeller"));
    s.Qy_Beleg.Open();
    EXPECT_EQ(s.Qy_Beleg.RecordCount(), 1);
    s.Qy_Beleg.Close();
    EXPECT_EQ(s.Qy_Beleg.SQL(), s.SH_BELEG);
    // Opened without setting any parameter. Getting both rows back proves that the name filter is
    // gone and that Typ and Art are still in place.
    s.Qy_Beleg.Open();
    EXPECT_EQ(s.Qy_Beleg.RecordCount(), 2);
    EXPECT_EQ(s.Qy_Beleg.FieldByName(QStringLiteral("BE_NUMMER")).asInteger(), 3) << "still in number order";
}

TEST_P(QueryModules, LotSearchTakesSupplierZeroAsAnySupplier)
{
    db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG) VALUES ('A1', 'Äpfel')"));
    // Lots 1 to 3 vary in supplier, stock and done flag, and lot 2 is the one that is done. Lot 4
    // belongs to another article and must never be counted.
    db().exec(QStringLiteral("INSERT INTO PARTIE (PA_NUMMER, PA_ARTIKEL, PA_LIEFER, PA_BESTAND, PA_ERLEDIGT) VALUES "
                             "(1, 'A1', 70001, 10, ?), (2, 'A1', 70002, 0, ?), (3, 'A1', 70002, 5, ?), (4, 'B9', 70001, 1, ?)"),
              {false, true, false, false});
    TDMSUCHEN s(db());
    kh::db::Query& q = s.Qy_LFPartie;
    q.setParam(QStringLiteral("Artikel"), QStringLiteral("A1"));
    // Design values: any supplier, any stock, done or not.
    q.Open();
    // Nothing but the article is set, so the three A1 lots, including the finished one with stock
    // 0, show that the preset values do not narrow the search.
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(q.FieldByName(QStringLiteral("HA_BEZEICHNUNG")).asString().trimmed(), QStringLiteral("Äpfel"));
    q.Close();

    struct Case { qint64 lieferant; double vonBestand; bool vErledigt, bErledigt; int rows; };
    // VERLEDIGT and BERLEDIGT name the two accepted done states: true with false lets both
    // through, false with false leaves out lot 2. Supplier 70002 therefore yields lots 2 and 3.
    // Supplier 0 with stock from 0.5 yields lots 1 and 3, because lot 2 has no stock. An unknown
    // supplier yields nothing, so 0 alone acts as the wildcard.
    const Case cases[] = {
        {70002, -999999, true, false, 2},
        {70001, -999999, true, false, 1},
        {0, 0.5, true, false, 2},
        {0, -999999, false, false, 2},
        {70003, -999999, true, false, 0},
    };
    // The article set before the loop stays in force; the other four parameters are set anew in
    // each round so that no case inherits from the one before.
    for (const Case& c : cases) {
        q.setParam(QStringLiteral("Nummer"), c.lieferant);
        q.setParam(QStringLiteral("VBESTAND"), c.vonBestand);
        q.setParam(QStringLiteral("VERLEDIGT"), c.vErledigt);
        q.setParam(QStringLiteral("BERLEDIGT"), c.bErledigt);
        q.Open();
        EXPECT_EQ(q.RecordCount(), c.rows) << c.lieferant << ' ' << c.vonBestand << ' ' << c.vErledigt;
        q.Close();
    }
}

TEST_P(QueryModules, StockAtADateWithAndWithoutTheHavingClause)
{
    db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BEZEICHNUNG, AR_BESTAND) VALUES ('A1', 'Äpfel', 10), "
                             "('A2', 'Birnen', 4)"));
    const QDate tag(2026, 3, 10);
    // Inserts a document line whose delivery date and document date are both the test day, so it
    // falls into both date ranges set below.
    const auto pos = [&](const char* artikel, const char* belegart, double kolli, double menge, bool lager) {
        db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_HAUPTARTIKEL, BP_POSART, BP_BELEGART, BP_KART_ANZAHL, BP_MENGE, "
                                 "BP_LAGFAKT, BP_LIEFDAT, BP_DATUM, BP_LAGER) VALUES (?, 'A', ?, ?, ?, 1, ?, ?, ?)"),
                  {QString::fromLatin1(artikel), QString::fromLatin1(belegart), kolli, menge, tag, tag, lager});
    };
    pos("A1", "L", 6, 60, true);
    pos("A1", "N", 100, 100, true);   // offers do not count
    pos("A2", "R", 4, 40, true);
    pos("A2", "G", -4, -40, true);    // A2's packages add up to 0
    TDMQUERY q(db());
    // Kept as a function because it is run again after each change of the clause, before the
    // dataset is reopened. Both date ranges cover a single day, and both warehouse bounds are
    // true, matching the inserted lines.
    const auto params = [&] {
        kh::db::Query& b = q.Qy_Bestanddatum;
        b.setParam(QStringLiteral("VonArt"), QStringLiteral("A"));
        b.setParam(QStringLiteral("BisArt"), QStringLiteral("Z"));
        for (const char* p : {"VonLDatum", "VonBDatum"})
            b.setParam(QString::fromLatin1(p), tag);
        for (const char* p : {"BisLDatum", "BisBDatum"})
            b.setParam(QString::fromLatin1(p), tag);
        b.setParam(QStringLiteral("VonLG"), true);
        b.setParam(QStringLiteral("BisLG"), true);
    };
    params();
    q.Qy_Bestanddatum.Open();
    ASSERT_EQ(q.Qy_Bestanddatum.RecordCount(), 2);
    // Read from the first row, which is A1. Had the offer counted, this would be 106 instead of 6.
    EXPECT_DOUBLE_EQ(q.Qy_Bestanddatum.FieldByName(QStringLiteral("KolliIST")).asFloat(), 6.0);
    // Stock on record less the packages counted: 10 - 6 = 4.
    EXPECT_DOUBLE_EQ(q.Qy_Bestanddatum.FieldByName(QStringLiteral("Kollidifferenz")).asFloat(), 4.0);
    q.Qy_Bestanddatum.Close();

    // Switched while the dataset is closed; the new clause takes effect at the next Open.
    q.setBestanddatumKlausel(TDMQUERY::Bestandfilter::OhneNullBestaende);
    // The placeholder must be gone from the text, since the engine could not parse it.
    EXPECT_FALSE(q.Qy_Bestanddatum.SQL().contains(QStringLiteral("%MACHAV")));
    params();
    q.Qy_Bestanddatum.Open();
    // A2 has 4 - 4 = 0 packages and drops out, although its stock on record is 4: the clause looks
    // at the summed lines, not at the article.
    ASSERT_EQ(q.Qy_Bestanddatum.RecordCount(), 1) << "only the article whose packages do not add up to 0";
    EXPECT_EQ(q.Qy_Bestanddatum.FieldByName(QStringLiteral("Artikel")).asString().trimmed(), QStringLiteral("A1"));
    q.Qy_Bestanddatum.Close();

    // Going back must remove the earlier clause completely, so the statement may not be built on
    // top of the filtered one.
    q.setBestanddatumKlausel(TDMQUERY::Bestandfilter::Alle);
    params();
    q.Qy_Bestanddatum.Open();
    EXPECT_EQ(q.Qy_Bestanddatum.RecordCount(), 2) << "both again without the filter";
}

} // namespace

// The TEST_P bodies above run only through this instantiation.
KH_INSTANTIATE_DB_TEST(QueryModules);
