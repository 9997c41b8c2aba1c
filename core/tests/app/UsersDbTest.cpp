/*
 * Checks login, password storage and the rules of the user table against a real database, once for
 * each engine the suite is instantiated with. SetUp() creates the tables without any user; a test
 * then adds rows directly with addUser(), or lets the code under test create the superuser.
 * CheckUser() decides about a login, while markLogin() and markLogout() record it separately.
 * Passwords are checked from two sides: stored() reads the one column, and everything() searches
 * the whole table for clear text.
 */
#include "core/app/PasswordHash.h"
#include "core/app/Users.h"
#include "ScriptedPrompts.h"
#include "TenantTables.h"

#include "core/base/NamedStringLists.h"
#include "core/db/Table.h"
#include "core/testsupport/DbTest.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace kh;

namespace {

class UsersDbTest : public test::DbEngineTest
{
protected:
    // The base class has to run first because it provides db(). If it skipped the test or failed,
    // there may be no usable connection, so nothing more is touched.
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        test::createTenantTables(db());
        options = {QDir(tempDir()).filePath("USER"), QStringLiteral("pelit")};
    }
    // Writes the row by plain SQL, past the rules of installUserTableRules(), so the password is
    // stored exactly as given, hashed or clear. The number 7, the computer KASSE1 and the login
    // time are the same for every user; the last two reappear in the message about a user who is
    // already logged in.
    void addUser(const QString& name, const QString& password, int status = 0, const QString& rechte = {},
                 const QString& einstellungen = {})
    {
        db().exec("INSERT INTO USERTABLE (US_BEDNR, US_BEDNAME, US_NAME, US_PASSWORD, US_STATUS, US_PCNAME, US_LOGIN, "
                  "US_RECHTE, US_EINSTELLUNGEN) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {"7", name, "Maria Huber aus Bad Tölz", password, status, "KASSE1",
                   QDateTime(QDate(2024, 5, 6), QTime(7, 30)), rechte, einstellungen});
    }
    QString stored(const QString& name)
    {
        return db().selectValue("SELECT US_PASSWORD FROM USERTABLE WHERE US_BEDNAME = ?", {name}).toString();
    }
    // Every text of the user table, to look for a password in clear.
    QString everything()
    {
        QString all;
        kh::db::Rows rows = db().select("SELECT * FROM USERTABLE");
        while (rows.next())
            for (int i = 0; i < rows.columnCount(); ++i)
                all += rows.value(i).toString() + u'|';
        return all;
    }

    test::ScriptedPrompts prompts;
    UserCheckOptions options;
};

} // namespace

TEST_P(UsersDbTest, FirstLoginOnAnEmptyTableAsTheSuperuser)
{
    // The table is still empty, so the login itself has to create the superuser's row; the count
    // of 1 below confirms it. The password from the options lets him in but has to be changed.
    const UserCheck check = CheckUser(db(), "admin", "pelit", options);
    EXPECT_EQ(check.result, UserOk);
    EXPECT_TRUE(check.mustChangePassword);
    EXPECT_TRUE(check.user.isSuperuser());
    EXPECT_EQ(check.user.fullName, "Administrator");
    EXPECT_EQ(check.user.einstellungen, QString(100, u'1'));
    EXPECT_TRUE(QDir(check.user.directory).exists());
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM USERTABLE").toInt(), 1);
    // Trimmed because a fixed-width column may come back padded with blanks.
    EXPECT_EQ(db().selectValue("SELECT US_BEDNR FROM USERTABLE").toString().trimmed(), "0");
    EXPECT_FALSE(everything().contains("pelit"));
    EXPECT_TRUE(prompts.shown.isEmpty());

    // Once a password of his own is set, the demand to change it is gone.
    setUserPassword(db(), "admin", "Neu#2024");
    const UserCheck again = CheckUser(db(), "admin", "Neu#2024", options);
    EXPECT_EQ(again.result, UserOk);
    EXPECT_FALSE(again.mustChangePassword);
    EXPECT_FALSE(everything().contains("Neu#2024"));
}

TEST_P(UsersDbTest, ResultsAndTheirMessages)
{
    addUser("maria", hashPassword("geheim"));
    // Status 1 marks jonas as already logged in, which makes CheckUser() ask before it lets him in
    // again.
    addUser("jonas", hashPassword("x"), 1);
    struct Case { const char* name; const char* password; int answer; int result; const char* message; };
    const Case cases[] = {
        {"otto", "geheim", 0, UserUnknown, "Falscher Benutzer !"},
        {"MARIA", "geheim", 0, UserUnknown, "Falscher Benutzer !"}, // the name compares as stored
        {"maria", "Geheim", 0, UserWrongPassword, "Benutzer/Passwort fehlerhaft !"},
        {"maria", "geheim", 0, UserOk, nullptr},
        {"jonas", "x", PromptNo, UserDeclined,
         "Benutzer bereits angemeldet - trotzdem anmelden ?\nKASSE1\n06.05.2024 07:30:00"},
        {"jonas", "x", 0, UserDeclined,
         "Benutzer bereits angemeldet - trotzdem anmelden ?\nKASSE1\n06.05.2024 07:30:00"},
        {"jonas", "x", PromptOk, UserOk,
         "Benutzer bereits angemeldet - trotzdem anmelden ?\nKASSE1\n06.05.2024 07:30:00"},
    };
    for (const Case& c : cases) {
        prompts.shown.clear();
        // Cases that ask nothing leave their answer unused. For jonas, 0 counts as a refusal just
        // like PromptNo; only PromptOk goes on.
        prompts.answers = {c.answer};
        EXPECT_EQ(CheckUser(db(), c.name, c.password, options).result, c.result) << c.name << "/" << c.password;
        if (c.message) {
            ASSERT_EQ(prompts.shown.size(), 1) << c.name;
            EXPECT_EQ(prompts.shown[0].text, QString::fromUtf8(c.message));
        } else {
            EXPECT_TRUE(prompts.shown.isEmpty());
        }
    }
    // Declining leaves the login mark as it was.
    EXPECT_EQ(db().selectValue("SELECT US_STATUS FROM USERTABLE WHERE US_BEDNAME = 'jonas'").toInt(), 1);
}

TEST_P(UsersDbTest, ClearPasswordOfAnOldTableIsReplacedAtLogin)
{
    addUser("maria", "geheim");
    EXPECT_EQ(CheckUser(db(), "maria", "falsch", options).result, UserWrongPassword);
    EXPECT_EQ(stored("maria"), "geheim"); // nothing changes without a successful login
    EXPECT_EQ(CheckUser(db(), "maria", "geheim", options).result, UserOk);
    EXPECT_TRUE(isPasswordHash(stored("maria")));
    EXPECT_FALSE(everything().contains("geheim"));
    // The second login compares with the hash the first one stored, so it shows that the
    // replacement still fits the same password.
    EXPECT_EQ(CheckUser(db(), "maria", "geheim", options).result, UserOk);
}

TEST_P(UsersDbTest, LoggedInValuesAndMarks)
{
    addUser("maria", hashPassword("g"), 0, "12-Hauptartikel\r\n40-Lieferschein\r\n", "10\r\n01\r\n");
    // The menu rights are reduced from lines such as "12-Hauptartikel" to the numbers before the
    // hyphen, joined by commas. The captions are dropped.
    const UserCheck check = CheckUser(db(), "maria", "g", options);
    ASSERT_EQ(check.result, UserOk);
    EXPECT_EQ(check.user.rechte, "12,40");
    EXPECT_EQ(check.user.einstellungen, ""); // two lines: no single rights at all
    EXPECT_EQ(check.user.fullName, "Maria Huber aus Bad "); // cut to 20
    EXPECT_FALSE(check.mustChangePassword);

    // The row was added with status 0 and a login date in 2024, so both values checked next must
    // come from markLogin().
    markLogin(db(), "maria");
    EXPECT_EQ(db().selectValue("SELECT US_STATUS FROM USERTABLE WHERE US_BEDNAME = 'maria'").toInt(), 1);
    EXPECT_TRUE(db().selectValue("SELECT US_LOGIN FROM USERTABLE WHERE US_BEDNAME = 'maria'").toDateTime().date()
                == QDate::currentDate());
    markLogout(db(), "maria");
    EXPECT_EQ(db().selectValue("SELECT US_STATUS FROM USERTABLE WHERE US_BEDNAME = 'maria'").toInt(), 0);

    NamedStringLists lists;
    readUserLists(db(), lists);
    // Only maria is listed: a login on a table that already has users does not add a superuser.
    EXPECT_EQ(lists.value("USER"), QStringList{"maria"});

    // A long rights list is read whole: cut at 100 characters, "115" would become "1".
    QString memo;
    QStringList numbers;
    // These are 40 numbers, 24 with two digits and 16 with three. With 39 commas they come to 135
    // characters, well past 100.
    for (int i = 76; i <= 115; ++i) {
        memo += QString::number(i) + "-Eintrag\r\n";
        numbers << QString::number(i);
    }
    addUser("jonas", hashPassword("j"), 0, memo);
    // The user is logged in only to get at the converted rights, so the result code is not looked
    // at.
    EXPECT_EQ(CheckUser(db(), "jonas", "j", options).user.rechte, numbers.join(u','));
}

TEST_P(UsersDbTest, UserTableRules)
{
    // Gives the table its admin row, which the delete rule below needs and which makes the later
    // counts 2 instead of 1.
    ensureDefaultSuperuser(db(), "pelit");
    kh::db::Table users(db(), "USERTABLE");
    installUserTableRules(users);
    users.Open();

    users.Append();
    // The default is there right after Append(), before anything is posted, so a form would
    // already show all rights switched on.
    EXPECT_EQ(users.FieldByName("US_EINSTELLUNGEN").asString(), QString(100, u'1'));
    users.FieldByName("US_BEDNAME").setAsString("lena");
    users.FieldByName("US_PASSWORD").setAsString("lena123");
    users.Post();
    EXPECT_TRUE(isPasswordHash(stored("lena")));
    // Being a hash is not enough: it must also be the hash of the password typed in.
    EXPECT_EQ(checkPassword(stored("lena"), "lena123"), PasswordCheck::Match);

    users.Append(); // no login name: silently not stored
    EXPECT_THROW(users.Post(), kh::db::Abort);
    // The refused row is still being entered. Cancel() discards it, so that the next Append()
    // starts afresh.
    users.Cancel();
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM USERTABLE").toInt(), 2);

    users.Append();
    users.FieldByName("US_BEDNAME").setAsString("lena");
    EXPECT_THROW(users.Post(), kh::db::Abort);
    EXPECT_EQ(prompts.texts().last(), "Bediener schon vorhanden");
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM USERTABLE").toInt(), 2);
    users.Cancel();

    // The assertion matters here: if the row were not found, Delete() would go to whichever row
    // happens to be current.
    ASSERT_TRUE(users.Locate("US_BEDNAME", "admin"));
    EXPECT_THROW(users.Delete(), kh::db::Abort);
    EXPECT_EQ(prompts.texts().last(), "Admin kann nicht gelöscht werden");
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM USERTABLE").toInt(), 2);
}

TEST_P(UsersDbTest, LoginNamesAreUniqueWithoutRegardToCase)
{
    ensureDefaultSuperuser(db(), "pelit");
    kh::db::Table users(db(), "USERTABLE");
    installUserTableRules(users);
    users.Open();
    // Both differ from the stored admin only in case. The login itself compares names exactly, so
    // without this rule two users could exist whose names differ in nothing but capitals.
    for (const char* name : {"ADMIN", "Admin"}) {
        users.Append();
        users.FieldByName("US_BEDNAME").setAsString(name);
        EXPECT_THROW(users.Post(), kh::db::Abort) << name;
        EXPECT_EQ(prompts.texts().last(), "Bediener schon vorhanden");
        users.Cancel();
    }
    users.Append();
    users.FieldByName("US_BEDNAME").setAsString("lena");
    users.Post();
    // The own row in other letters is no duplicate; another user's name is.
    ASSERT_TRUE(users.Locate("US_BEDNAME", "lena"));
    users.Edit();
    // The check has to leave out the row being edited, otherwise lena would collide with herself
    // and could not change the case of her own name.
    users.FieldByName("US_BEDNAME").setAsString("Lena");
    users.Post();
    users.Edit();
    users.FieldByName("US_BEDNAME").setAsString("admin");
    EXPECT_THROW(users.Post(), kh::db::Abort);
    users.Cancel();
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM USERTABLE").toInt(), 2);
    // The refused change to admin was cancelled, so the row keeps the name from the last
    // successful Post().
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM USERTABLE WHERE US_BEDNAME = 'Lena'").toInt(), 1);
}

// TEST_P only defines the test bodies; they run for the parameters supplied by an instantiation
// such as this one.
KH_INSTANTIATE_DB_TEST(UsersDbTest);
