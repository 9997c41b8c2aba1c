/*
 * Checks the SQL text built from structure descriptions, without any database. A definition is
 * first turned into a ColumnSpec with type, size and decimals, and the statement builders then put
 * the columns together. How a type is spelled and how an index is named is passed in as a
 * function, so the two helpers here stand in for what an engine would supply.
 */
#include "core/dbmaint/TableDdl.h"

#include <gtest/gtest.h>

using namespace kh;

namespace {
// Writes the column as the structure file would: "<TYPE>(<SIZE>,<DECIMALS>)".
QString fileStyleType(const ColumnSpec& c)
{
    QStringList parts;
    if (!c.size.isEmpty())
        parts << c.size;
    if (!c.decimals.isEmpty())
        parts << c.decimals;
    // Size and decimals are joined independently of each other. With decimals "2" and no size the
    // result is DOUBLE(2), and with neither there are no brackets.
    return parts.isEmpty() ? c.type : c.type + u'(' + parts.join(u',') + u')';
}

QString indexName(const QString& table, const QString& index)
{
    return table + u'_' + index;
}
} // namespace

// The type as written decides which items survive, before an alias replaces it. CHAR,10 keeps its
// length, but STRING,20 becomes a plain CHAR because STRING itself has no length clause.
// DOUBLE,8,2 drops the 8 and keeps the 2.
TEST(TableDdl, CreationClausesFollowTheTypeAsWritten)
{
    struct Case
    {
        const char* definition;
        const char* column;
    };
    const Case cases[] = {
        {"CHAR;10", "CHAR(10)"},
        {"NUMERIC,10,2", "NUMERIC(10,2)"},
        {"NUMERIC,10,0", "NUMERIC(10)"},
        {"NUMERIC,10", "NUMERIC(10)"},
        {"STRING,20", "CHAR"},
        {"CURRENCY", "MONEY"},
        {"DATETIME", "TIMESTAMP"},
        {"DOUBLE,8,2", "DOUBLE(2)"},
        {"CICHAR,20", "CICHAR"},
        {"char,10", "char"}, // aliases and clauses compare with exact case
        {"CHAR,,10", "CHAR(10)"},
        {"RAW,0", "RAW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        EXPECT_EQ(fileStyleType(creationColumn(c.definition)), c.column);
    }
}

TEST(TableDdl, AlterClausesWriteZeroForMissingItems)
{
    EXPECT_EQ(fileStyleType(alterColumn(splitFieldForComparison("char,10"))), "CHAR(10)");
    // Creation turns the same definition into NUMERIC(10), while altering spells out the missing
    // decimals as 0.
    EXPECT_EQ(fileStyleType(alterColumn(splitFieldForComparison("NUMERIC,10"))), "NUMERIC(10,0)");
    EXPECT_EQ(fileStyleType(alterColumn(splitFieldForComparison("CICHAR"))), "CICHAR(0)");
    // The 5 is the size, which DOUBLE does not use. Its decimals are missing and become 0.
    EXPECT_EQ(fileStyleType(alterColumn(splitFieldForComparison("DOUBLE,5"))), "DOUBLE(0)");
    EXPECT_EQ(fileStyleType(alterColumn(splitFieldForComparison("INTEGER,4,0,7"))), "INTEGER");
}

TEST(TableDdl, CreateTableLayout)
{
    TableStructure one{"EINS", {{"A_NR", "INTEGER"}}, {}};
    EXPECT_EQ(createTableStatement(one, "EINS", fileStyleType), "CREATE TABLE EINS\n(\nA_NR INTEGER\n)");

    TableStructure two{"ZWEI", {{"A_NR", "CHAR,10,0,O'Neil"}, {"A_WERT", "NUMERIC,10,2"}}, {}};
    // The quote inside the default is doubled to stay within the SQL string. Commas stand between
    // columns only, and no semicolon ends the statement.
    EXPECT_EQ(createTableStatement(two, "ZWEI", fileStyleType),
              "CREATE TABLE ZWEI\n(\nA_NR CHAR(10) DEFAULT 'O''Neil',\nA_WERT NUMERIC(10,2)\n)");

    // A table the file does not describe has no field lines; the server rejects it.
    EXPECT_EQ(createTableStatement(TableStructure{"LEER", {}, {}}, "LEER", fileStyleType), "CREATE TABLE LEER\n(\n)");
}

TEST(TableDdl, NamesThatAreNoPlainSqlNamesAreRefused)
{
    // Names go into the statement text itself and cannot be bound as parameters, so a name that
    // carries more than a name has to stop the build with an exception.
    TableStructure bad{"T", {{"A; DROP TABLE X", "INTEGER"}}, {}};
    EXPECT_THROW(createTableStatement(bad, "T", fileStyleType), StructureNameError);
    EXPECT_THROW(createIndexStatements(TableStructure{"T", {}, {{"I", "A"}}}, "T X", indexName), StructureNameError);
}

TEST(TableDdl, IndexScriptOneStatementPerEntryPrimaryUnique)
{
    TableStructure t{"ARTIKEL", {}, {{"PRIMARY", "AR_NR"}, {"AR_BEZ", "AR_BEZ,AR_NR"}}};
    // The entry name PRIMARY is what makes the first index unique. Unlike the table statement,
    // these end with a semicolon.
    EXPECT_EQ(createIndexStatements(t, "ARTIKEL", indexName),
              (QStringList{"CREATE UNIQUE INDEX ARTIKEL_PRIMARY ON ARTIKEL (AR_NR);",
                           "CREATE INDEX ARTIKEL_AR_BEZ ON ARTIKEL (AR_BEZ,AR_NR);"}));
    EXPECT_TRUE(createIndexStatements(TableStructure{"X", {}, {}}, "X", indexName).isEmpty());
}

TEST(TableDdl, AnIndexMarkedUniqueIsCreatedUniqueWithoutTheMark)
{
    // The mark is an item of the expression, not a column. AU_NR;UNIQUE gives the column list
    // (AU_NR) and moves UNIQUE to the front of the statement.
    TableStructure t{"AUFTRAG", {}, {{"IND_AU_NUMMER", "AU_NR;UNIQUE"}, {"IND_AU_KUNDE", "AU_KUNDE"}}};
    EXPECT_EQ(createIndexStatements(t, "AUFTRAG", indexName),
              (QStringList{"CREATE UNIQUE INDEX AUFTRAG_IND_AU_NUMMER ON AUFTRAG (AU_NR);",
                           "CREATE INDEX AUFTRAG_IND_AU_KUNDE ON AUFTRAG (AU_KUNDE);"}));
}
