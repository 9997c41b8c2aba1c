// KHAUSSENDIENST as the program builds it: the role from the settings file,
// the representative's export, marking and payment import, and the head
// office's master-data, invoice and payment runs, driven through the
// window's buttons. Only the dialogs that talk to the user are replaced.
#include "exchange/khaussendienst/ui/Tfrm_Aussendienst.h"
#include "exchange/khaussendienst/ui/Tfrm_checkzahlung.h"

#include "exchange/khaussendienst/rules/AussendienstExport.h"

#include "exchange/common/ExchangeFile.h"

#include "documents/BookingProcedures.h"

#include "core/app/TDM_DB.h"
#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/db/DataSet.h"
#include "core/db/Field.h"
#include "core/db/StoredProc.h"
#include "core/db/Table.h"
#include "core/testsupport/RecordingPrompts.h"
#include "core/testsupport/tables/SatelliteTenant.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/ui/TCheckDBGrid.h"
#include "core/ui/UiServices.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::khaussendienst;

namespace {

// Money columns get a Currency value, as in the program, and not a raw double.
QVariant money(double v)
{
    return QVariant::fromValue(Currency::fromDouble(v));
}

// Runs the real window on a tenant of its own. Dialogs are answered by hooks, whose calls are kept
// in mails and asked, and reported errors are collected in errors, so a test can check what the
// user would have seen.
class AussendienstWindow : public test::SatelliteTenantTest
{
protected:
    void SetUp() override
    {
        // The engine's SetUp is called directly, and setUpTenant() then builds the tenant with the
        // tables this window needs.
        DbEngineTest::SetUp();
        // A skip or fatal failure in the base ends only the base function, so nothing may be set
        // up after it without this check.
        if (IsSkipped() || HasFatalFailure())
            return;
        setUpTenant({QStringLiteral("BELEG"), QStringLiteral("BELEGPOS"), QStringLiteral("ZAHLUNGEN"), QStringLiteral("KUNDEN"),
                     QStringLiteral("LIEFER"), QStringLiteral("HAUPTARTIKEL"), QStringLiteral("PFANDART"),
                     QStringLiteral("LIEFERADRESSEN"), QStringLiteral("PREISE"), QStringLiteral("ARTIKEL"),
                     QStringLiteral("ADRARTIKEL"), QStringLiteral("PARTIE"), QStringLiteral("EXCHANGE_IMPORTS"),
                     QStringLiteral("KHBASIS"), QStringLiteral("WAEHRUNG")},
                    QStringLiteral("12-Kunden"));
        kh::registerBookingProcedures(kh::db::ProcedureRegistry::global());
        test::insertRow(db(), QStringLiteral("PARAMETER"), {{QStringLiteral("PA_VK"), QStringLiteral("11111")}});
        test::insertRow(db(), QStringLiteral("KUNDEN"), {{QStringLiteral("KD_NUMMER"), 1001}, {QStringLiteral("KD_NAME1"), QStringLiteral("Obsthof")}});
        // Employee 3 as the selection list knows him: KH_IND1 holds the number and KH_A1 the name
        // shown. invoice() uses the same number, so choosing this name finds its invoices.
        test::insertRow(db(), QStringLiteral("KHBASIS"), {{QStringLiteral("KH_ART"), QStringLiteral("MA")}, {QStringLiteral("KH_IND1"), QStringLiteral("3")},
                                                          {QStringLiteral("KH_A1"), QStringLiteral("Vertreter Maier")}});
        hooks.login = [](QString&, QString&) { return false; };
        hooks.hinweis = [](const QString&) {};
        // The answer 8 is given only for exactly this caption and column prompt; otherwise the
        // value is empty. A search on the wrong column therefore does not reach invoice 8, and the
        // F3 check fails.
        hooks.eingabe = [](const QString& caption, const QString& prompt, QString& value) {
            value = caption == u"Suchen Beleg" && prompt == u"Belegnummer BE_NUMMER" ? QStringLiteral("8") : QString();
            return true;
        };
        // Joins the six arguments with bars, so empty ones stay visible as neighbouring bars in
        // the comparison.
        hooks.mail = [this](const QString& a, const QString& b, const QString& c, const QString& d, const QString& e,
                            const QString& f) { mails << QStringList{a, b, c, d, e, f}.join(u'|'); };
        // Agrees to every payment and records the invoice number. The rule behind the real dialog
        // has a test of its own at the end.
        hooks.zahlungskontrolle = [this](kh::db::DataSet& beleg, kh::db::DataSet&) {
            asked << beleg.FieldByName(QStringLiteral("BE_NUMMER")).asInteger();
            return true;
        };
        // The handler is shared beyond this fixture, while the new one captures this. It has to be
        // saved here and put back in TearDown(), or a later error would call into a destroyed
        // object.
        savedError = uiServices().reportError;
        uiServices().reportError = [this](const QString& message, const QString&) { errors << message; };
    }
    void TearDown() override
    {
        // Still empty when SetUp() returned early; assigning it then would wipe a handler that was
        // never replaced.
        if (savedError)
            uiServices().reportError = savedError;
        SatelliteTenantTest::TearDown();
    }
    // Opening for writing truncates the file, so a new role replaces the earlier one. Tests call
    // this before they create the window.
    void role(const QString& line)
    {
        QFile ini(QDir(prog).filePath(QStringLiteral("KISTENHOF.INI")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[SYSTEM]\r\n" + line + "\r\n").toLatin1());
    }
    void invoice(const char* art, qint64 nr, const QVariantMap& more = {})
    {
        QVariantMap v{{QStringLiteral("BE_KENNZEICHEN"), QStringLiteral("V")}, {QStringLiteral("BE_BELEGART"), QString::fromLatin1(art)},
                      {QStringLiteral("BE_NUMMER"), nr}, {QStringLiteral("BE_ADRESSNR"), 1001},
                      {QStringLiteral("BE_NAME1"), QStringLiteral("Obsthof")}, {QStringLiteral("BE_DATUM"), QDate(2026, 3, 2)},
                      {QStringLiteral("BE_MITARBEITER"), 3}, {QStringLiteral("BE_BRUTTO"), money(100)},
                      {QStringLiteral("BE_ZAHLBETRAG"), money(0)}, {QStringLiteral("BE_SKBETRAG"), money(0)},
                      {QStringLiteral("BE_OP"), money(100)}, {QStringLiteral("BE_ZAHLUNG"), false},
                      {QStringLiteral("BE_ERLEDIGT"), false}, {QStringLiteral("BE_STORNO"), false}, {QStringLiteral("BE_GDI"), false},
                      {QStringLiteral("BE_WAEHRKZ"), 1}, {QStringLiteral("BE_WAEHRFAKT"), 1.0}};
        // insert() replaces an existing key, so entries in more win over the defaults: BE_OP given
        // as 70 takes the place of 100.
        for (auto it = more.begin(); it != more.end(); ++it)
            v.insert(it.key(), it.value());
        test::insertRow(db(), QStringLiteral("BELEG"), v);
    }
    // The row is unsent and of type R, and the invoice's sums stay as they are; a test that wants
    // them to agree passes them to invoice().
    void payment(qint64 beleg, double betrag, const QString& text)
    {
        test::insertRow(db(), QStringLiteral("ZAHLUNGEN"),
                        {{QStringLiteral("ZA_ART"), QStringLiteral("K")}, {QStringLiteral("ZA_TYP"), QStringLiteral("R")},
                         {QStringLiteral("ZA_ADRESSNR"), 1001}, {QStringLiteral("ZA_BELEG"), beleg},
                         {QStringLiteral("ZA_DATUM"), QDate(2026, 3, 9)}, {QStringLiteral("ZA_ZAHLBETRAG"), money(betrag)},
                         {QStringLiteral("ZA_SKBETRAG"), money(0)}, {QStringLiteral("ZA_TEXT"), text},
                         {QStringLiteral("ZA_EXPORT"), false}});
    }
    // Creates, shows and activates the window, then makes the two exchange folders it displays.
    // Uses EXPECT because the ASSERT macros can't return from a function with a result.
    std::unique_ptr<Tfrm_Aussendienst> open()
    {
        auto w = createAussendienstWindow(*dm, {QStringLiteral("4"), QStringLiteral("ANNA")}, hooks);
        EXPECT_TRUE(w->created());
        w->show();
        EXPECT_TRUE(w->Aktivieren());
        QDir().mkpath(QDir::fromNativeSeparators(w->DE_EXPORT->text()));
        QDir().mkpath(QDir::fromNativeSeparators(w->DE_IMPORT->text()));
        return w;
    }
    // Gives -1 when the query has no row, so a missing invoice is not mistaken for an amount of 0.
    double number(const QString& sql, const QVariantList& params = {})
    {
        kh::db::Rows r = db().select(sql, params);
        return r.next() ? Currency::fromVariant(r.value(0)).toDouble() : -1;
    }
    // The edit fields show paths with the platform's separators; QDir works with forward slashes.
    static QString dirOf(QLineEdit* e) { return QDir::fromNativeSeparators(e->text()); }

    AussendienstHooks hooks;
    QStringList errors, mails;
    QList<qint64> asked;
    std::function<void(const QString&, const QString&)> savedError;
};

// The settings line decides which of the two pages is enabled and current.
TEST_P(AussendienstWindow, OnlyTheRolesPageIsUsable)
{
    struct Case
    {
        const char* line;
        bool field;
    };
    // Only AD=1 gives the representative's role. A missing AD entry, 0 and 2 all give the head
    // office, so a test for "not 0" would fail on the third case.
    for (const Case& c : {Case{"SA=1", false}, Case{"AD=0", false}, Case{"AD=2", false}, Case{"AD=1", true}}) {
        role(QString::fromLatin1(c.line));
        test::RecordingPrompts prompts;
        auto w = createAussendienstWindow(*dm, {QStringLiteral("4"), QStringLiteral("ANNA")}, hooks);
        ASSERT_TRUE(w->created());
        w->show();
        EXPECT_EQ(w->aussendienst(), c.field) << c.line;
        EXPECT_EQ(w->TS_2->isEnabled(), c.field) << c.line;
        EXPECT_EQ(w->TS_1->isEnabled(), !c.field) << c.line;
        EXPECT_EQ(w->PC1->currentWidget(), c.field ? w->TS_2 : w->TS_1) << c.line;
        // With the tabs hidden the user cannot change to the other role's page.
        EXPECT_FALSE(w->PC1->tabBar()->isVisible());
    }
}

// Follows one representative through a whole round: export, search, mail, marking, and the
// payments that come back. The steps build on each other, so their order matters.
TEST_P(AussendienstWindow, TheRepresentativeSendsMarksOnlyTheDoneFlagAndReadsHisPaymentsOnce)
{
    role(QStringLiteral("AD=1"));
    // Invoice 7 starts with both other flags set and 8 with neither. Marking that changed them in
    // either direction would show. Document 9 is of type L and must not be marked at all.
    invoice("R", 7, {{QStringLiteral("BE_STORNO"), true}, {QStringLiteral("BE_GDI"), true}});
    invoice("R", 8);
    invoice("L", 9);
    payment(7, 30, QStringLiteral("bar"));
    test::RecordingPrompts prompts;
    auto w = open();
    // The grid opens on the last invoice.
    EXPECT_EQ(w->belege()->FieldByName(QStringLiteral("BE_NUMMER")).asInteger(), 8);
    const QString exportDir = dirOf(w->DE_EXPORT), importDir = dirOf(w->DE_IMPORT);
    QTest::mouseClick(w->SB_EXPOpen, Qt::LeftButton);
    // On failure the prompts and the collected errors are printed, since a refused export shows up
    // in one of them.
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Prüfen Sie den Belegexport und kennzeichnen Sie die Belege als erledigt !")))
        << prompts.texts.join(u'|').toStdString() << errors.join(u'|').toStdString();
    // The files of both kinds of data lie in one folder, sorted with capitals before small
    // letters.
    EXPECT_EQ(QDir(exportDir).entryList(QDir::Files, QDir::Name),
              (QStringList{"Beleg.adt", "BelegPos.adt", "HAUPTARTIKEL.adt", "Kunden.adt", "LIEFERADRESSEN.adt", "PREISE.adt",
                           "Pfandart.adt", "ZAHLUNGEN.adt"}));
    EXPECT_TRUE(w->RE_Protokoll_EXP->toPlainText().contains(QStringLiteral("\nExport Preise\n")));
    EXPECT_TRUE(w->RE_Protokoll_EXP->toPlainText().endsWith(QStringLiteral(" -Export beendet")));

    // F3 searches the current column; "Mailen" hands the export files on.
    w->CDBG_Beleg->setFocus();
    // Row 0 is invoice 7 and column 3 its number. The search takes its column from the current
    // cell, so this choice leads to the prompt the hook answers with 8.
    w->CDBG_Beleg->setCurrentIndex(w->CDBG_Beleg->model()->index(0, 3));
    EXPECT_EQ(w->belege()->FieldByName(QStringLiteral("BE_NUMMER")).asInteger(), 7);
    QTest::keyClick(w->CDBG_Beleg, Qt::Key_F3);
    EXPECT_EQ(w->belege()->FieldByName(QStringLiteral("BE_NUMMER")).asInteger(), 8);
    QTest::mouseClick(w->SpeedButton3, Qt::LeftButton);
    // The three empty arguments in the middle give four bars in a row before the file pattern.
    EXPECT_EQ(mails, QStringList{QStringLiteral("Mail an :|") + dm->ExportVerzeichnis + QStringLiteral("||||*.adt")});

    // Marking touches nothing but the done flag, and only the invoices.
    QTest::mouseClick(w->sb_ok, Qt::LeftButton);
    // Invoices 7 and 8 are counted; document 9 is not an invoice.
    EXPECT_TRUE(w->RE_Protokoll_EXP->toPlainText().contains(QStringLiteral("Anzahl gekennzeichnet : 2")));
    kh::db::Rows r = db().select(QStringLiteral("SELECT BE_NUMMER, BE_ERLEDIGT, BE_STORNO, BE_GDI FROM BELEG ORDER BY BE_NUMMER"));
    QStringList states;
    // The digits are done, cancelled and the BE_GDI flag. 7:111 and 8:100 differ from the start in
    // the first digit alone, and 9:000 not at all.
    while (r.next())
        states << QStringLiteral("%1:%2%3%4").arg(r.value(0).toInt()).arg(r.value(1).toBool()).arg(r.value(2).toBool()).arg(r.value(3).toBool());
    EXPECT_EQ(states, (QStringList{"7:111", "8:100", "9:000"}));

    // The head office sent a second payment for 7.
    payment(7, 20, QStringLiteral("Überweisung"));
    payment(8, 5, QStringLiteral("falsch"));
    // Writes the payments of 20 and 5 into the import folder, as if they came from the head
    // office. The 30 stays out because the export above marked it as sent.
    zahlungsExport(db(), importDir, 3);
    // Returns the database to the representative's state, in which "bar" is the one payment known;
    // the others now exist in the file alone.
    db().exec(QStringLiteral("DELETE FROM ZAHLUNGEN WHERE ZA_TEXT <> 'bar'"));
    w->pgcAussendienst->setCurrentWidget(w->TS_AussendienstImportZahlungen);
    // The payment sent by mistake is taken out of the file first.
    QTest::mouseClick(w->SB_ImpZahlungen, Qt::LeftButton);
    // Two rows confirm that the sent payment is not in the file. ASSERT, because the cells used
    // next must exist.
    ASSERT_EQ(w->DBG_ImpZahlungen->rowCount(), 2);
    w->DBG_ImpZahlungen->setCurrentCell(1, 0);
    EXPECT_EQ(w->DBG_ImpZahlungen->item(1, 1)->text(), QStringLiteral("8"));
    // Deleting acts on the current row and also changes the file: the reader below finds one
    // record left.
    QTest::mouseClick(w->DBN_ZahlungLoeschen, Qt::LeftButton);
    EXPECT_EQ(w->DBG_ImpZahlungen->rowCount(), 1);
    EXPECT_EQ(kh::exchange::ExchangeReader(QDir(importDir).filePath(QStringLiteral("ZAHLUNGEN.adt"))).count(), 1);
    QTest::mouseClick(w->btnAussendienstImportZahlungen, Qt::LeftButton);
    // Invoice 7 already has the payment "bar", so the import asks before it books a second one.
    EXPECT_EQ(asked, QList<qint64>{7});
    // The paid sum is 20 and not 50, since payment() did not add the 30 to the invoice. Open is
    // 100 - 20 = 80.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT BE_ZAHLBETRAG FROM BELEG WHERE BE_NUMMER = 7")), 20);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT BE_OP FROM BELEG WHERE BE_NUMMER = 7")), 80);
    // The payment removed from the file is not booked.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT BE_ZAHLBETRAG FROM BELEG WHERE BE_NUMMER = 8")), 0);
    EXPECT_TRUE(w->RE_Protokoll_EXP->toPlainText().contains(QStringLiteral("1001 - 7 - Überweisung hinzugefügt.")));
    // The same file again: no question, nothing booked.
    asked.clear();
    QTest::mouseClick(w->btnAussendienstImportZahlungen, Qt::LeftButton);
    EXPECT_TRUE(asked.isEmpty());
    // A second booking would have made this 40.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT BE_ZAHLBETRAG FROM BELEG WHERE BE_NUMMER = 7")), 20);
    EXPECT_TRUE(prompts.texts.last().startsWith(QStringLiteral("Diese Importdatei wurde bereits am"))) << prompts.texts.last().toStdString();
}

// Plays the head office's side: master data first, then invoices, then payments back to the
// employee. No role is written, as the window takes the head office's without AD=1.
TEST_P(AussendienstWindow, TheHeadOfficeReadsMasterDataAndInvoicesAndSendsPaymentsBack)
{
    // What the representative sent: customers 1001 (renamed) and 1002, invoice 7 with a payment.
    test::insertRow(db(), QStringLiteral("KUNDEN"), {{QStringLiteral("KD_NUMMER"), 1002}, {QStringLiteral("KD_NAME1"), QStringLiteral("Neu")}});
    db().exec(QStringLiteral("UPDATE KUNDEN SET KD_NAME1 = 'Obsthof Vertreter' WHERE KD_NUMMER = 1001"));
    // Paid 30 and open 70 agree with the single payment, so a second booking during the import
    // would be visible in the sums.
    invoice("R", 7, {{QStringLiteral("BE_ZAHLBETRAG"), money(30)}, {QStringLiteral("BE_OP"), money(70)}});
    payment(7, 30, QStringLiteral("beim Kunden"));
    test::RecordingPrompts prompts;
    auto w = open();
    const QString importDir = dirOf(w->DE_IMPORT), exportDir = dirOf(w->DE_EXPORT);
    // Default options write master data and invoices alike. The target is the import folder, where
    // the window looks for the representative's files.
    FeldExportOptionen o;
    feldExport(db(), importDir, o);
    db().exec(QStringLiteral("DELETE FROM ZAHLUNGEN"));
    db().exec(QStringLiteral("DELETE FROM BELEG"));
    db().exec(QStringLiteral("DELETE FROM KUNDEN WHERE KD_NUMMER = 1002"));
    // After these statements 1001 has its old name, 1002 is unknown, and there are no invoices or
    // payments.
    db().exec(QStringLiteral("UPDATE KUNDEN SET KD_NAME1 = 'Obsthof'"));

    QTest::mouseClick(w->btnImpStammdaten, Qt::LeftButton);
    const QString log = w->RE_PROTOKOLL_IMP->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("  Starte Import Kunden\n"))) << log.toStdString();
    // Customer 1002 is the new record and 1001 the existing one, which takes over the name from
    // the file.
    EXPECT_TRUE(log.contains(QStringLiteral(" -Import beendet\nNeue Datensätze: 1\nVorhandene Datensätze: 1\n"))) << log.toStdString();
    EXPECT_EQ(prompts.texts.last(), QStringLiteral("Der Import der Stammdaten wurde beendet.\r\nBitte überprüfen sie das Protokoll!"));
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT COUNT(*) FROM KUNDEN WHERE KD_NAME1 = 'Obsthof Vertreter'")), 1);

    w->pgcZentrale->setCurrentWidget(w->TS_ZentraleImportBelege);
    QTest::mouseClick(w->SB_IMPopen, Qt::LeftButton);
    QTest::mouseClick(w->SB_IMPTest, Qt::LeftButton);
    // The reading button must be enabled by the test run. Clicking it while disabled would do
    // nothing, and every later check would fail without showing why.
    ASSERT_TRUE(w->SB_IMPLesen->isEnabled()) << w->RE_PROTOKOLL_IMP->toPlainText().toStdString();
    QTest::mouseClick(w->SB_IMPLesen, Qt::LeftButton);
    EXPECT_TRUE(w->RE_PROTOKOLL_IMP->toPlainText().contains(QStringLiteral("\n7-Obsthof\n")));
    EXPECT_TRUE(w->RE_PROTOKOLL_IMP->toPlainText().endsWith(QStringLiteral("Löschen Inporttabelle beendet")));
    // The sum came with the invoice; booking the payment once more would give 60.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT BE_ZAHLBETRAG FROM BELEG WHERE BE_NUMMER = 7")), 30);
    // The arrived payment counts as sent, which keeps it out of the export to employee 3 below.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ZAHLUNGEN WHERE ZA_EXPORT = ?"), {true}), 1);
    // The import removes its files when it is done.
    EXPECT_FALSE(QFile::exists(QDir(importDir).filePath(QStringLiteral("ZAHLUNGEN.adt"))));

    // The head office's own payment on 7 goes back to employee 3; the representative's does not.
    payment(7, 70, QStringLiteral("Bank"));
    // No employee is chosen yet, so the click ends in the request to choose one.
    QTest::mouseClick(w->btnExportZahlungen, Qt::LeftButton);
    EXPECT_EQ(prompts.texts.last(), QStringLiteral("Bitte erst einen Mitarbeiter auswählen"));
    w->DBLC_ZahlungExportMitarbeiter->setCurrentIndex(w->DBLC_ZahlungExportMitarbeiter->findText(QStringLiteral("Vertreter Maier")));
    QTest::mouseClick(w->btnExportZahlungen, Qt::LeftButton);
    // One payment is found, the 70 from the bank. The 30 belongs to the same invoice but already
    // has the sent mark.
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Wollen sie den Export von Zahlungsdaten für den Mitarbeiter \"Vertreter Maier\" "
                                                      "starten?\r\n\r\nEs wurden insg. 1 neue Zahlung(en) gefunden.")));
    EXPECT_TRUE(prompts.texts.last().startsWith(QStringLiteral("Export abgeschlossen!"))) << prompts.texts.last().toStdString();
    EXPECT_TRUE(QFile::exists(QDir(exportDir).filePath(QStringLiteral("ZAHLUNGEN.adt"))));
    // Nothing is left to send, and the file of the first export stays where it is. The steps below
    // need it.
    QTest::mouseClick(w->btnExportZahlungen, Qt::LeftButton);
    EXPECT_EQ(prompts.texts.last(), QStringLiteral("Es wurden keine neuen Zahlungen für den Mitarbeiter \"Vertreter Maier\" gefunden!"));
    EXPECT_TRUE(w->RE_PROTOKOLL_IMP->toPlainText().endsWith(QStringLiteral(" Ende Zahlungsexport")));

    // Declining to overwrite the file still there keeps it and marks nothing.
    struct KeepTheOldFile : test::RecordingPrompts
    {
        // Lets the base record each prompt and choose the answer, then replaces that answer with
        // No for the overwrite question alone. All other prompts run as before.
        int show(PromptKind kind, const QString& title, const QString& text, int buttons) override
        {
            const int a = RecordingPrompts::show(kind, title, text, buttons);
            return text.startsWith(QStringLiteral("Es ist noch eine Exportdatei vorhanden.")) ? int(PromptNo) : a;
        }
    } keep;
    // Without a new unsent payment the export would stop at the message that none were found and
    // never reach the overwrite question.
    payment(7, 5, QStringLiteral("Nachzahlung"));
    QTest::mouseClick(w->btnExportZahlungen, Qt::LeftButton);
    EXPECT_TRUE(keep.texts.contains(QStringLiteral("Es ist noch eine Exportdatei vorhanden. Wenn Sie fortfahren wird diese "
                                                   "überschrieben.\r\n\r\nWollen sie fortfahren?")));
    // The first record is still the bank payment, so the old file was not replaced.
    EXPECT_EQ(kh::exchange::ExchangeReader(QDir(exportDir).filePath(QStringLiteral("ZAHLUNGEN.adt"))).rows()[0]
                  .value(QStringLiteral("ZA_TEXT")).toString().trimmed(),
              QStringLiteral("Bank"));
    // Still unmarked, the payment can go with the next export.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ZAHLUNGEN WHERE ZA_TEXT = 'Nachzahlung' AND ZA_EXPORT = ?"), {true}), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
}

// The dialog is built but not run: its hint and the state of its booking button are ready after
// construction.
TEST_P(AussendienstWindow, ThePaymentCheckOffersOkOnlyForAnOpenUnsettledInvoice)
{
    struct Case
    {
        bool bezahlt;
        double op;
        const char* hinweis;
        bool ok;
    };
    // The first case is settled yet has 50 open, so the flag alone must refuse it. The second is
    // unsettled with 0 open, so the amount alone must. The third passes both checks.
    for (const Case& c : {Case{true, 50, "Beleg bereits ausgeglichen", false}, Case{false, 0, "OP-Betrag <= 0", false},
                          Case{false, 50, "***", true}}) {
        // Each round leaves exactly one invoice, so the opened table stands on the one under test.
        db().exec(QStringLiteral("DELETE FROM BELEG"));
        invoice("R", 7, {{QStringLiteral("BE_ZAHLUNG"), c.bezahlt}, {QStringLiteral("BE_OP"), money(c.op)}});
        kh::db::Table beleg(db(), QStringLiteral("BELEG"));
        beleg.Open();
        kh::db::Table zahlung(db(), QStringLiteral("ZAHLUNGEN"));
        zahlung.Open();
        // The payment is appended but not posted, so the dialog works on a record that is still
        // being entered. Cancel() below discards it, and no round leaves a row for the next.
        zahlung.Append();
        zahlung.FieldByName(QStringLiteral("ZA_ZAHLBETRAG")).setAsCurrency(Currency::fromDouble(20));
        Tfrm_checkzahlung dlg(beleg, zahlung);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Zahlungskontrolle"));
        EXPECT_EQ(dlg.St_Hinweis->text(), QString::fromUtf8(c.hinweis));
        EXPECT_EQ(dlg.BB_buchen->isEnabled(), c.ok) << c.hinweis;
        zahlung.Cancel();
    }
}

KH_INSTANTIATE_DB_TEST(AussendienstWindow);

} // namespace
