/*
 * Checks how the tenant register is loaded, saved, searched and restored, down to the single bytes
 * of its 752-byte records. RawRecord and tenant() build records by hand, writeBytes() puts them on
 * disk, and fileBytes() shows what is left there once the list or the register file has worked on
 * them. The fixture gives each test its own temporary directory, so register, backup copy and INI
 * file start out absent. Messages to the user are collected in prompts, which has to be cleared
 * before a step that counts them.
 */
#include "core/app/TenantRegister.h"
#include "ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtEndian>

using namespace kh;

namespace {

// One register record written by hand from the layout. Bytes the layout calls
// undefined (behind a string's length, padding) hold filler, as old files do.
struct RawRecord
{
    // The filler also shows whether a record was rewritten: the encoder puts zeros into the
    // padding at 617 to 619, where a hand-built record keeps 0xCC.
    QByteArray bytes = QByteArray(752, char(0xCC));

    // Puts a length byte at offset and the text right behind it, without a terminator. Nothing
    // checks the text against the field: four characters at offset 0 would already overwrite the
    // length byte of the name at 4. An empty text only sets the length to 0 and leaves the filler
    // behind it.
    RawRecord& str(int offset, const QByteArray& ansi)
    {
        bytes[offset] = char(ansi.size());
        for (int i = 0; i < ansi.size(); ++i)
            bytes[offset + 1 + i] = ansi[i];
        return *this;
    }
    // Stores the low byte first whatever the byte order of the host, so -1 becomes four 0xFF
    // bytes. Like str() it returns the record itself, so that calls can be chained.
    RawRecord& int32(int offset, qint32 v)
    {
        qToLittleEndian<qint32>(v, bytes.data() + offset);
        return *this;
    }
};

// With a numeric nr this record passes the damage check, so a test can spoil one field by writing
// over it and know that this field alone is the cause.
RawRecord tenant(const QByteArray& nr, const QByteArray& name)
{
    RawRecord r;
    r.str(0, nr)
        .str(4, name)
        .str(105, "/srv/kh/" + nr)
        .str(361, "/srv/kh/" + nr + "/DATEN/")
        .int32(620, 1)
        .str(624, "ADSSYS")
        .str(635, "")
        .str(646, "")
        .int32(748, 0);
    return r;
}

// A file that cannot be opened gives the same empty array as an empty one. Where the difference
// matters, the test has to ask for the file's existence as well.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The assertion needs a void function and leaves only this one: after a failed open the calling
// test is marked as failed but runs on. The bytes are flushed when f goes out of scope.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class TenantRegisterTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString ini() const { return dir.filePath(QStringLiteral("cfg/KHLMD.INI")); }
    QString dat() const { return dir.filePath(QStringLiteral("MANDANTEN.DAT")); }
    QString tmp() const { return dir.filePath(QStringLiteral("MANDANTEN.TMP")); }
    // Every call builds a new list over the same directory, so a test can set up the files first
    // and open them afterwards.
    TenantList list() const { return TenantList(dir.path(), ini()); }
    test::ScriptedPrompts prompts;
};

} // namespace

TEST(TenantRecordLayout, DecodesHandBuiltRecordAndIgnoresUndefinedBytes)
{
    RawRecord raw;
    raw.str(0, "12")
        .str(4, "Gem\xFC" "se M\xFCller GmbH")
        .str(105, "/srv/kh/12")
        .str(361, "host=db1 dbname=kh12")
        .int32(620, 3)
        .str(624, "kh12")
        .str(635, "geheim")
        .str(646, "db1.example")
        .int32(748, 5432);

    // The name has 18 one-byte characters, so its text ends at offset 22. The 0xCC bytes from 23
    // to 104 must not show up in the decoded text.
    const TenantRecord r = decodeTenantRecord(raw.bytes);
    EXPECT_EQ(r.nr, "12");
    EXPECT_EQ(r.name, QStringLiteral("Gemüse Müller GmbH"));
    EXPECT_EQ(r.verz, "/srv/kh/12");
    EXPECT_EQ(r.uncPfad, "host=db1 dbname=kh12");
    EXPECT_EQ(r.serverTyp, 3);
    EXPECT_EQ(r.user, "kh12");
    EXPECT_EQ(r.passwort, "geheim");
    EXPECT_EQ(r.host, "db1.example");
    EXPECT_EQ(r.port, 5432);
    EXPECT_EQ(r.nrStr(), "012");
}

TEST(TenantRecordLayout, EncodesAtTheLayoutOffsetsAndCutsLongTexts)
{
    TenantRecord r = newTenantRecord(7);
    r.name = QString(120, u'ä');
    r.passwort = QStringLiteral("012345678901");
    r.serverTyp = 2;
    r.port = -2;
    const QByteArray b = encodeTenantRecord(r);
    ASSERT_EQ(b.size(), 752);
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // "\x017" would be one character. The same holds for the A of ADSSYS and the digits of the
    // password below.
    EXPECT_EQ(b.mid(0, 2), QByteArray("\x01" "7", 2));
    // Of the 120 letters 100 remain. Each ä is the single byte 0xE4, so the text fills offsets 5
    // to 104 and stops right before the next field at 105.
    EXPECT_EQ(quint8(b[4]), 100);
    EXPECT_EQ(b.mid(5, 100), QByteArray(100, char(0xE4)));
    EXPECT_EQ(b.mid(620, 4), QByteArray("\x02\x00\x00\x00", 4));
    EXPECT_EQ(b.mid(624, 7), QByteArray("\x06" "ADSSYS", 7));
    EXPECT_EQ(b.mid(635, 11), QByteArray("\x0A" "0123456789", 11));
    EXPECT_EQ(b.mid(748, 4), QByteArray("\xFE\xFF\xFF\xFF", 4));
    // A length byte above the field's maximum never reads into the next field.
    QByteArray damaged = b;
    // The number field holds three characters, so a claimed length of 200 is read as 3. The name
    // still decodes correctly because fields are found by fixed offset, not by adding up lengths.
    damaged[0] = char(200);
    EXPECT_EQ(decodeTenantRecord(damaged).nr.size(), 3);
    EXPECT_EQ(decodeTenantRecord(damaged).name, r.name.left(100));
}

TEST_F(TenantRegisterTest, MissingRegisterIsCreatedEmpty)
{
    TenantList l = list();
    ASSERT_TRUE(l.open());
    EXPECT_EQ(l.count(), 0);
    EXPECT_TRUE(QFile::exists(dat()));
    EXPECT_EQ(QFileInfo(dat()).size(), 0);
    // With no tenant in the list, numbering starts at 1.
    EXPECT_EQ(l.prepareNew().nr, "1");
}

TEST_F(TenantRegisterTest, LoadsRecordsInFileOrderAndSkipsAPartialTail)
{
    // Two whole records make 1504 bytes; the 100 bytes behind them do not fill a third and must
    // not become a row.
    writeBytes(dat(), tenant("7", "Sieben").bytes + tenant("2", "Zwei").bytes + QByteArray(100, 'x'));
    TenantList l = list();
    ASSERT_TRUE(l.open());
    ASSERT_EQ(l.count(), 2);
    EXPECT_EQ(l.rows()[0].nr, "7");
    EXPECT_EQ(l.rows()[0].nrStr(), "007");
    EXPECT_EQ(l.rows()[1].name, "Zwei");
    EXPECT_FALSE(l.isModified());
}

TEST_F(TenantRegisterTest, SafetyCopyOnlyOfANonEmptyRegister)
{
    // The older backup must survive an empty register, because copying zero bytes over it would
    // destroy the last usable state.
    writeBytes(tmp(), "old backup");
    writeBytes(dat(), QByteArray());
    TenantList l = list();
    ASSERT_TRUE(l.open());
    l.close();
    EXPECT_EQ(fileBytes(tmp()), "old backup");

    const QByteArray content = tenant("1", "Eins").bytes;
    writeBytes(dat(), content);
    ASSERT_TRUE(l.open());
    l.close();
    EXPECT_EQ(fileBytes(tmp()), content);
}

TEST_F(TenantRegisterTest, ClosingWithoutChangeLeavesTheBytesIdentical)
{
    // Filler bytes in undefined places would not survive a rewrite.
    const QByteArray original = tenant("1", "Eins").bytes + tenant("2", "Zwei").bytes;
    writeBytes(dat(), original);
    TenantList l = list();
    ASSERT_TRUE(l.open());
    // Sorting and moving the current row change only the view. If either counted as a
    // modification, close() would rewrite the file and the filler would be lost.
    l.sort(TenantOrder::Name);
    l.setCurrentRow(1);
    l.close();
    EXPECT_EQ(QCryptographicHash::hash(fileBytes(dat()), QCryptographicHash::Sha256),
              QCryptographicHash::hash(original, QCryptographicHash::Sha256));
}

TEST_F(TenantRegisterTest, DeleteAndNewEntryRewriteTheRegisterInTableOrder)
{
    writeBytes(dat(), tenant("1", "Eins").bytes + tenant("2", "Zwei").bytes + tenant("5", "F\xFCnf").bytes);
    TenantList l = list();
    ASSERT_TRUE(l.open());
    // The new number is the highest one plus 1, here 5 + 1, and the gap at 3 and 4 stays unused.
    // prepareNew() does not add the row; that takes the append() further down.
    const TenantRecord fresh = l.prepareNew();
    EXPECT_EQ(fresh.nr, "6");
    EXPECT_EQ(fresh.user, "ADSSYS");
    EXPECT_EQ(fresh.passwort, "");
    EXPECT_EQ(fresh.serverTyp, 1);
    EXPECT_EQ(fresh.port, 0);
    l.remove(l.indexOfNr("2"));
    TenantRecord six = fresh;
    six.name = QStringLiteral("Sechs");
    l.append(six);
    l.sort(TenantOrder::Name);
    l.close();

    const QByteArray written = fileBytes(dat());
    // This has to be an assertion that stops the test, since the slices below would reach outside
    // a shorter array.
    ASSERT_EQ(written.size(), 3 * 752);
    QStringList names;
    for (int i = 0; i < 3; ++i)
        names << decodeTenantRecord(QByteArrayView(written).sliced(i * 752, 752)).name;
    EXPECT_EQ(names, (QStringList{"Eins", QStringLiteral("Fünf"), "Sechs"}));
    // The new record is written as the layout says, the filler of unchanged ones is gone.
    EXPECT_EQ(written.mid(2 * 752, 2), QByteArray("\x01" "6", 2));
    // The path field at 361 takes 256 bytes and ends at 616, while the server kind starts at 620.
    // The three padding bytes between them are written as zeros.
    EXPECT_EQ(written.mid(2 * 752 + 617, 3), QByteArray(3, '\0'));
}

TEST_F(TenantRegisterTest, UnwritableRegisterKeepsTheOldFileAndSaysSo)
{
    const QByteArray original = tenant("1", "Eins").bytes;
    writeBytes(dat(), original);
    TenantList l = list();
    ASSERT_TRUE(l.open());
    // Without a change close() would have nothing to write and would not run into the lock.
    l.remove(0);
    // Another writer holds the register.
    QLockFile other(dat() + ".lck");
    ASSERT_TRUE(other.tryLock(0));
    l.close();
    EXPECT_EQ(fileBytes(dat()), original);
    ASSERT_FALSE(prompts.shown.isEmpty());
    EXPECT_EQ(prompts.shown.last().text, "Mandantentabelle kann nicht geschrieben werden!");
}

TEST_F(TenantRegisterTest, LookupComparesTheNumberAsExactText)
{
    writeBytes(dat(), tenant("1", "Eins").bytes + tenant("10", "Zehn").bytes);
    // The file object keeps no copy of the records: after the register is emptied further down,
    // the same object no longer finds tenant 1. The result of find() is the position in the file,
    // counted from 0.
    TenantRegisterFile file(dir.path());
    TenantRecord current;
    EXPECT_EQ(file.find("10", current), 1);
    EXPECT_EQ(current.name, "Zehn");
    EXPECT_EQ(file.find("01", current), TenantNotFound);
    EXPECT_EQ(current.nr, "10"); // the last record read
    EXPECT_EQ(file.find("1", current), 0);

    writeBytes(dat(), QByteArray());
    EXPECT_EQ(file.find("1", current), TenantNotFound);
}

TEST_F(TenantRegisterTest, SatelliteLookupNeedsTheTenantDirectory)
{
    RawRecord withDir = tenant("3", "Drei");
    // Replaces the path under /srv/kh with a directory that exists for certain, the test's own.
    // Its length has to fit into the one length byte.
    withDir.str(105, QDir::toNativeSeparators(dir.path()).toLocal8Bit());
    writeBytes(dat(), tenant("1", "Eins").bytes + withDir.bytes);
    TenantRegisterFile file(dir.path());

    const TenantLookup three = openTenantByNumber(file, "3");
    EXPECT_TRUE(three.ok());
    EXPECT_EQ(three.record.name, "Drei");

    const TenantLookup one = openTenantByNumber(file, "1"); // /srv/kh/1 does not exist
    EXPECT_TRUE(one.inRegister);
    EXPECT_FALSE(one.ok());
    EXPECT_FALSE(openTenantByNumber(file, "9").inRegister);
}

TEST_F(TenantRegisterTest, LastTenantPositionsTheListAndSurvivesMissingEntries)
{
    writeBytes(dat(), tenant("1", "Eins").bytes + tenant("2", "Zwei").bytes + tenant("3", "Drei").bytes);
    // No INI file exists yet, and 0 stands for no last tenant.
    EXPECT_EQ(loadLastTenant(ini()), 0);
    saveLastTenant(2, ini());
    int last = -1;
    TenantList l = list();
    ASSERT_TRUE(l.open(&last));
    EXPECT_EQ(last, 2);
    EXPECT_EQ(l.current()->nr, "2");
    l.close();

    // No tenant 9 exists. The stored number is still handed back unchanged, while the list falls
    // back to its last row.
    saveLastTenant(9, ini());
    ASSERT_TRUE(l.open(&last));
    EXPECT_EQ(last, 9);
    EXPECT_EQ(l.current()->nr, "3");
}

TEST_F(TenantRegisterTest, DamagedRegisterIsReportedAndNeverCopiedOverTheBackup)
{
    const QByteArray good = tenant("1", "Eins").bytes + tenant("2", "Zwei").bytes;
    // Takes the record by value and overwrites raw bytes, so a length byte can be set without its
    // text. 0xC8 is 200, twice what the name field holds.
    const auto with = [](RawRecord r, int offset, const QByteArray& bytes) {
        for (int i = 0; i < bytes.size(); ++i)
            r.bytes[offset + i] = bytes[i];
        return r.bytes;
    };
    // Each file starts with two sound records, so the fault is in record 3, counted from 1. The
    // first case is caught by size: 2 * 752 + 300 = 1804 is no multiple of 752.
    const struct
    {
        const char* what;
        QByteArray file;
        const char* fault;
    } cases[] = {
        {"cut off in the third record", good + tenant("3", "Drei").bytes.left(300), "Größe 1804 Bytes"},
        {"a record of zeros", good + QByteArray(752, '\0'), "Satz 3: NR leer"},
        {"length byte beyond NAME", good + with(tenant("3", "Drei"), 4, "\xC8"), "Satz 3: Länge von NAME"},
        {"NR no number", good + tenant("3a", "Drei").bytes, "Satz 3: NR keine Zahl"},
        {"unknown server kind", good + RawRecord(tenant("3", "Drei")).int32(620, 7).bytes, "Satz 3: SERVERTYP 7"},
        {"port out of range", good + RawRecord(tenant("3", "Drei")).int32(748, -1).bytes, "Satz 3: PORT -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(tmp(), good);
        writeBytes(dat(), c.file);
        prompts.shown.clear();
        TenantList l = list();
        // Damage does not make open() fail. It costs one message, and the list goes on with what
        // could be read.
        ASSERT_TRUE(l.open());
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_TRUE(prompts.shown[0].text.startsWith(QStringLiteral("Mandantentabelle beschädigt (") + QString::fromUtf8(c.fault)))
            << prompts.shown[0].text.toStdString();
        EXPECT_EQ(fileBytes(tmp()), good);
        EXPECT_EQ(TenantRegisterFile(dir.path()).damage().isEmpty(), false);
        // The sound records still load; the damaged one is left out.
        ASSERT_EQ(l.count(), 2);
        EXPECT_EQ(l.rows()[1].name, "Zwei");
        l.close();
        EXPECT_EQ(fileBytes(dat()), c.file); // nothing changed, nothing written
    }
}

TEST_F(TenantRegisterTest, RestoringTheBackupReplacesTheRegisterOnlyWhenItSafelyCan)
{
    const QByteArray backup = tenant("1", "Eins").bytes + tenant("2", "Zwei").bytes;
    const QByteArray current = tenant("1", "Eins").bytes;
    TenantRegisterFile file(dir.path());

    writeBytes(dat(), current);
    EXPECT_FALSE(file.restoreBackup());
    EXPECT_EQ(prompts.texts(), QStringList{tmp() + " not found"});
    EXPECT_EQ(fileBytes(dat()), current);

    // A damaged copy is not put in place of the register.
    for (const QByteArray& damaged : {backup.left(1000), QByteArray(752, '\0'), QByteArray()}) {
        // 1000 bytes are no whole number of records, and a record of zeros has no number. An empty
        // copy is refused too, although an empty register opens normally: restoring it would wipe
        // out the current tenants.
        writeBytes(tmp(), damaged);
        prompts.shown.clear();
        EXPECT_FALSE(file.restoreBackup());
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_TRUE(prompts.shown[0].text.startsWith(QStringLiteral("Mandantentabelle beschädigt ("))) << prompts.shown[0].text.toStdString();
        EXPECT_EQ(fileBytes(dat()), current);
    }

    // While another writer holds the register, it stays as it is.
    writeBytes(tmp(), backup);
    {
        // The block ends the lock's lifetime. If it were still held, the successful restore below
        // would fail as well.
        QLockFile other(dat() + ".lck");
        ASSERT_TRUE(other.tryLock(0));
        prompts.shown.clear();
        EXPECT_FALSE(file.restoreBackup());
        EXPECT_EQ(prompts.texts(), QStringList{"Mandantentabelle kann nicht geschrieben werden!"});
        EXPECT_EQ(fileBytes(dat()), current);
    }

    EXPECT_TRUE(file.restoreBackup());
    EXPECT_EQ(fileBytes(dat()), backup);
    EXPECT_TRUE(file.damage().isEmpty());
}
