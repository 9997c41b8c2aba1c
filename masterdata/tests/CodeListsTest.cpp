// The code-list module: seeded lists, report templates, value lists,
// function-key texts, payment methods, producer structure and mail row.
#include "masterdata/CodeLists.h"
#include "masterdata/MailPassword.h"
#include "masterdata/TDMBASIS.h"
#include "masterdata/tests/MasterDataFixture.h"

#include "core/app/ErrorTags.h"
#include "core/db/Connection.h"
#include "core/db/MemTable.h"
#include "core/report/Report.h"
#include "core/tests/app/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kh;
using kh::test::ScriptedPrompts;

namespace {

// Gives each parameterised test a database with the table KHBASIS and a TDMBASIS working on it.
// The table starts without rows, so the seeding done by the module's own load and open calls is
// part of what the tests see.
class CodeListsDb : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function. Without this
        // check the code below would go on to use a database that is not there.
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {QStringLiteral("KHBASIS")});
        basis = std::make_unique<TDMBASIS>(db());
        // The key file lies in the test's temporary directory, so mail passwords are protected
        // with a key that belongs to this test alone.
        basis->SchluesselDatei = QDir(tempDir()).filePath(QStringLiteral("KISTENHOF.KEY"));
    }
    void TearDown() override
    {
        // The module was built on db(), so it has to go before the base class takes the database
        // down.
        basis.reset();
        DbEngineTest::TearDown();
    }
    // A query without a result counts as 0, because an invalid QVariant converts to 0.
    qint64 count(const QString& sql) { return db().selectValue(sql).toLongLong(); }
    std::unique_ptr<TDMBASIS> basis;
};

TEST_P(CodeListsDb, TemplateListIsSeededOnceAndTheFirstRowOfAKeyWins)
{
    // The table is still empty, so this first load writes the seeded templates and then reads
    // them.
    basis->LadeDruckFormulare();
    ASSERT_EQ(basis->DruckFormulare.size(), 27u);
    DruckFormularRecord f;
    basis->GetDruckFormular(QStringLiteral("FO_BDVN"), f);
    EXPECT_EQ(f.fileName.trimmed(), QStringLiteral("VKNAngebot.rtm"));
    basis->GetDruckFormular(QStringLiteral("FO_SRKO"), f);
    EXPECT_EQ(f.title.trimmed(), QStringLiteral("Report SR-Nur Kopfpositionen"));
    EXPECT_EQ(f.printer.trimmed(), QStringLiteral("<Standarddrucker>"));
    EXPECT_EQ(f.copies, 1);
    // Counted in the table itself: six of the 27 seeded rows carry '4' in KH_IND1.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KHBASIS WHERE KH_ART = 'FO' AND KH_IND1 = '4'")), 6);

    // A second row with the same key: the one read first wins; an unknown key gives the empty record.
    db().exec(QStringLiteral("INSERT INTO KHBASIS (KH_ART, KH_IND3, KH_A1, KH_A3, KH_I3) "
                             "VALUES ('FO', 'FO_VKRE', 'Anders.rtm', 'Drucker2', 3)"));
    basis->LadeDruckFormulare();
    // 27 seeded rows plus the inserted one. The second load did not seed again, and the duplicate
    // stays in the list; only the lookup passes over it.
    EXPECT_EQ(basis->DruckFormulare.size(), 28u);
    basis->GetDruckFormular(QStringLiteral("FO_VKRE"), f);
    EXPECT_EQ(f.fileName.trimmed(), QStringLiteral("VKRechnung.rtm"));
    // Keys are case-sensitive, so this one is unknown. f still holds the record found before,
    // which shows that a miss overwrites it with the defaults: no file, the standard printer, one
    // copy.
    basis->GetDruckFormular(QStringLiteral("fo_vkre"), f);
    EXPECT_TRUE(f.fileName.isEmpty());
    EXPECT_EQ(f.printer, QStringLiteral("<Standarddrucker>"));
    EXPECT_EQ(f.copies, 1);
}

TEST_P(CodeListsDb, LoadingATemplateNeedsTheListAndTheFile)
{
    ScriptedPrompts prompts;
    kh::report::Report report;
    // The list has not been loaded yet, so the lookup finds nothing and the user is sent to the
    // master data.
    EXPECT_FALSE(basis->LadeDruckReport(QStringLiteral("FO_VKRE"), report, false, kh::report::DeviceScreen, tempDir()));
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Formular konnte nicht geladen werden - siehe Basisdaten !")});

    basis->LadeDruckFormulare();
    // Prompts accumulate in shown and must be cleared before the next expectation.
    prompts.shown.clear();
    // With the list loaded, an unknown key fails silently; only the return value tells the caller.
    EXPECT_FALSE(basis->LadeDruckReport(QStringLiteral("FO_XXXX"), report, false, kh::report::DeviceScreen, tempDir()));
    EXPECT_TRUE(prompts.texts().isEmpty());
    EXPECT_FALSE(basis->LadeDruckReport(QStringLiteral("FO_VKRE"), report, false, kh::report::DeviceScreen, tempDir()));
    // Here the key is known but the temporary directory holds no such file. The message names the
    // full path with the platform's separators, so the expected text is built the same way.
    const QString path = QDir::toNativeSeparators(QDir(tempDir()).filePath(QStringLiteral("VKRechnung.rtm")));
    EXPECT_EQ(prompts.texts(), QStringList{path + QStringLiteral(" nicht vorhanden !")});
}

// What the program installs into a tenant's REPORTS directory holds the form
// of every seeded key, so each document prints out of the box.
TEST_P(CodeListsDb, EverySeededPrintFormIsShipped)
{
    ScriptedPrompts prompts;
    basis->LadeDruckFormulare();
    // The macro is a string literal joined at compile time; the forms are read from the source
    // tree, not from the temporary directory.
    const QString shipped = QStringLiteral(KH_SOURCE_DIR "/data/reports");
    for (const FormularSeed& seed : formularSeeds()) {
        SCOPED_TRACE(seed.key.toStdString());
        // A new report for each key, so a failed load cannot pass with the template name left by
        // the one before.
        kh::report::Report report;
        EXPECT_TRUE(basis->LadeDruckReport(seed.key, report, false, kh::report::DeviceScreen, shipped));
        // The name inside the template must match the seed, which exposes a form stored under
        // another form's file name.
        EXPECT_EQ(report.Template.name, seed.file);
    }
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join(u'|').toStdString();
}

TEST_P(CodeListsDb, TemplateNamesFromTheDatabaseStayInTheReportsDirectory)
{
    // Two levels below the temporary directory, so that "../../outside" from here leads to the
    // directory created next.
    const QString reports = QDir(tempDir()).filePath(QStringLiteral("MANDANT/REPORTS"));
    const QString outside = QDir(tempDir()).filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(reports));
    ASSERT_TRUE(QDir().mkpath(outside));
    const QByteArray evil = "<report name=\"evil\"><title height=\"5\"/></report>";
    // The file exists in both places. A refusal below is therefore due to the name and not to a
    // missing file.
    for (const QString& dir : {reports, outside}) {
        QFile f(QDir(dir).filePath(QStringLiteral("evil.rtm")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(evil);
    }
    ScriptedPrompts prompts;
    basis->LadeDruckFormulare();
    const QString absolute = QDir(outside).filePath(QStringLiteral("evil.rtm"));
    // A relative path, an absolute one and one with backslashes; all three must be refused on
    // every platform, whichever separator it uses.
    for (const QString& name : {QStringLiteral("../../outside/evil.rtm"), absolute, QStringLiteral("..\\outside\\evil.rtm")}) {
        SCOPED_TRACE(name.toStdString());
        db().exec(QStringLiteral("UPDATE KHBASIS SET KH_A1 = ? WHERE KH_ART = 'FO' AND KH_IND3 = 'FO_VKRE'"), {name});
        // The lookup works on the list in memory, so a changed row takes effect only after loading
        // again.
        basis->LadeDruckFormulare();
        prompts.shown.clear();
        kh::report::Report report;
        EXPECT_FALSE(basis->LadeDruckReport(QStringLiteral("FO_VKRE"), report, false, kh::report::DeviceScreen, reports));
        // A refused name must leave the report untouched: neither the path nor the content of the
        // file may have been taken over.
        EXPECT_TRUE(report.TemplateFile.isEmpty());
        EXPECT_NE(report.Template.name, QStringLiteral("evil"));
        // The message quotes the name as stored and differs from the one for a missing file.
        EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Formulardatei \"%1\" ist kein Dateiname im Reportverzeichnis !").arg(name)});
    }
    // The same template under a plain name loads.
    db().exec(QStringLiteral("UPDATE KHBASIS SET KH_A1 = 'evil.rtm' WHERE KH_ART = 'FO' AND KH_IND3 = 'FO_VKRE'"));
    basis->LadeDruckFormulare();
    kh::report::Report report;
    EXPECT_TRUE(basis->LadeDruckReport(QStringLiteral("FO_VKRE"), report, false, kh::report::DeviceScreen, reports));
    EXPECT_EQ(report.Template.name, QStringLiteral("evil"));
}

TEST_P(CodeListsDb, KeyboardRowIsSeededAndFillsValueListsAndFunctionKeys)
{
    // Opening the query is what creates the row; it is closed again so that a later Open reads the
    // table afresh.
    basis->Qy_B_Tastatur.Open();
    basis->Qy_B_Tastatur.Close();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KHBASIS WHERE KH_ART = 'TM'")), 1);
    QStringList items, values;
    basis->EinlesenInComponent(items, values, QStringLiteral("Posarten"));
    EXPECT_EQ(values, (QStringList{"S", "N", "V", "Z", "K"}));
    EXPECT_EQ(items.first(), QStringLiteral("Sonstige"));
    // The lists are replaced, not extended: 17 entries remain, where appending to the five from
    // before would give 22.
    basis->EinlesenInComponent(items, values, QStringLiteral("Regionen"));
    EXPECT_EQ(items.size(), 17);
    EXPECT_EQ(values.last(), QStringLiteral("99"));

    // Three lines: F2..F4 carry them, F5 and later are empty; text lines only, while editing.
    db().exec(QStringLiteral("UPDATE KHBASIS SET KH_M1 = ? WHERE KH_ART = 'TM'"),
              {QStringLiteral("Erste\r\nZweite\r\nDritte")});
    // Reopening reads the changed memo; the UPDATE alone does not reach the function-key texts.
    basis->Qy_B_Tastatur.Open();
    kh::db::MemTable line;
    line.addField(QStringLiteral("BP_POSART"), kh::db::FieldType::String, 1);
    line.addField(QStringLiteral("BP_BEZEICHNUNG"), kh::db::FieldType::String, 50);
    line.Open();
    // Append puts the line into insert state, one in which TextVorlage may write.
    line.Append();
    line.FieldByName(QStringLiteral("BP_POSART")).setValue(QStringLiteral("T"));
    // Key code 114 minus 112 is slot 2, which takes the second line.
    basis->TextVorlage(line, 114); // F3
    EXPECT_EQ(line.FieldByName(QStringLiteral("BP_BEZEICHNUNG")).asString(), QStringLiteral("Zweite"));
    // Slot 4 has no line in the memo. The field is then emptied, so "Zweite" does not stay behind.
    basis->TextVorlage(line, 116); // F5
    EXPECT_EQ(line.FieldByName(QStringLiteral("BP_BEZEICHNUNG")).asString(), QString());
    // Sets "Erste" as a known value. With the type "A" the next key must leave it alone; otherwise
    // "Dritte" would appear.
    basis->TextVorlage(line, 113);
    line.FieldByName(QStringLiteral("BP_POSART")).setValue(QStringLiteral("A"));
    basis->TextVorlage(line, 115);
    EXPECT_EQ(line.FieldByName(QStringLiteral("BP_BEZEICHNUNG")).asString(), QStringLiteral("Erste"));
    line.FieldByName(QStringLiteral("BP_POSART")).setValue(QStringLiteral("T"));
    // After Post the line is no longer being edited, so key 115 has no effect although the type is
    // "T" again.
    line.Post();
    basis->TextVorlage(line, 115);
    EXPECT_EQ(line.FieldByName(QStringLiteral("BP_BEZEICHNUNG")).asString(), QStringLiteral("Erste"));
}

TEST_P(CodeListsDb, SeededListsAndTheirPostRules)
{
    ScriptedPrompts prompts;
    basis->Qy_B_Sprache.Open();
    EXPECT_EQ(basis->Qy_B_Sprache.RecordCount(), 5);
    basis->Qy_B_Sprache.Last();
    EXPECT_EQ(basis->Qy_B_Sprache.FieldByName(QStringLiteral("KH_A2")).asString().trimmed(), QStringLiteral("TRK"));

    basis->Qy_B_EG.Open();
    // Both queries read the same 'EG' rows. Opening the second must not seed again, or the count
    // would exceed 10.
    basis->Qy_B_EGNEU.Open();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KHBASIS WHERE KH_ART = 'EG'")), 10);
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT KH_A1 FROM KHBASIS WHERE KH_ART = 'EG' AND KH_IND2 = 'TU'")).toString().trimmed(),
              QStringLiteral("Türkei"));

    auto& za = basis->Qy_B_Za;
    za.Open();
    ASSERT_EQ(za.RecordCount(), 1);
    EXPECT_EQ(za.FieldByName(QStringLiteral("KH_A3")).asString().trimmed(), QStringLiteral("B"));
    za.Append();
    // KH_A1 is left empty, which is what makes the Post below fail.
    za.FieldByName(QStringLiteral("KH_IND1")).setValue(QStringLiteral("1"));
    za.FieldByName(QStringLiteral("KH_A2")).setValue(QStringLiteral("Lastschrift"));
    EXPECT_THROW(za.Post(), kh::db::Abort);
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("ungültige Eingabe")});
    // Abort stops the Post but keeps the row in insert state with its values, so the missing field
    // can be added and the same row posted.
    EXPECT_EQ(za.State(), kh::db::DataSetState::Insert);
    za.FieldByName(QStringLiteral("KH_A1")).setValue(QStringLiteral("Bankeinzug"));
    za.Post();
    // The test never sets KH_A3; the module fills in the marker itself.
    EXPECT_EQ(za.FieldByName(QStringLiteral("KH_A3")).asString().trimmed(), QStringLiteral("L"));

    auto& sp = basis->Qy_B_Spedition;
    sp.Open();
    // Nothing is entered: an empty number counts as not numeric and is refused like letters would
    // be.
    sp.Append();
    prompts.shown.clear();
    EXPECT_THROW(sp.Post(), kh::db::Abort);
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Speditionsnummer muß numerisch sein !")});
    EXPECT_EQ(sp.State(), kh::db::DataSetState::Insert);
}

TEST_P(CodeListsDb, ProducerStructureReadsOnlyBlocksOfTheRightSize)
{
    auto& es = basis->Qy_EZSTRUKTUR;
    // The first Open seeds the 'ES' row that the UPDATE below needs; without it the UPDATE would
    // change nothing.
    es.Open();
    es.Close();
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KHBASIS WHERE KH_ART = 'ES'")), 1);
    // Six fields per line: text, sign, then twice a T/F flag with its number, first the factor and
    // then the value. Comma and point both work as decimal separator, as in 2,5 and 10.25. Names
    // without text are written as a blank.
    const QString five = QStringLiteral("Fracht;-1;T;2,5;F;0\r\nB;1;F;0;T;10.25\r\n ;0;F;0;F;0\r\n ;0;F;0;F;0\r\n ;0;F;0;F;0");
    const QString four = QStringLiteral("X;1;T;1;T;1\r\nX;1;T;1;T;1\r\nX;1;T;1;T;1\r\nX;1;T;1;T;1");
    db().exec(QStringLiteral("UPDATE KHBASIS SET KH_M1 = ?, KH_M2 = ? WHERE KH_ART = 'ES'"), {five, four});
    es.Open();
    es.Close();
    const auto& b1 = basis->EZStruktur.blocks[0];
    EXPECT_EQ(b1[0].text, QStringLiteral("Fracht"));
    // From "Fracht;-1;T;2,5;F;0": sign -1, factor in use, 2.5.
    EXPECT_EQ(b1[0].sign, -1);
    EXPECT_TRUE(b1[0].factorUsed);
    EXPECT_DOUBLE_EQ(b1[0].factor, 2.5);
    EXPECT_DOUBLE_EQ(b1[1].value, 10.25);
    EXPECT_TRUE(b1[1].valueUsed);
    // Block 2 has four lines instead of five: it keeps its previous rows.
    EXPECT_EQ(basis->EZStruktur.blocks[1].size(), 5);
    EXPECT_TRUE(basis->EZStruktur.blocks[1][0].text.isEmpty());

    // The block has the right five lines but "x" as a sign. A wrong line count is passed over
    // silently, whereas an unreadable number in a block of the right size makes Open throw.
    db().exec(QStringLiteral("UPDATE KHBASIS SET KH_M1 = ? WHERE KH_ART = 'ES'"),
              {QStringLiteral("A;x;T;1;T;1\r\nA;1;T;1;T;1\r\nA;1;T;1;T;1\r\nA;1;T;1;T;1\r\nA;1;T;1;T;1")});
    try {
        es.Open();
        FAIL() << "no error";
    } catch (const std::exception& e) {
        // The tag tells support where the error arose, so it has to survive up to the message.
        EXPECT_TRUE(errorMessage(e).startsWith(QStringLiteral("DBA-(28) ")));
    }
}

TEST_P(CodeListsDb, MailPasswordIsStoredProtectedAndNamesAreNotCut)
{
    MailEinstellungen taken;
    // Opening the mail row passes its settings to this callback; taken shows what the program
    // would receive.
    basis->MailUebernehmen = [&taken](const MailEinstellungen& m) { taken = m; };
    auto& mail = basis->Qy_B_Mail;
    mail.Open();
    mail.Edit();
    // Long values on purpose: 26 characters for the user and 20 for the password have to come back
    // whole.
    mail.FieldByName(QStringLiteral("KH_A5")).setValue(QStringLiteral("versand@gemuese-mueller.de"));
    mail.FieldByName(QStringLiteral("KH_A6")).setValue(QStringLiteral("geheim-und-lang-2024"));
    mail.FieldByName(QStringLiteral("KH_I2")).setValue(587);
    mail.Post();
    mail.Close();
    // Read past the module, straight from the column, to see what is really stored.
    const QString stored = db().selectValue(QStringLiteral("SELECT KH_A6 FROM KHBASIS WHERE KH_IND2 = 'MAIL'")).toString();
    EXPECT_FALSE(stored.contains(QStringLiteral("geheim")));

    mail.Open();
    EXPECT_EQ(taken.benutzer, QStringLiteral("versand@gemuese-mueller.de"));
    EXPECT_EQ(taken.passwort, QStringLiteral("geheim-und-lang-2024"));
    EXPECT_EQ(taken.port, 587);
    mail.Close();

    // Without its key the password cannot be read, but the row still opens with the other settings.
    const QString key = basis->SchluesselDatei;
    basis->SchluesselDatei = QDir(tempDir()).filePath(QStringLiteral("ANDERER.KEY"));
    // Emptied first, so values from the Open before cannot satisfy the checks.
    taken = {};
    EXPECT_NO_THROW(mail.Open());
    EXPECT_EQ(taken.benutzer, QStringLiteral("versand@gemuese-mueller.de"));
    EXPECT_EQ(taken.passwort, QString());
    mail.Close();
    basis->SchluesselDatei = key;

    // A readable password of an older installation still works.
    db().exec(QStringLiteral("UPDATE KHBASIS SET KH_A6 = 'alt123' WHERE KH_IND2 = 'MAIL'"));
    // A value without the protection mark is handed on as it stands and needs no key.
    mail.Open();
    EXPECT_EQ(taken.passwort, QStringLiteral("alt123"));
}

// TEST_P only defines the tests; this line supplies the database parameters they run with.
KH_INSTANTIATE_DB_TEST(CodeListsDb);

TEST(CodeLists, ValueListsFunctionKeysAndStructureLines)
{
    QStringList items, values;
    // Codes and captions are collected separately and empty halves are left out. "=ohne Schlüssel"
    // adds only a caption and "B=" only a code, so equal positions belong together only if every
    // entry has both halves.
    splitValueList({QStringLiteral("A=Apfel"), QStringLiteral("=ohne Schlüssel"), QStringLiteral("B=")}, items, values);
    EXPECT_EQ(items, (QStringList{"Apfel", "ohne Schlüssel"}));
    EXPECT_EQ(values, (QStringList{"A", "B"}));

    QStringList lines;
    // 14 lines for 11 texts: T12 to T14 are dropped, and the last index, 10, holds T11.
    for (int i = 1; i <= 14; ++i)
        lines << QStringLiteral("T%1").arg(i);
    const auto keys = functionKeyTexts(lines.join(QStringLiteral("\r\n")));
    EXPECT_EQ(keys[10], QStringLiteral("T11"));
    // The slot is the key code minus 112, for 112 to 123. Slot 0 means no text, which covers 112
    // as well as codes outside the range such as 124; slot n takes line n of the memo.
    EXPECT_EQ(functionKeySlot(112), 0);
    EXPECT_EQ(functionKeySlot(123), 11);
    EXPECT_EQ(functionKeySlot(124), 0);

    // An empty name is stored as a blank so that reading keeps the words in place.
    const QString line = formatEzLine(QString(), QStringLiteral("-1"), true, 2.5, false, 0, u',');
    EXPECT_EQ(line, QStringLiteral(" ;-1;T;2,5;F;0"));
    QList<EzZeile> rows;
    // Called with 4, the parser expects three lines, while the first block above needs five. The
    // last row is checked to show that all were read.
    ASSERT_TRUE(parseEzBlock(4, QStringList(3, line).join(QStringLiteral("\r\n")), rows));
    EXPECT_EQ(rows[2].sign, -1);
    EXPECT_DOUBLE_EQ(rows[2].factor, 2.5);
}

TEST(CodeLists, MailPasswordNeedsItsKey)
{
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("k.key"));
    // k.key does not exist yet in the new directory; protecting must work without any preparation.
    const QString stored = protectMailPassword(QStringLiteral("pw"), key);
    EXPECT_TRUE(isProtectedMailPassword(stored));
    EXPECT_NE(protectMailPassword(QStringLiteral("pw"), key), stored); // fresh nonce each time
    EXPECT_EQ(revealMailPassword(stored, key), QStringLiteral("pw"));
    // A wrong key throws instead of returning garbage; opening the mail row turns this into an
    // empty password.
    EXPECT_ANY_THROW(revealMailPassword(stored, dir.filePath(QStringLiteral("other.key"))));
    // An empty password stays empty, so a missing one can still be told from a protected one.
    EXPECT_EQ(protectMailPassword(QString(), key), QString());
}

} // namespace
