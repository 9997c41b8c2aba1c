/*
 * Checks how the text of a structure file becomes tables, fields and indexes, and how a changed
 * structure is written back. One small sample text feeds most of the parsing tests, either
 * directly as a string or through a file in a temporary directory. The later tests take a single
 * field definition apart in two ways, then read the same sample through StructureReaders, whose
 * calls leave their results in public lists.
 */
#include "core/dbmaint/FieldDefinition.h"
#include "core/dbmaint/StructureFile.h"
#include "core/dbmaint/StructureReaders.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kh;

namespace {
// The order in here is deliberate. [TABELLEN] names ZZLETZTE before ARTIKEL, while the sections
// come the other way round, and ZZ_B stands before ZZ_A. Code that sorts, or that goes by the
// order of the sections, therefore gives a different result from the one expected.
const char* kSmallDbs =
    "[DATENBANK]\r\n"
    "NAME=KISTENHOF.ADD\r\n"
    "USER=ADMIN\r\n"
    "PASS=geheim\r\n"
    "MAV=2\r\n"
    "MIV=07\r\n"
    "[TABELLEN]\r\n"
    "ZZLETZTE=\r\n"
    "ARTIKEL=\r\n"
    "[ARTIKEL.FELDER]\r\n"
    "AR_NR=CHAR,10\r\n"
    "AR_PREIS=NUMERIC,10,2\r\n"
    "AR_BEZ=CHAR;40\r\n"
    "AR_AKTIV=LOGICAL\r\n"
    "[ARTIKEL.INDEX]\r\n"
    "PRIMARY=AR_NR\r\n"
    "AR_BEZ=AR_BEZ;AR_NR\r\n"
    "[ZZLETZTE.FELDER]\r\n"
    "ZZ_B=INTEGER\r\n"
    "ZZ_A=INTEGER\r\n";

// The bytes go out unchanged because the file is not opened in text mode, so the CRLF line ends
// and single-byte characters stay as given. The local QFile closes on return, which makes the
// content complete before the caller reads the path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}
} // namespace

TEST(StructureFile, TablesFieldsAndIndexesKeepFileOrder)
{
    const StructureFile dbs = StructureFile::fromText(QString::fromLatin1(kSmallDbs));
    // The order comes from [TABELLEN], not from the order of the field sections.
    EXPECT_EQ(dbs.tableNames(), (QStringList{"ZZLETZTE", "ARTIKEL"}));

    const TableStructure zz = dbs.table("zzletzte"); // section names ignore case
    ASSERT_EQ(zz.fields.size(), 2);
    EXPECT_EQ(zz.fields[0].name, "ZZ_B");
    EXPECT_EQ(zz.fields[1].name, "ZZ_A");
    EXPECT_TRUE(zz.indexes.isEmpty());

    const TableStructure ar = dbs.table("ARTIKEL");
    ASSERT_EQ(ar.fields.size(), 4);
    EXPECT_EQ(ar.fields[1].name, "AR_PREIS");
    // The definition is everything after the equals sign, unsplit. Taking it apart is left to the
    // split functions tested further down.
    EXPECT_EQ(ar.fields[1].definition, "NUMERIC,10,2");
    ASSERT_EQ(ar.indexes.size(), 2);
    EXPECT_EQ(ar.indexes[0].name, "PRIMARY");
    EXPECT_EQ(ar.indexes[1].expression, "AR_BEZ;AR_NR");
}

TEST(StructureFile, DatabaseSectionAndItsDefaults)
{
    const StructureDatabaseInfo given = StructureFile::fromText(QString::fromLatin1(kSmallDbs)).database();
    EXPECT_EQ(given.majorVersion, "2");
    EXPECT_EQ(given.minorVersion, "07"); // kept as written

    // This text has no [DATENBANK] section and ends its lines with a bare LF, so it covers the
    // defaults as well as the second kind of line end.
    const StructureDatabaseInfo none = StructureFile::fromText("[TABELLEN]\nA=\n").database();
    EXPECT_EQ(none.name, "KISTENHOF.ADD");
    EXPECT_EQ(none.user, "ADMIN");
    EXPECT_EQ(none.majorVersion + "." + none.minorVersion, "1.1");
}

TEST(StructureFile, MissingFileOrSectionsReadEmpty)
{
    QTemporaryDir dir;
    // Loading a path without a file gives a usable empty structure instead of an error. existed()
    // is what tells it from a file that is merely empty.
    const StructureFile missing = StructureFile::load(dir.filePath("KISTENHOF.DBS"));
    EXPECT_FALSE(missing.existed());
    EXPECT_TRUE(missing.tableNames().isEmpty());
    EXPECT_EQ(missing.database().majorVersion, "1");
    // Reading must not create the file as a side effect.
    EXPECT_FALSE(QFile::exists(dir.filePath("KISTENHOF.DBS")));

    const StructureFile noTables = StructureFile::fromText("[DATENBANK]\nMAV=3\n[X.FELDER]\nA=CHAR,1\n");
    EXPECT_TRUE(noTables.tableNames().isEmpty());
    // A table without sections reads as a table without fields and indexes.
    EXPECT_TRUE(noTables.table("UNBEKANNT").isEmpty());
    // Sections of a table that [TABELLEN] does not list are still readable.
    EXPECT_EQ(noTables.table("X").fields.size(), 1);
}

TEST(StructureFile, WriterKeepsOrderAnsiAndNeverWritesAPassword)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "KISTENHOF.DBS", kSmallDbs);
    StructureFile dbs = StructureFile::load(path);
    // Putting the section back with its own values makes it part of what is saved. The loaded file
    // has a PASS line, so this is the case where a password could slip through.
    dbs.setDatabase(dbs.database());

    TableStructure notiz;
    notiz.name = "NOTIZEN";
    // Ö-type letters are in the definition on purpose: they take two bytes in this UTF-8 source
    // but must take one byte in the saved file.
    notiz.fields = {{"NO_BETREFF", "CHAR,40,0,Größe"}, {"NO_NR", "AUTOINC"}};
    notiz.indexes = {{"PRIMARY", "NO_NR"}};
    dbs.setTable(notiz);
    ASSERT_TRUE(dbs.save(path));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_FALSE(bytes.contains("PASS"));
    // F6 and DF are the single bytes for the two special letters. The literal is split before the
    // "e" because that letter is also a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_TRUE(bytes.contains("[NOTIZEN.FELDER]\r\nNO_BETREFF=CHAR,40,0,Gr\xF6\xDF" "e\r\nNO_NR=AUTOINC\r\n"));

    const StructureFile back = StructureFile::load(path);
    // A table that was not in the file before is added at the end of the list, and the existing
    // order stays.
    EXPECT_EQ(back.tableNames(), (QStringList{"ZZLETZTE", "ARTIKEL", "NOTIZEN"}));
    EXPECT_EQ(back.table("NOTIZEN").fields[0].definition, QString::fromUtf8("CHAR,40,0,Größe"));
    EXPECT_EQ(back.table("ARTIKEL").fields.size(), 4);
}

TEST(FieldDefinition, CreationAndComparisonSplitDifferently)
{
    // Decimals and default are expected for creation only; for the comparison the loop checks type
    // and size.
    struct Case
    {
        const char* definition;
        const char* createType;
        const char* createSize;
        const char* createDecimals;
        const char* createDefault;
        const char* compareType;
        const char* compareSize;
    };
    const Case cases[] = {
        {"CHAR,10", "CHAR", "10", "", "", "CHAR", "10"},
        // ";" separates only for creation; the comparison sees one type name.
        {"CHAR;10", "CHAR", "10", "", "", "CHAR;10", ""},
        {"NUMERIC,10,2", "NUMERIC", "10", "2", "", "NUMERIC", "10"},
        // A run of separators is one: the item after ",," is the length.
        {"CHAR,,10", "CHAR", "10", "", "", "CHAR", "10"},
        {"CHAR,;,5,0,X", "CHAR", "5", "0", "X", "CHAR", ";"},
        {"STRING", "STRING", "", "", "", "STRING", ""},
        // Creation keeps blanks, the comparison trims them.
        {"CHAR, 10", "CHAR", " 10", "", "", "CHAR", "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        const FieldItems created = splitFieldForCreation(c.definition);
        EXPECT_EQ(created.type, c.createType);
        EXPECT_EQ(created.size, c.createSize);
        EXPECT_EQ(created.decimals, c.createDecimals);
        EXPECT_EQ(created.defaultValue, c.createDefault);
        const FieldItems compared = splitFieldForComparison(c.definition);
        EXPECT_EQ(compared.type, c.compareType);
        EXPECT_EQ(compared.size, c.compareSize);
    }
    // Items fill type, size, decimals and default in that order. Here these are CHAR, 10, 0 and A,
    // so B and C are left over and go to surplus.
    const FieldItems many = splitFieldForComparison("CHAR,10,0,A,B,C");
    EXPECT_EQ(many.defaultValue, "A");
    EXPECT_EQ(many.surplus, (QStringList{"B", "C"}));
    // Decimals written as "0" count as none, although the item itself is there.
    EXPECT_FALSE(splitFieldForCreation("NUMERIC,10,0").hasDecimals());
}

TEST(StructureReaders, ListsOfOneTableAndTheTableLists)
{
    QTemporaryDir dir;
    writeFile(dir, "kistenhof.dbs", kSmallDbs); // found without regard to case
    StructureReaders r;
    r.ProgrammVerzeichnis = dir.path();
    const QString path = StructureReaders::structurePath(dir.path());

    // One call fills the field lists and the index lists together.
    ASSERT_TRUE(r.CheckDBSDaten(path, "ARTIKEL"));
    EXPECT_EQ(r.FeldNamen, (QStringList{"AR_NR", "AR_PREIS", "AR_BEZ", "AR_AKTIV"}));
    // FeldZeilen holds the whole line, name and definition, at the same position where FeldNamen
    // holds the name alone.
    EXPECT_EQ(r.FeldZeilen.first(), "AR_NR=CHAR,10");
    EXPECT_EQ(r.IndexZeilen, (QStringList{"PRIMARY=AR_NR", "AR_BEZ=AR_BEZ;AR_NR"}));

    // Reading another table replaces the lists; an undescribed one empties them.
    EXPECT_TRUE(r.LeseKHDBS(path, "FEHLT"));
    EXPECT_TRUE(r.FeldNamen.isEmpty());
    EXPECT_TRUE(r.IndexNamen.isEmpty());

    r.DBSLeseAlleTabellenAus();
    // The argument is a position in the table list that the call above has read. Position 0 is
    // ZZLETZTE, the first entry of [TABELLEN].
    r.DBSLeseFeldAus(0);
    EXPECT_EQ(r.FeldNamen, (QStringList{"ZZ_B", "ZZ_A"}));
    r.DBSLesen(dir.path());
    EXPECT_EQ(r.Tabellen, (QStringList{"ZZLETZTE", "ARTIKEL"}));

    // A file that is not there gives false, whereas a table missing from an existing file gave
    // true and empty lists above.
    EXPECT_FALSE(r.CheckDBSDaten(dir.filePath("NICHTDA.DBS"), "ARTIKEL"));
}
