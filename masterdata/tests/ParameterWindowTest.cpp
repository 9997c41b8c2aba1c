// The parameter window offscreen: option interlocks, saving with the action
// log, the deposit-digit check, the number ranges and the producer structure.
#include "masterdata/MailPassword.h"
#include "masterdata/ParameterOptions.h"
#include "masterdata/TDMBASIS.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/tests/MasterDataFixture.h"
#include "masterdata/ui/TFrm_Para.h"

#include "core/base/Currency.h"
#include "core/base/GlobalUserFiles.h"
#include "core/db/Connection.h"
#include "core/db/StoredProc.h"
#include "core/tests/app/ScriptedPrompts.h"
#include "core/ui/UiServices.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFocusEvent>
#include <QLabel>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>

using namespace kh;
using kh::test::ScriptedPrompts;

namespace {

// Stands in for the procedure script's SET_PROTOKOLL while a test runs: one
// row per call. Whatever was registered before comes back afterwards.
class ProtocolProcedure
{
public:
    ProtocolProcedure()
    {
        auto& registry = kh::db::ProcedureRegistry::global();
        // The registry is shared by the whole process. The function is copied here because add()
        // below puts another one under the same name.
        if (const kh::db::ProcedureFn* fn = registry.find(kName)) {
            m_saved = *fn;
            m_inputs = registry.inputNames(kName);
        }
        registry.add(
            kName,
            [](kh::db::ProcedureContext& ctx) {
                // The values are listed in the order of the four question marks; the input names
                // passed to add() are the ones a caller uses to set them.
                ctx.connection().exec(
                    QStringLiteral("INSERT INTO PROTOKOLL (PR_USER, PR_AKTION, PR_BELEG, PR_TEXT) VALUES (?, ?, ?, ?)"),
                    {ctx.inString(QStringLiteral("IUSER")), ctx.inString(QStringLiteral("IAKTION")),
                     ctx.inInteger(QStringLiteral("IBELEG")), ctx.inString(QStringLiteral("ITEXT"))});
            },
            {QStringLiteral("IUSER"), QStringLiteral("IAKTION"), QStringLiteral("IBELEG"), QStringLiteral("ITEXT")});
    }
    ~ProtocolProcedure()
    {
        auto& registry = kh::db::ProcedureRegistry::global();
        registry.remove(kName);
        // Puts the former procedure back only if there was one; otherwise the name stays
        // unregistered.
        if (m_saved)
            registry.add(kName, m_saved, m_inputs);
    }

private:
    const QString kName = QStringLiteral("SET_PROTOKOLL");
    kh::db::ProcedureFn m_saved;
    QStringList m_inputs;
};

// Opens the parameter window on freshly created tables with six known number ranges. Tests change
// widgets, call the save methods with scripted answers and then compare the stored rows, the
// values in env->werte and the action log.
class ParameterWindow : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Registered before the window exists, because saving writes its log entry through this
        // procedure.
        protocol = std::make_unique<ProtocolProcedure>();
        kh::test::createTables(db(), {QStringLiteral("PARAMETER"), QStringLiteral("KHBASIS"), QStringLiteral("NUMMERNNEU"),
                                      QStringLiteral("PROTOKOLL"), QStringLiteral("KUNDEN")});
        // Each row gives type, kind, first, highest and last used number. E/N is not shown on the
        // number page, and the two P rows share one line there.
        const char* ranges[][5] = {{"E", "B", "500000", "549999", "500010"}, {"E", "N", "1", "2", "2"},
                                   {"V", "R", "300000", "399999", "300000"}, {"K", " ", "10000", "49999", "10005"},
                                   {"P", "A", "800000", "999999", "0"}, {"P", "B", "800000", "999999", "0"}};
        for (const auto& r : ranges)
            db().exec(QStringLiteral("INSERT INTO NUMMERNNEU (TYP, ART, VON, BIS, LFD) VALUES (?, ?, ?, ?, ?)"),
                      {QString::fromLatin1(r[0]), QString::fromLatin1(r[1]), QString::fromLatin1(r[2]).toInt(),
                       QString::fromLatin1(r[3]).toInt(), QString::fromLatin1(r[4]).toInt()});
        env = std::make_unique<kh::test::TestUmgebung>(db());
        // This user name is the one expected in the log entries.
        env->benutzer = QStringLiteral("admin");
        stamm = std::make_unique<TDMSTAMM>(*env);
        basis = std::make_unique<TDMBASIS>(db());
        // Each test gets its own key file in the temporary directory, with which the mail password
        // is stored and read.
        basis->SchluesselDatei = QDir(tempDir()).filePath(QStringLiteral("KISTENHOF.KEY"));
        // Has to exist before Oeffnen(), which already shows the notice about changing parameters.
        prompts = std::make_unique<ScriptedPrompts>();
        form = std::make_unique<TFrm_Para>(*stamm, *basis);
        form->Oeffnen();
    }
    void TearDown() override
    {
        // Taken down in reverse order: the window uses both data modules, so it goes first.
        form.reset();
        prompts.reset();
        basis.reset();
        stamm.reset();
        // Gives SET_PROTOKOLL back to whatever was registered before, ahead of the next test.
        protocol.reset();
        DbEngineTest::TearDown();
    }
    QCheckBox* vk(int n) { return form->optionBox(OptionFamily::VK, n); }
    // Reads the column from the database and not from the window, so a test sees what was really
    // saved.
    QString stored(const char* column)
    {
        return db().selectValue(QStringLiteral("SELECT %1 FROM PARAMETER").arg(QString::fromLatin1(column))).toString();
    }
    qint64 count(const QString& sql) { return db().selectValue(sql).toLongLong(); }
    // Column 0 is the first number of a range, column 1 the highest and column 2 the last one
    // used.
    QLineEdit* nummer(int line, int column) { return form->ED_Nummern[line][column]; }

    std::unique_ptr<ProtocolProcedure> protocol;
    std::unique_ptr<kh::test::TestUmgebung> env;
    std::unique_ptr<TDMSTAMM> stamm;
    std::unique_ptr<TDMBASIS> basis;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<TFrm_Para> form;
};

TEST_P(ParameterWindow, OpensWithTheStoredOptionsAndTheNotice)
{
    EXPECT_TRUE(prompts->texts().contains(QStringLiteral(
        "Wenn Sie Parameter ändern, sollten Sie\r\nsicher sein welche Auswirkungen dies\r\nauf den Programmlauf hat !")));
    EXPECT_TRUE(vk(46)->isChecked());
    EXPECT_FALSE(vk(47)->isChecked());
    EXPECT_TRUE(form->optionBox(OptionFamily::ST, 14)->isChecked());
    EXPECT_EQ(form->optionBox(OptionFamily::ST, 37)->text(), QStringLiteral("Kunden/Lieferbearbeitung sperren, (versteckt)"));
    // A hidden option still has its box and text; it is only kept off the page.
    EXPECT_TRUE(form->optionBox(OptionFamily::ST, 37)->isHidden());
    EXPECT_EQ(vk(70)->objectName(), QStringLiteral("CB_VK_70"));
    EXPECT_EQ(form->ED_Firmenname->toPlainText(), QStringLiteral("<< Musterfirma >>"));
    EXPECT_EQ(form->CB_Sprache->currentText(), QStringLiteral("Deutsch"));
    EXPECT_EQ(form->ED_FensterX->text(), QStringLiteral("800"));
    // The expected dates are worked out from today, so the test holds in any year: the business
    // year is the current one, settled up to the last day of the year before.
    const int jahr = QDate::currentDate().year();
    EXPECT_EQ(form->LB_Geschaeftsjahr->text(), QString::number(jahr));
    EXPECT_EQ(form->LB_GJahrVon->text(), QStringLiteral("01.01.%1").arg(jahr));
    EXPECT_EQ(form->LB_GJahrBis->text(), QStringLiteral("31.12.%1").arg(jahr));
    EXPECT_EQ(form->LB_Abgerechnet->text(), QStringLiteral("31.12.%1").arg(jahr - 1));
}

TEST_P(ParameterWindow, OptionInterlocks)
{
    // Of 46, 47 and 48 the one clicked last wins: 47 clears 46, then 48 clears 47, and 46 at the
    // end clears the others.
    vk(47)->click();
    EXPECT_TRUE(vk(47)->isChecked());
    EXPECT_FALSE(vk(46)->isChecked());
    vk(48)->click();
    EXPECT_FALSE(vk(47)->isChecked());
    vk(46)->click();
    EXPECT_TRUE(vk(46)->isChecked());
    EXPECT_FALSE(vk(47)->isChecked());
    EXPECT_FALSE(vk(48)->isChecked());
    // 49 applies the rule of 46.
    vk(48)->setChecked(true);
    // Box 48 was ticked in code, for which Qt sends no clicked signal; the click on 49 then clears
    // it.
    vk(49)->click();
    EXPECT_FALSE(vk(48)->isChecked());

    vk(13)->click();
    EXPECT_TRUE(vk(13)->isChecked());
    EXPECT_FALSE(vk(29)->isChecked());
    // 13 and 29 work as opposites: ticking 13 cleared 29, and taking 13 away sets 29.
    vk(13)->click();
    EXPECT_TRUE(vk(29)->isChecked());
}

TEST_P(ParameterWindow, SavingWritesOptionsAndTheActionLogDecliningChangesNothing)
{
    // Kept to compare with three things: the values in memory, the stored column and the part
    // behind the form's options.
    const QString before = env->werte.vkOptionen;
    vk(48)->click();
    form->Felder.value(QStringLiteral("PA_FIRMENSTRASSE"))->setText(QStringLiteral("Großmarkt 7"));
    form->ED_PfLaenge->setText(QStringLiteral("6,9"));

    prompts->answers = {PromptNo};
    form->SpeichernClick();
    // Declining leaves memory, table and log alone, but the window keeps its entries, so the
    // second attempt below saves them without typing them again.
    EXPECT_EQ(env->werte.vkOptionen, before);
    EXPECT_EQ(stored("PA_VK"), before);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PROTOKOLL")), 0);

    prompts->answers = {PromptYes};
    form->SpeichernClick();
    const QString vkNow = stored("PA_VK");
    ASSERT_EQ(vkNow.size(), 100);
    // mid() counts from 0, so these are the characters of options 46 to 48: the click on 48 set
    // the last and cleared 46.
    EXPECT_EQ(vkNow.mid(45, 3), QStringLiteral("001"));
    EXPECT_EQ(vkNow.mid(70), before.mid(70)); // characters behind the form's options stay
    EXPECT_EQ(env->werte.vkOptionen, vkNow);
    EXPECT_EQ(stored("PA_FIRMENSTRASSE").trimmed(), QStringLiteral("Großmarkt 7"));
    // The typed 6,9 is cut to 6 and not rounded to 7.
    EXPECT_EQ(stored("PA_SP_PF_LA").toInt(), 6);
    auto log = db().select(QStringLiteral("SELECT PR_USER, PR_AKTION, PR_BELEG, PR_TEXT FROM PROTOKOLL"));
    ASSERT_TRUE(log.next());
    EXPECT_EQ(log.value(0).toString().trimmed(), QStringLiteral("admin"));
    EXPECT_EQ(log.value(1).toString().trimmed(), QStringLiteral("PARAM"));
    EXPECT_EQ(log.value(2).toInt(), 0);
    EXPECT_EQ(log.value(3).toString().trimmed(), QStringLiteral("Parameter geändert"));
    // One save writes one log entry, however many parameters changed; the declined attempt left
    // none.
    EXPECT_FALSE(log.next());

    // A typed system password is stored as a hash; an empty field keeps the stored one.
    const QString hashBefore = stored("PA_SYSPASS");
    form->ED_SysPass->setText(QStringLiteral("neu123"));
    prompts->answers = {PromptYes};
    form->SpeichernClick();
    // hashBefore was read after a save with the password field empty, so the difference comes from
    // the typed password alone.
    EXPECT_NE(stored("PA_SYSPASS"), hashBefore);
    EXPECT_FALSE(stored("PA_SYSPASS").contains(QStringLiteral("neu123")));
}

TEST_P(ParameterWindow, AmountsOfThousandsSurviveAWorkstationWithGroupSeparators)
{
    // A default-constructed QLocale holds the default in force, so it can be put back after the
    // test.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Closed and reopened around the update, because an open table would still hold the old
    // amounts.
    stamm->Tb_Parameter.Close();
    db().exec(QStringLiteral("UPDATE PARAMETER SET PA_AUFSCHLAG1 = 1500, PA_FAKTOR2 = 1234.5"));
    stamm->Tb_Parameter.Open();
    // Fills the window under the English locale. Written there as 1,500 and read back the German
    // way, the amount would shrink to 1.5.
    form->ParameterLesen();
    prompts->answers = {PromptYes};
    form->SpeichernClick();
    // The default locale counts for the whole process, so it is restored before the checks and the
    // next tests.
    QLocale::setDefault(saved);
    // Goes through Currency, so the comparison does not depend on the type in which an engine
    // returns the amount.
    const auto amount = [this](const char* column) {
        return Currency::fromVariant(
                   db().selectValue(QStringLiteral("SELECT %1 FROM PARAMETER").arg(QString::fromLatin1(column))))
            .toDouble();
    };
    EXPECT_EQ(amount("PA_AUFSCHLAG1"), 1500.0);
    EXPECT_EQ(amount("PA_FAKTOR2"), 1234.5);
}

TEST_P(ParameterWindow, MailPasswordThisWorkstationCannotReadIsKeptUntilANewOneIsTyped)
{
    // Encrypted with a different key file than basis->SchluesselDatei, as if another workstation
    // had stored it.
    const QString fremd = protectMailPassword(QStringLiteral("geheim"), QDir(tempDir()).filePath(QStringLiteral("FREMD.KEY")));
    basis->Qy_B_Mail.Close();
    db().exec(QStringLiteral("UPDATE KHBASIS SET KH_A6 = ?, KH_A4 = 'smtp.example.org' WHERE KH_IND2 = 'MAIL'"), {fremd});
    basis->Qy_B_Mail.Open();
    form->ParameterLesen();
    QLineEdit* passwort = form->MailFelder.value(QStringLiteral("KH_A6"));
    // A password that cannot be read shows as an empty field, while the rest of the mail row is
    // filled as usual.
    EXPECT_EQ(passwort->text(), QString());
    EXPECT_EQ(form->MailFelder.value(QStringLiteral("KH_A4"))->text(), QStringLiteral("smtp.example.org"));
    const auto storedPassword = [this] {
        return db().selectValue(QStringLiteral("SELECT KH_A6 FROM KHBASIS WHERE KH_IND2 = 'MAIL'")).toString().trimmed();
    };

    prompts->answers = {PromptYes};
    form->SpeichernClick();
    // Saving with the field left empty does not overwrite the stored text, so the workstation that
    // holds its key can go on reading it.
    EXPECT_EQ(storedPassword(), fremd);

    passwort->setText(QStringLiteral("neu"));
    prompts->answers = {PromptYes};
    form->SpeichernClick();
    EXPECT_NE(storedPassword(), fremd);
    // The new password is encrypted with this workstation's own key file and can be read back with
    // it.
    EXPECT_EQ(revealMailPassword(storedPassword(), basis->SchluesselDatei), QStringLiteral("neu"));
}

TEST_P(ParameterWindow, AFailedOpeningIsReportedWithItsTagOnce)
{
    // Closed first, so that no open query holds the table while it is dropped and the next opening
    // really has to read it.
    for (kh::db::DataSet* ds : std::initializer_list<kh::db::DataSet*>{
             &basis->Qy_B_EG, &basis->Qy_EZSTRUKTUR, &basis->Qy_B_Mail, &basis->Qy_B_Sprache, &stamm->Qy_Design})
        ds->Close();
    db().exec(QStringLiteral("DROP TABLE KHBASIS"));
    QStringList reported;
    // The handler is shared by the whole program. It is put back right after the call, as the
    // replacement refers to the local list.
    const auto savedHandler = uiServices().reportError;
    uiServices().reportError = [&reported](const QString& message, const QString&) { reported << message; };
    // A second window is used, since the one of the fixture has already been opened.
    TFrm_Para zweites(*stamm, *basis);
    zweites.FormActivate();
    uiServices().reportError = savedHandler;
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].startsWith(QStringLiteral("PAR-(3) "))) << reported[0].toStdString();
    // An error that passes through more than one handler on its way out must not collect the tag
    // twice.
    EXPECT_FALSE(reported[0].startsWith(QStringLiteral("PAR-(3) PAR-(3)"))) << reported[0].toStdString();
}

TEST_P(ParameterWindow, EntryFieldsTurnYellowWhileFocused)
{
    const QColor gelb(255, 255, 0);
    // Covers a multi-line field, a field bound to a column, a deposit-digit field and a mail
    // field.
    for (QWidget* feld : std::initializer_list<QWidget*>{form->ED_Firmenname, form->Felder.value(QStringLiteral("PA_KTO")),
                                                         form->ED_PfLaenge, form->MailFelder.value(QStringLiteral("KH_A4"))}) {
        QFocusEvent rein(QEvent::FocusIn);
        // The event is sent straight to the widget, so the test needs no active window.
        QApplication::sendEvent(feld, &rein);
        EXPECT_EQ(feld->palette().color(QPalette::Base), gelb) << feld->metaObject()->className();
        QFocusEvent raus(QEvent::FocusOut);
        QApplication::sendEvent(feld, &raus);
        EXPECT_NE(feld->palette().color(QPalette::Base), gelb) << feld->metaObject()->className();
    }
    // A field of another window is left alone.
    QLineEdit fremd;
    QFocusEvent rein(QEvent::FocusIn);
    QApplication::sendEvent(&fremd, &rein);
    EXPECT_NE(fremd.palette().color(QPalette::Base), gelb);
}

TEST_P(ParameterWindow, LeavingTheDepositDigitsChecksThemOnce)
{
    form->ED_PfLaenge->setText(QStringLiteral("6"));
    form->ED_PfVon->setText(QStringLiteral("7"));
    form->ED_PfBis->setText(QStringLiteral("7"));
    // The notice from opening the window is still in the list and would spoil the exact comparison
    // below.
    prompts->shown.clear();
    QFocusEvent raus(QEvent::FocusOut);
    // Leaving the last of the three digit fields starts the check; with a length of 6, digit 7
    // does not exist.
    QApplication::sendEvent(form->ED_PfBis, &raus);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("ungültige Eingabe")});
}

TEST_P(ParameterWindow, DepositDigitCheck)
{
    form->show();
    // Qt reports a focus widget only for an active window, and the failing cases below ask for it.
    QApplication::setActiveWindow(form.get());
    // Each case holds length, first and last digit, the expected result and the field that should
    // get the focus, given as a pointer to member. Digits 5 to 7 run past length 6, 7 to 7 starts
    // behind it, and 5 to 4 ends before it begins.
    const struct { const char* l; const char* v; const char* b; bool ok; QLineEdit* TFrm_Para::*focus; } cases[] = {
        {"6", "5", "6", true, nullptr},
        {"6", "5", "7", false, &TFrm_Para::ED_PfVon},
        {"6", "7", "7", false, &TFrm_Para::ED_PfLaenge},
        {"6", "5", "4", false, &TFrm_Para::ED_PfVon},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.l) + " " + c.v + " " + c.b);
        prompts->shown.clear();
        form->ED_PfLaenge->setText(QString::fromLatin1(c.l));
        form->ED_PfVon->setText(QString::fromLatin1(c.v));
        form->ED_PfBis->setText(QString::fromLatin1(c.b));
        // Starts each case on the last field, so a focus found elsewhere afterwards was moved by
        // the check.
        form->ED_PfBis->setFocus();
        EXPECT_EQ(form->PfandStellenPruefen(), c.ok);
        if (c.ok) {
            EXPECT_TRUE(prompts->texts().isEmpty());
        } else {
            EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("ungültige Eingabe")});
            // Applies the pointer to member to this window, which yields the field named in the
            // case.
            EXPECT_EQ(QApplication::focusWidget(), (*form).*(c.focus));
        }
    }
}

TEST_P(ParameterWindow, NumberRangesRoundTripAndChecks)
{
    // Lines: 0 E/B ... 12 Kunden, 13 Partienummer.
    EXPECT_EQ(nummer(0, 2)->text(), QStringLiteral("500010"));
    EXPECT_EQ(nummer(12, 0)->text(), QStringLiteral("10000"));
    // The point is not followed by three digits, so it is read as a decimal point; the fraction is
    // cut and 500020 is stored, not 500021.
    nummer(0, 2)->setText(QStringLiteral("500020.6"));
    nummer(13, 1)->setText(QStringLiteral("900000"));

    // Declining the warning leaves table and log alone.
    prompts->answers = {PromptNo};
    form->NummernSpeichernClick();
    EXPECT_EQ(count(QStringLiteral("SELECT LFD FROM NUMMERNNEU WHERE TYP = 'E' AND ART = 'B'")), 500010);

    prompts->answers = {PromptYes};
    form->NummernSpeichernClick();
    EXPECT_EQ(count(QStringLiteral("SELECT LFD FROM NUMMERNNEU WHERE TYP = 'E' AND ART = 'B'")), 500020);
    // The single Partienummer line writes its values to both P rows, A and B.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM NUMMERNNEU WHERE TYP = 'P' AND BIS = 900000")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT BIS FROM NUMMERNNEU WHERE TYP = 'E' AND ART = 'N'")), 2); // not on the page
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT PR_TEXT FROM PROTOKOLL")).toString().trimmed(),
              QStringLiteral("Nummernkreis geändert"));

    // A last number outside its range is refused before anything is stored.
    nummer(0, 2)->setText(QStringLiteral("600000"));
    // This change is valid in itself. That V/R stays at 300000 shows that the ranges are checked
    // before the first row is written.
    nummer(2, 2)->setText(QStringLiteral("300001"));
    prompts->shown.clear();
    prompts->answers = {PromptYes};
    form->NummernSpeichernClick();
    EXPECT_TRUE(prompts->texts().last().startsWith(QStringLiteral("Nummernkreis ungültig")));
    EXPECT_EQ(count(QStringLiteral("SELECT LFD FROM NUMMERNNEU WHERE TYP = 'V' AND ART = 'R'")), 300000);
    // Still the one entry from the accepted save; the refused one was not logged.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PROTOKOLL")), 1);

    // Setting customers back below a number in use warns first.
    form->NummernLesen();
    // Customer 10007 is in use, so setting the last number back to 10003 would let numbers up to
    // it come round again.
    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER) VALUES (10007)"));
    nummer(12, 2)->setText(QStringLiteral("10003"));
    prompts->shown.clear();
    // Two questions follow each other here: the general warning, answered Yes, and the one about
    // customers, answered No.
    prompts->answers = {PromptYes, PromptNo};
    form->NummernSpeichernClick();
    EXPECT_TRUE(prompts->texts().last().contains(QStringLiteral("Kunden")));
    // No to the second question also stops the save, and the range keeps its 10005.
    EXPECT_EQ(count(QStringLiteral("SELECT LFD FROM NUMMERNNEU WHERE TYP = 'K'")), 10005);
    prompts->answers = {PromptYes, PromptYes};
    form->NummernSpeichernClick();
    EXPECT_EQ(count(QStringLiteral("SELECT LFD FROM NUMMERNNEU WHERE TYP = 'K'")), 10003);
}

TEST_P(ParameterWindow, NumberPageTellsWhenTheSalesEntryIsOpen)
{
    const QString users = QDir(tempDir()).filePath(QStringLiteral("USER"));
    QDir().mkpath(users + QStringLiteral("/meier"));
    QDir().mkpath(users + QStringLiteral("/huber"));
    // Points the window at the temporary user folders, so markers of real users play no part.
    form->BenutzerVerzeichnis = users;
    const QString notice = QStringLiteral("Belegbearbeitung noch in Benutzung !");
    // Leaves a marker for the purchase entry in one user's folder; the sales entry uses WA in
    // place of WE.
    SetDummy(users + QStringLiteral("/huber"), QStringLiteral("WE"), QStringLiteral("huber"));
    form->SeiteZeigen(QStringLiteral("Nummernkreise"));
    EXPECT_FALSE(prompts->texts().contains(notice)); // the purchase entry does not count
    SetDummy(users + QStringLiteral("/meier"), QStringLiteral("WA"), QStringLiteral("meier"));
    // Showing the page again repeats the search, so a marker set in the meantime is found without
    // reopening the window.
    form->SeiteZeigen(QStringLiteral("Nummernkreise"));
    EXPECT_TRUE(prompts->texts().contains(notice));
}

TEST_P(ParameterWindow, ProducerStructurePageShowsItsCaptions)
{
    QStringList shown;
    for (const QLabel* l : form->findChildren<QLabel*>())
        shown << l->text();
    // Check boxes are buttons too, so their captions are collected along with those of the push
    // buttons.
    for (const QAbstractButton* b : form->findChildren<QAbstractButton*>())
        shown << b->text();
    // Captions are compared exactly, including the blank behind "Warenwert ".
    for (const char* caption : {"Nettowert/Warenwert aus Belegerstellung", "Warenwert ", "Positionsbezeichnung",
                                "zzgl/abzgl/ohne", "Faktor", "Wert", "EO - Umsatz", "Erzeugererlös",
                                "Netto-Auszahlung", "Mehrwertsteuer", "Brutto-Erzeugererlös", "Endauszahlungsbetrag"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(caption))) << caption;
}

TEST_P(ParameterWindow, ProducerStructureIsWrittenAndReadBack)
{
    // Blocks and lines count from 0 here, so index 3 is the fourth block, which is stored in
    // KH_M4.
    auto& block4 = form->EzControls[3];
    EXPECT_EQ(block4[2].name->text(), QStringLiteral("Betriebsfond vom EO-Umsatz"));
    EXPECT_FALSE(block4[2].sign->isEnabled());
    form->EzControls[0][0].name->setText(QStringLiteral("Fracht"));
    form->EzControls[0][0].sign->setCurrentText(QStringLiteral("-1"));
    form->EzControls[0][0].factorUsed->setChecked(true);
    form->EzControls[0][0].factor->setText(QStringLiteral("2,5"));
    form->EZSTRUKTURSchreiben();
    const QStringList lines = db().selectValue(QStringLiteral("SELECT KH_M1 FROM KHBASIS WHERE KH_ART = 'ES'"))
                                  .toString().split(QStringLiteral("\r\n"));
    // Every line of the block is written, even an unused one, because reading checks the number of
    // lines.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Fracht;-1;T;2")));
    // The parts are name, sign, factor used, factor, value used and value. An empty name is
    // written as one blank.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral(" ;0;F;0;F;0")));

    // A second window reads it back; a block of the wrong size keeps the design values.
    db().exec(QStringLiteral("UPDATE KHBASIS SET KH_M4 = 'A;1;T;1;T;1' WHERE KH_ART = 'ES'"));
    // The update went past the open query, so it is read again before the second window looks at
    // it.
    basis->Qy_EZSTRUKTUR.Close();
    basis->Qy_EZSTRUKTUR.Open();
    TFrm_Para zweites(*stamm, *basis);
    zweites.EZSTRUKTURLesen();
    EXPECT_EQ(zweites.EzControls[0][0].name->text(), QStringLiteral("Fracht"));
    EXPECT_EQ(zweites.EzControls[0][0].sign->currentText(), QStringLiteral("-1"));
    EXPECT_TRUE(zweites.EzControls[0][0].factorUsed->isChecked());
    // KH_M4 holds one line where five are needed, so the block is refused as a whole and its name
    // A does not appear.
    EXPECT_EQ(zweites.EzControls[3][0].name->text(), QString());
    EXPECT_EQ(zweites.EzControls[3][2].name->text(), QStringLiteral("Betriebsfond vom EO-Umsatz"));

    // Factor and value are read as numbers; a word that is none leaves its field as it was.
    basis->Qy_EZSTRUKTUR.Edit();
    // The text is only set in the open edit and never posted; Cancel() below drops it once the
    // window has read it.
    basis->Qy_EZSTRUKTUR.FieldByName(QStringLiteral("KH_M2"))
        .setValue(QStringLiteral("Kisten;1;T;abc;T;0,125\r\nB;0;F;0;F;0\r\nC;0;F;0;F;0\r\nD;0;F;0;F;0\r\nE;0;F;0;F;0"));
    TFrm_Para drittes(*stamm, *basis);
    drittes.EZSTRUKTURLesen();
    basis->Qy_EZSTRUKTUR.Cancel();
    EXPECT_EQ(drittes.EzControls[1][0].name->text(), QStringLiteral("Kisten"));
    EXPECT_EQ(drittes.EzControls[1][0].factor->text(), QStringLiteral("0"));
    // The unreadable factor costs only its own field: the flag and the value behind it in the same
    // line are still taken.
    EXPECT_TRUE(drittes.EzControls[1][0].valueUsed->isChecked());
    // Shown the German way whatever the workstation's language, so saving reads it back unchanged.
    EXPECT_EQ(drittes.EzControls[1][0].value->text(), QStringLiteral("0,125"));
}

TEST_P(ParameterWindow, TypedNumbersAreReadTheGermanWayAndAWordSavesNothing)
{
    const auto amount = [this](const char* sql) { return Currency::fromVariant(db().selectValue(QString::fromLatin1(sql))).toDouble(); };
    // A point followed by three digits separates thousands, so this is one hundred thousand;
    // decimals need a comma, as in 2,75 below.
    form->ED_Aufschlag[0]->setText(QStringLiteral("100.000"));
    form->ED_Faktor[1]->setText(QStringLiteral("1.500"));
    form->ED_Faktor[2]->setText(QStringLiteral("2,75"));
    form->ED_FensterX->setText(QStringLiteral("1.024"));
    form->EzControls[0][0].factor->setText(QStringLiteral("1.000,5"));
    prompts->answers = {PromptYes};
    form->SpeichernClick();
    EXPECT_EQ(amount("SELECT PA_AUFSCHLAG1 FROM PARAMETER"), 100000.0);
    EXPECT_EQ(amount("SELECT PA_FAKTOR2 FROM PARAMETER"), 1500.0);
    EXPECT_EQ(amount("SELECT PA_FAKTOR3 FROM PARAMETER"), 2.75);
    EXPECT_EQ(count(QStringLiteral("SELECT KH_I1 FROM KHBASIS WHERE KH_ART = 'FI' AND KH_IND1 = '2'")), 1024);
    // The field held 1.000,5, so the stored text has to go on with 1000 after a semicolon, not
    // with 1.
    EXPECT_TRUE(db().selectValue(QStringLiteral("SELECT KH_M1 FROM KHBASIS WHERE KH_ART = 'ES'")).toString().contains(u";1000"));
    // Taken as the baseline, since the successful save above has already written its entry.
    const qint64 logged = count(QStringLiteral("SELECT COUNT(*) FROM PROTOKOLL"));

    const QString optionsBefore = env->werte.vkOptionen;
    // One field for each kind of number in the window, so every turn puts the word in a different
    // place.
    QLineEdit* const fields[] = {form->ED_Aufschlag[3], form->ED_Faktor[0], form->ED_PfVon, form->ED_FensterY, form->ED_MwSt,
                                 form->EzControls[3][1].value, form->MailFelder.value(QStringLiteral("KH_I2"))};
    for (QLineEdit* field : fields) {
        SCOPED_TRACE(field->objectName().toStdString());
        const QString before = field->text();
        // A valid change goes along with the wrong one, so the checks below would notice a save
        // that stored only part of the window.
        form->ED_Aufschlag[0]->setText(QStringLiteral("5"));
        vk(48)->click();
        field->setText(QStringLiteral("zehn"));
        prompts->shown.clear();
        prompts->answers = {PromptYes};
        form->SpeichernClick();
        EXPECT_EQ(prompts->texts().last(), QStringLiteral("ungültige Eingabe"));
        EXPECT_EQ(amount("SELECT PA_AUFSCHLAG1 FROM PARAMETER"), 100000.0);
        // The values in memory must not run ahead of the table when the save is refused.
        EXPECT_EQ(env->werte.vkOptionen, optionsBefore);
        EXPECT_EQ(stored("PA_VK"), optionsBefore);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PROTOKOLL")), logged);
        field->setText(before);
        // Ticks 46 again, which clears 48. Otherwise the click on 48 in the next turn would switch
        // it off instead of on.
        vk(46)->click();
    }
}

TEST_P(ParameterWindow, NumberRangesReadTheGermanWayAndAcceptAnOpenUpperEnd)
{
    // 12 Kunden, 13 Partienummer.
    nummer(13, 0)->setText(QStringLiteral("800.000"));
    nummer(13, 1)->setText(QStringLiteral("1.500.000"));
    nummer(12, 1)->setText(QStringLiteral("0"));   // customers: no upper end
    nummer(12, 2)->setText(QStringLiteral("10.006"));
    prompts->answers = {PromptYes};
    form->NummernSpeichernClick();
    // Both P rows take the new bounds, with 1.500.000 read as one and a half million.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM NUMMERNNEU WHERE TYP = 'P' AND VON = 800000 AND BIS = 1500000")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT BIS FROM NUMMERNNEU WHERE TYP = 'K'")), 0);
    // The last number is accepted although it is greater than the stored upper end, because 0
    // means that there is none.
    EXPECT_EQ(count(QStringLiteral("SELECT LFD FROM NUMMERNNEU WHERE TYP = 'K'")), 10006);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PROTOKOLL")), 1);

    // An open range still warns when its last number lies below one in use.
    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER) VALUES (60000)"));
    // A negative upper end also counts as open, so the range check passes and the warning about
    // customer 60000 comes up.
    nummer(12, 1)->setText(QStringLiteral("-1"));
    prompts->shown.clear();
    prompts->answers = {PromptYes, PromptNo};
    form->NummernSpeichernClick();
    EXPECT_TRUE(prompts->texts().last().contains(QStringLiteral("Kunden"))) << prompts->texts().last().toStdString();
    // Declined, so the -1 was not written and the 0 from the save above remains.
    EXPECT_EQ(count(QStringLiteral("SELECT BIS FROM NUMMERNNEU WHERE TYP = 'K'")), 0);

    // A word, or a number too large for the column, is no number: nothing is saved.
    for (const char* typed : {"zehn", "1.2.3", "99.999.999.999"}) {
        SCOPED_TRACE(typed);
        // Reads the stored ranges back into the page, so nothing typed in the previous turn or
        // above is still pending.
        form->NummernLesen();
        // A valid change in an earlier line than the wrong one; the stored 500010 below shows that
        // it was not saved on its own.
        nummer(0, 2)->setText(QStringLiteral("500.011"));
        // The three texts fail differently: a word, groups that are not three digits long, and a
        // well-formed number that is larger than a 32-bit integer can hold.
        nummer(5, 0)->setText(QString::fromUtf8(typed));
        prompts->shown.clear();
        prompts->answers = {PromptYes};
        form->NummernSpeichernClick();
        EXPECT_EQ(prompts->texts().last(), QStringLiteral("ungültige Eingabe"));
        EXPECT_EQ(count(QStringLiteral("SELECT LFD FROM NUMMERNNEU WHERE TYP = 'E' AND ART = 'B'")), 500010);
        // Still the single entry from the first save of this test.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PROTOKOLL")), 1);
    }
}

KH_INSTANTIATE_DB_TEST(ParameterWindow);

} // namespace
