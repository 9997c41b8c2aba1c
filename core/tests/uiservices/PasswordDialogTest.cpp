/*
 * Types passwords into the real password dialog over a small user and parameter table and checks
 * which ones are accepted, then tests the comparison with stored values without dialog or
 * database. ask() first registers what to do once the dialog is up and then opens it with
 * GetPasswortDialog, whose return value is the verdict. Messages raised on the way collect in the
 * fixture's prompts, so a refusal can be told from an abort: the first leaves a message, the
 * second none.
 */
#include "core/ui/Tfrm_Passwort.h"

#include "core/app/PasswordHash.h"
#include "core/tests/app/ScriptedPrompts.h"
#include "core/tests/uiservices/ModalSteps.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kh;
using kh::test::ScriptedPrompts;

namespace {

class PasswordDialogTest : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so without this
        // return the inserts would run on a database that may not be ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {"USERTABLE", "PARAMETER"});
        db().exec("INSERT INTO USERTABLE (US_BEDNR, US_BEDNAME, US_PASSWORD) VALUES (0, 'admin', ?)",
                  {hashPassword("Geheim-1")});
        db().exec("INSERT INTO USERTABLE (US_BEDNR, US_BEDNAME, US_PASSWORD) VALUES (1, 'MAIER', ?)",
                  {hashPassword("Maier-7")});
        db().exec("INSERT INTO PARAMETER (PA_SYSPASS) VALUES (?)", {hashPassword("Sys-42")});
    }

    // Types the password into the dialog and presses Enter, as a clerk does.
    bool ask(const QString& user, const QString& password, bool* userLocked = nullptr)
    {
        // Registered before the dialog opens, since GetPasswortDialog returns only after it has
        // closed. The captures are copies, so the bool behind userLocked must outlive the call.
        kh::test::whenShown<Tfrm_Passwort>([=](Tfrm_Passwort& dialog) {
            if (userLocked)
                *userLocked = !dialog.Ed_Benutzer->isEnabled();
            dialog.Ed_Passwort->setFocus();
            QTest::keyClicks(dialog.Ed_Passwort, password);
            QTest::keyClick(dialog.Ed_Passwort, Qt::Key_Return);
        });
        return GetPasswortDialog(db(), QString(), user);
    }

    ScriptedPrompts prompts;
};

} // namespace

TEST_P(PasswordDialogTest, AcceptsTheSuperusersAndTheSystemPasswordOnly)
{
    const struct
    {
        const char* typed;
        bool accepted;
    } cases[] = {
        {"Geheim-1", true},  // the superuser's
        {"Sys-42", true},    // the system password
        {"geheim-1", false}, // other case
        {"SYS-42", false},
        {"Maier-7", false},  // another user's password
        {"falsch", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // The recorder lives for the whole test: without this, the message for "geheim-1" would
        // still be counted at "SYS-42".
        prompts.shown.clear();
        EXPECT_EQ(ask("system", c.typed), c.accepted) << c.typed;
        EXPECT_EQ(prompts.texts(), c.accepted ? QStringList() : QStringList{"Falsches Passwort !"}) << c.typed;
    }
}

TEST_P(PasswordDialogTest, UserFieldIsLockedForSystemAndTheSuperuserAndPlaysNoPart)
{
    bool locked = false;
    EXPECT_TRUE(ask("system", "Sys-42", &locked));
    EXPECT_TRUE(locked);
    EXPECT_TRUE(ask("admin", "Sys-42", &locked));
    EXPECT_TRUE(locked);
    // "Geheim-1" is admin's password, not MAIER's, and still passes: the name only decides whether
    // the field is locked.
    EXPECT_TRUE(ask("MAIER", "Geheim-1", &locked));
    EXPECT_FALSE(locked);

    // The abort button closes without a check.
    kh::test::whenShown<Tfrm_Passwort>([](Tfrm_Passwort& dialog) {
        // The right password is filled in, so the false result below can only come from the
        // button.
        dialog.Ed_Passwort->setText("Geheim-1");
        dialog.BB_CANCEL->click();
    });
    EXPECT_FALSE(GetPasswortDialog(db(), "Beleg löschen", "system"));
    EXPECT_TRUE(prompts.texts().isEmpty());
}

TEST(PasswordCheck, StoredValuesOfOldRowsAndEmptyOnes)
{
    const struct
    {
        QString superuser, system, typed;
        bool accepted;
    } cases[] = {
        {"", "pelit", "pelit", true},       // an old clear value
        {"", "pelit", "Pelit", false},
        {"", "", "", false},                // nothing stored, nothing typed
        {hashPassword("x"), "", "", false}, // an empty stored value accepts nothing
        {"", "", "irgendwas", false},
        // No cut to the old lengths: the whole password counts.
        {hashPassword("Langes-Passwort-12"), "", "Langes-Pas", false},
        {hashPassword("Langes-Passwort-12"), "", "Langes-Passwort-12", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(schutzPasswortGueltig({c.superuser, c.system}, c.typed), c.accepted) << qPrintable(c.typed);
}

KH_INSTANTIATE_DB_TEST(PasswordDialogTest);
