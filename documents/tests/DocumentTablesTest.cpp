// The document tables as the shipped structure file describes them: their
// shape, the one supplement row per document and kind, and the defaults of
// new records stored into them on each engine.
#include "documents/tests/DocumentsFixture.h"

#include "masterdata/RecordDefaults.h"

#include "core/db/DbError.h"
#include "core/db/Table.h"
#include "core/dbmaint/StructureFile.h"

#include <gtest/gtest.h>

using namespace kh;
using kh::db::Table;

namespace {

// Pins down the document tables in two steps. The first test reads the structure file and compares
// column counts, outer columns, index names, key expressions and field types with fixed values.
// The database tests then store rows after running the GB_INIT routines on them and read them back
// through a second table object. Unique keys are tested by posting a duplicate and expecting
// DbError with DuplicateKey, after which the refused row has to be cancelled.
TEST(DocumentTables, ShippedStructureHoldsTheDocumentTablesInTheirLayout)
{
    // The path is built from the source directory given at compile time, so the working directory
    // of the test run does not matter.
    const StructureFile dbs = StructureFile::load(QStringLiteral(KH_SOURCE_DIR) + "/data/KISTENHOF.DBS");
    struct Case
    {
        const char* table;
        int columns;
        const char* first;
        const char* last;
        QStringList indexes;
    };
    // A column added to one of these tables changes its count here, and one added at the end
    // changes the last name as well. The index names are compared as an ordered list, so a change
    // of order fails too.
    const Case cases[] = {
        {"BELEG", 103, "BE_LFDNR", "BE_BEDAT",
         {"PRIMARY", "IND_BE_NUMMER", "IND_BE_ADRESSNR", "IND_BE_DATUM", "IND_BE_LIEFERADR", "IND_BE_AUFTRAG",
          "IND_BE_LIEFDAT"}},
        {"BELEGPOS", 71, "BP_LFDNUMMER", "BP_MATCHCODE",
         {"PRIMARY", "IND_BP_BELEGNUMMER", "IND_BP_ADRESSNR", "IND_BP_ARTIKEL", "IND_BP_HAUPTARTIKEL",
          "IND_BP_ARBELEGNUMMER", "IND_BP_PARTIE", "IND_BP_DATUM", "IND_BP_LIEFDAT"}},
        {"BELEGZ", 122, "BEZ_ART", "BEZ_TEXT", {"PRIMARY"}},
        {"BELEGPOSZ", 12, "BP_LFDNUMMER", "BP_PROVKOST", {"IND_BPZ_REF"}},
        {"PARTIE", 28, "PA_IDX", "PA_ST_KG", {"PRIMARY", "PA_IDX", "PA_ARTIKEL"}},
        {"ZAHLUNGEN", 35, "ZA_LFDNR", "ZA_AENDAT", {"ADRESSBELEG", "ADRESSDATUM", "ADRESSDATUMDESC", "ADRESSBELEGTYP", "IND_ZA_DATUM"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        ASSERT_TRUE(dbs.tableNames().contains(QString::fromLatin1(c.table)));
        const TableStructure t = dbs.table(QString::fromLatin1(c.table));
        // Fatal on purpose: first() and last() below need a list that is not empty.
        ASSERT_EQ(t.fields.size(), c.columns);
        EXPECT_EQ(t.fields.first().name, QString::fromLatin1(c.first));
        EXPECT_EQ(t.fields.last().name, QString::fromLatin1(c.last));
        QStringList names;
        for (const StructureIndex& i : t.indexes)
            names << i.name;
        EXPECT_EQ(names, c.indexes);
    }

    // Keys and links the document modules rely on.
    const auto index = [&](const char* table, const char* name) {
        // An index that does not exist gives an empty text, so the comparison fails with a
        // readable message.
        for (const StructureIndex& i : dbs.table(QString::fromLatin1(table)).indexes)
            if (i.name == QLatin1String(name))
                return i.expression;
        return QString();
    };
    // Number and kind are unique only together with direction and type, which lets several
    // documents share one number.
    EXPECT_EQ(index("BELEGZ", "PRIMARY"), QStringLiteral("BEZ_ART,BEZ_BTYP,BEZ_NUMMER,BEZ_TYP"));
    EXPECT_EQ(index("PARTIE", "PRIMARY"), QStringLiteral("PA_NUMMER"));
    EXPECT_EQ(index("BELEGPOSZ", "IND_BPZ_REF"), QStringLiteral("BP_LFDNUMMER"));
    EXPECT_EQ(index("BELEGPOS", "IND_BP_BELEGNUMMER"),
              QStringLiteral("BP_KENNZEICHEN,BP_BELEGART,BP_BELEGNUMMER,BP_POSNR"));

    // Types the arithmetic depends on: amounts exact, the factor a float.
    const auto type = [&](const char* table, const char* field) {
        // Works like the index lookup: an unknown field gives an empty text and with it a failed
        // comparison.
        for (const StructureField& f : dbs.table(QString::fromLatin1(table)).fields)
            if (f.name == QLatin1String(field))
                return f.definition;
        return QString();
    };
    EXPECT_EQ(type("BELEG", "BE_BRUTTO"), QStringLiteral("CURDOUBLE"));
    EXPECT_EQ(type("BELEG", "BE_WAEHRFAKT"), QStringLiteral("DOUBLE"));
    EXPECT_EQ(type("BELEG", "BE_STSATZ1"), QStringLiteral("DOUBLE"));
    EXPECT_EQ(type("BELEGPOS", "BP_NETTO"), QStringLiteral("MONEY"));
    EXPECT_EQ(type("BELEGPOS", "BP_KART_ANZAHL"), QStringLiteral("DOUBLE"));
    EXPECT_EQ(type("BELEGZ", "BEZ_P11"), QStringLiteral("CHAR,80"));
    EXPECT_EQ(type("BELEGZ", "BEZ_AZ43"), QStringLiteral("CHAR,2"));
    EXPECT_EQ(type("ZAHLUNGEN", "ZA_TEXT"), QStringLiteral("CHAR,50"));
}

// Adds nothing to the fixture. It gives these tests a suite name of their own, under which they
// are instantiated for the engines.
class DocumentTablesDb : public kh::test::DocumentsDbTest
{
};

TEST_P(DocumentTablesDb, OneSupplementRowPerDocumentAndKind)
{
    Table& bez = open(QStringLiteral("BELEGZ"));
    // The key fields are set before GB_INITBELEGZUSATZ runs, so the routine has to leave them
    // alone. If it reset them, the second row would already collide with the first.
    const auto add = [&](const char* art, const char* btyp, int nummer, const char* typ) {
        bez.Append();
        bez.FieldByName(QStringLiteral("BEZ_ART")).setValue(QString::fromLatin1(art));
        bez.FieldByName(QStringLiteral("BEZ_BTYP")).setValue(QString::fromLatin1(btyp));
        bez.FieldByName(QStringLiteral("BEZ_NUMMER")).setValue(nummer);
        bez.FieldByName(QStringLiteral("BEZ_TYP")).setValue(QString::fromLatin1(typ));
        GB_INITBELEGZUSATZ(bez);
        bez.Post();
    };
    add("E", "R", 600001, "E");
    add("E", "R", 600001, "K"); // another kind of the same document
    add("E", "L", 600001, "E"); // the same number of another document type
    add("V", "R", 600001, "E"); // and of the other direction
    try {
        add("E", "R", 600001, "E");
        FAIL() << "second supplement row of one kind stored";
    } catch (const kh::db::DbError& e) {
        // The code is checked as well as the type, since a failure for another reason would also
        // arrive as a DbError.
        EXPECT_EQ(e.code(), kh::db::ErrorCode::DuplicateKey);
    }
    // The refused row is still being inserted after the failed post and has to be dropped. The
    // count below is taken by a direct query and finds the four rows accepted before.
    bez.Cancel();
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM BELEGZ")).toInt(), 4);
}

TEST_P(DocumentTablesDb, RecordDefaultsStoreIntoTheDocumentTables)
{
    RecordDefaultsContext ctx;
    ctx.benutzer = QStringLiteral("MEIER");
    ctx.geldkonto = QStringLiteral("1200");

    Table& be = newHeader(QStringLiteral("V"), QStringLiteral("R"));
    be.Post();
    // A second table on the same data, so the checks read what was stored and not the buffer of
    // the table that wrote it.
    Table& beBack = open(QStringLiteral("BELEG"));
    EXPECT_GT(beBack.FieldByName(QStringLiteral("BE_LFDNR")).asInteger(), 0);
    EXPECT_TRUE(beBack.FieldByName(QStringLiteral("BE_LAGER")).asBoolean());
    EXPECT_EQ(beBack.FieldByName(QStringLiteral("BE_STEUERART")).asString(), QStringLiteral("N"));

    Table& bp = open(QStringLiteral("BELEGPOS"));
    bp.Append();
    bp.FieldByName(QStringLiteral("BP_KENNZEICHEN")).setValue(QStringLiteral("V"));
    bp.FieldByName(QStringLiteral("BP_BELEGART")).setValue(QStringLiteral("R"));
    // The stock factor comes from a function that is handed the line's dataset. It has to be set
    // before GB_INITBELEGPOS, and its -1 must arrive in BP_LAGFAKT.
    ctx.lagerFaktor = [](kh::db::DataSet&) { return -1; };
    GB_INITBELEGPOS(bp, ctx);
    bp.Post();
    Table& bpBack = open(QStringLiteral("BELEGPOS"));
    EXPECT_EQ(bpBack.FieldByName(QStringLiteral("BP_LAGFAKT")).asInteger(), -1);
    EXPECT_DOUBLE_EQ(bpBack.FieldByName(QStringLiteral("BP_ST_KG")).asFloat(), 1.0);
    // A text line is cleared before it is stored.
    bp.Append();
    bp.FieldByName(QStringLiteral("BP_POSART")).setValue(QStringLiteral("T"));
    GB_INITBELEGPOS(bp, ctx);
    // Has to come after GB_INITBELEGPOS, which would otherwise write its defaults into the cleared
    // line.
    GB_INITBELEGPOSNULL(bp);
    bp.Post();
    // bpBack was opened before the text line existed and needs the refresh to see it. Two lines
    // are stored by now, hence the Locate by kind.
    bpBack.Refresh();
    ASSERT_TRUE(bpBack.Locate(QStringLiteral("BP_POSART"), QStringLiteral("T")));
    EXPECT_TRUE(bpBack.FieldByName(QStringLiteral("BP_NETTO")).isNull());
    EXPECT_FALSE(bpBack.FieldByName(QStringLiteral("BP_LAGER")).asBoolean());

    Table& za = open(QStringLiteral("ZAHLUNGEN"));
    za.Append();
    // The money account 1200 and the user are taken from the context and must both be found in the
    // stored payment.
    GB_INITZAHLUNG(za, QStringLiteral("K"), ctx);
    za.Post();
    Table& zaBack = open(QStringLiteral("ZAHLUNGEN"));
    EXPECT_EQ(zaBack.FieldByName(QStringLiteral("ZA_GELDKONTO")).asString(), QStringLiteral("1200"));
    EXPECT_EQ(zaBack.FieldByName(QStringLiteral("ZA_USER")).asString(), QStringLiteral("MEIER"));
    EXPECT_GT(zaBack.FieldByName(QStringLiteral("ZA_LFDNR")).asInteger(), 0);

    Table& pa = open(QStringLiteral("PARTIE"));
    pa.Append();
    GB_INITPARTIE(pa);
    // Set after the defaults, so that GB_INITPARTIE cannot overwrite the number.
    pa.FieldByName(QStringLiteral("PA_NUMMER")).setValue(800000);
    pa.Post();
    Table& paBack = open(QStringLiteral("PARTIE"));
    EXPECT_FALSE(paBack.FieldByName(QStringLiteral("PA_ERLEDIGT")).asBoolean());
    // The lot number is the key lines link by: a second lot 800000 is refused.
    pa.Append();
    GB_INITPARTIE(pa);
    pa.FieldByName(QStringLiteral("PA_NUMMER")).setValue(800000);
    try {
        pa.Post();
        FAIL() << "duplicate lot number stored";
    } catch (const kh::db::DbError& e) {
        EXPECT_EQ(e.code(), kh::db::ErrorCode::DuplicateKey);
    }
    // Ends the insert left pending by the refused post.
    pa.Cancel();
}

KH_INSTANTIATE_DB_TEST(DocumentTablesDb);

} // namespace
