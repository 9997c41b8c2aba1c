// The order window as the program builds it, on both engines: changing a
// stored order's customer, document date or delivery date asks whether the
// order is to be moved, and on yes its lines follow and everything is stored
// together; on no nothing changes.
#include "program/DocumentWiring.h"
#include "program/MasterDataWiring.h"
#include "program/OrderWiring.h"
#include "program/tests/ProgramWindowsFixture.h"
#include "core/ui/DataModuleStart.h"
#include "core/ui/TFRM_MENUE.h"
#include "documentflow/TDMAUFTRAG.h"
#include "documentflow/OrderLineEntry.h"
#include "documentflow/ui/TFrm_AUBeleg.h"
#include "masterdata/ui/TFrm_Adresssuche.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QLineEdit>
#include <QTest>

using namespace kh;

namespace {

// Answers every question with no and keeps the texts.
class DecliningPrompts : public kh::Prompts
{
public:
    // The buttons are a bit mask, tested in order: No wins wherever it is offered, even beside Ok.
    // A plain message with only Ok gets Ok, and anything else gets 0.
    int show(kh::PromptKind, const QString&, const QString& text, int buttons) override
    {
        texts << text;
        if (buttons & kh::PromptNo)
            return kh::PromptNo;
        return buttons & kh::PromptOk ? kh::PromptOk : 0;
    }
    QStringList texts;
};

// Seeds one order and drives the real window by keystrokes. Results are read mainly from the
// tables through lineValues and headerValue, so a value that only reached the window or an
// unposted edit does not count as stored.
class ProgramOrderWindow : public test::ProgramWindowsTest
{
protected:
    ProgramOrderWindow()
        : ProgramWindowsTest({QStringLiteral("TFrm_AUBeleg"), QStringLiteral("TFrm_AUAbrechnung"),
                              QStringLiteral("TFrm_AUProvision")})
    {
    }

    // Logs in, creates the data modules and then seeds the tables. Each test calls this before
    // createOrderWindow, because the window works on DMAUFTRAG and should find order 500 when it
    // is activated. The menu is local and ends with this function, while the modules stay alive in
    // the fixture's member.
    void startOrderModules()
    {
        TFRM_MENUE menu(*session);
        logIn(menu);
        ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
        modules = std::make_unique<QObject>();
        // The three add functions fill one shared table of factories, which has to be complete
        // before dataModuleSlots turns it into the slots that createDataModules works through.
        QHash<QString, std::function<QObject*(QObject*)>> factories;
        addMasterDataModules(factories);
        addDocumentModules(factories);
        addOrders(factories);
        createDataModules(modules.get(), dataModuleSlots(factories));
        ASSERT_NE(DMAUFTRAG, nullptr);
        for (const auto& [nr, name] : {std::pair{10001, "Obsthof"}, {10002, "Gemüse Meier"}})
            db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_ORT) VALUES (?, ?, 'Hamburg')"),
                      {nr, QString::fromUtf8(name)});
        db().exec(QStringLiteral("INSERT INTO LIEFER (LI_NUMMER, LI_NAME1) VALUES (70001, 'Gemüsebau Lenz')"));
        // The order belongs to customer 10001, leaving 10002 as the target of a move. Document
        // date and delivery date differ by a day, so a mix-up of the two columns would show.
        db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, "
                                 "BE_DATUM, BE_LIEFDAT, BE_WAEHRKZ, BE_WAEHRFAKT) "
                                 "VALUES ('V', 'F', 500, 10001, 'Obsthof', ?, ?, 1, 1)"),
                  {QDate(2024, 3, 1), QDate(2024, 3, 2)});
        db().exec(QStringLiteral("INSERT INTO AUFTRAG (AU_NR, AU_LIEFER, AU_LNAME, AU_KUNDE, AU_KNAME, AU_ERLEDIGT) "
                                 "VALUES (500, 70001, 'Gemüsebau Lenz', 10001, 'Obsthof', ?)"),
                  {false});
        // Both lines repeat the header's customer and dates. That gives the tests a state in which
        // header and lines agree, so any line that moves alone or stays behind is visible.
        for (int pos : {1, 2})
            db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, "
                                     "BP_POSART, BP_BEZEICHNUNG, BP_ADRESSNR, BP_DATUM, BP_LIEFDAT) "
                                     "VALUES ('V', 'F', 500, ?, 'T', 'Text', 10001, ?, ?)"),
                      {pos, QDate(2024, 3, 1), QDate(2024, 3, 2)});
    }

    // Types into a header field of the open window and leaves it.
    static void retype(QWidget* e, const QString& text)
    {
        // Ends only this helper when the field was not found; the calling test goes on to its own
        // checks.
        ASSERT_NE(e, nullptr);
        e->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(e))
            line->selectAll();
        // A date field is no QLineEdit and is edited section by section. Starting in the day
        // section lets 05.04.2024 be typed from its first digit.
        if (auto* date = qobject_cast<QDateEdit*>(e))
            date->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClicks(e, text);
        // Leaving the field by Tab is what brings up the question, so the prompts have to be set
        // before retype is called.
        QTest::keyClick(e, Qt::Key_Tab);
        QApplication::processEvents();
    }

    // Returns one single-value list per line, ordered by position, so that two calls can be
    // compared directly. The column name is put into the SQL text because an identifier cannot be
    // bound as a parameter. There is no filter on the order number, as the seeded lines all belong
    // to order 500.
    QList<QVariantList> lineValues(const char* column)
    {
        QList<QVariantList> out;
        kh::db::Rows r = db().select(QStringLiteral("SELECT %1 FROM BELEGPOS ORDER BY BP_POSNR").arg(QLatin1String(column)));
        while (r.next())
            out << QVariantList{r.value(0)};
        return out;
    }
    QVariant headerValue(const char* column)
    {
        return db().selectValue(QStringLiteral("SELECT %1 FROM BELEG WHERE BE_NUMMER = 500").arg(QLatin1String(column)));
    }
};

TEST_P(ProgramOrderWindow, ChangedCustomerAndDatesOfAStoredOrderMoveItsLinesWithTheHeader)
{
    startOrderModules();
    std::unique_ptr<QDialog> window = createOrderWindow(nullptr);
    auto* form = qobject_cast<TFrm_AUBeleg*>(window.get());
    ASSERT_NE(form, nullptr);
    form->show();
    QApplication::setActiveWindow(form);
    form->FormActivate();
    // Makes sure the window stands on the seeded order before anything is typed into it.
    ASSERT_EQ(DMAUFTRAG->Tb_Beleg.FieldByName(QStringLiteral("BE_NUMMER")).asInteger(), 500);

    // One row per header field. The field name serves twice, as the column in BELEG and, with DBE_
    // in front, as the object name of the input: BE_DATUM is typed into DBE_BE_DATUM. The cases
    // run in order in the same window, so the date cases already work on an order moved to
    // customer 10002.
    struct Case
    {
        const char* field;
        QString typed;
        const char* question;
        const char* lineColumn;
        QVariant expected;
    } cases[] = {
        {"BE_ADRESSNR", QStringLiteral("10002"), "Wollen Sie den Beleg wirklich auf die neue Adresse umbuchen ?",
         "BP_ADRESSNR", 10002},
        {"BE_DATUM", QStringLiteral("05.04.2024"), "Wollen Sie den Beleg wirklich auf das neue Datum umbuchen ?",
         "BP_DATUM", QDate(2024, 4, 5)},
        {"BE_LIEFDAT", QStringLiteral("06.04.2024"), "Wollen Sie das Lieferdatum wirklich ändern ?", "BP_LIEFDAT",
         QDate(2024, 4, 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Taken afresh in each round, before typing, as the reference for the declined attempt.
        const QVariant before = headerValue(c.field);
        const QList<QVariantList> linesBefore = lineValues(c.lineColumn);

        // Declined: header and lines stay as stored, the header leaves its edit.
        DecliningPrompts no;
        // The declining prompts live only for this round of the loop, so the fixture's own must be
        // put back before the round ends, or a dangling pointer would remain. They are also needed
        // for the second attempt, which has to be accepted.
        setPrompts(&no);
        retype(form->findChild<QWidget*>(QStringLiteral("DBE_") + QLatin1String(c.field)), c.typed);
        setPrompts(&prompts);
        EXPECT_TRUE(no.texts.contains(QString::fromUtf8(c.question))) << no.texts.join(u'|').toStdString();
        EXPECT_FALSE(DMAUFTRAG->Tb_Beleg.isEditing());
        EXPECT_EQ(headerValue(c.field).toString(), before.toString());
        EXPECT_EQ(lineValues(c.lineColumn), linesBefore);

        // Accepted: the lines follow and the header is stored with them.
        prompts.texts.clear();
        // Typing the same value again has to raise the question again, which also shows that the
        // declined attempt did not leave the new value behind in the field.
        retype(form->findChild<QWidget*>(QStringLiteral("DBE_") + QLatin1String(c.field)), c.typed);
        EXPECT_TRUE(prompts.texts.contains(QString::fromUtf8(c.question))) << prompts.texts.join(u'|').toStdString();
        EXPECT_FALSE(DMAUFTRAG->Tb_Beleg.isEditing());
        // Compared as text, so it does not matter which variant type the engine returns: 10002 as
        // a number and as a string are equal here.
        EXPECT_EQ(headerValue(c.field).toString(), c.expected.toString());
        for (const QVariantList& v : lineValues(c.lineColumn))
            EXPECT_EQ(v.value(0).toString(), c.expected.toString());
    }
    // The customer's data went into header and order row with the move.
    EXPECT_EQ(headerValue("BE_NAME1").toString().trimmed(), QStringLiteral("Gemüse Meier"));
    // The name is held a second time in the order row, which is a different table from the header.
    // Trimming keeps padding of a fixed-width column from failing the comparison.
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT AU_KNAME FROM AUFTRAG WHERE AU_NR = 500")).toString().trimmed(),
              QStringLiteral("Gemüse Meier"));
    form->close();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(ProgramOrderWindow, AFailingStoreOfTheHeaderLeavesTheLinesUnmoved)
{
    startOrderModules();
    std::unique_ptr<QDialog> window = createOrderWindow(nullptr);
    auto* form = qobject_cast<TFrm_AUBeleg*>(window.get());
    ASSERT_NE(form, nullptr);
    form->show();
    QApplication::setActiveWindow(form);
    form->FormActivate();
    // The header cannot be stored: the lines must not have moved either.
    DMAUFTRAG->Tb_Beleg.BeforePost = [](kh::db::DataSet&) { throw std::runtime_error("disk full"); };
    // The hook installed above throws whenever the header is posted. The question is still
    // answered with yes, so the move starts and then fails while storing. The checks below expect
    // lines and header to keep 1 March, which holds only if lines moved earlier are taken back or
    // were never written.
    retype(form->findChild<QWidget*>(QStringLiteral("DBE_BE_DATUM")), QStringLiteral("05.04.2024"));
    for (const QVariantList& v : lineValues("BP_DATUM"))
        EXPECT_EQ(v.value(0).toDate(), QDate(2024, 3, 1));
    EXPECT_EQ(headerValue("BE_DATUM").toDate(), QDate(2024, 3, 1));
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Wollen Sie den Beleg wirklich auf das neue Datum umbuchen ?")));
    // The failure is told, not swallowed.
    EXPECT_TRUE((errors + prompts.texts).join(u'|').contains(QStringLiteral("disk full")))
        << (errors + prompts.texts).join(u'|').toStdString();
    // This error was expected, so it is taken off the list. The pending edit is then cancelled
    // before the window closes, since another attempt to post it would run into the throwing hook
    // again.
    errors.clear();
    DMAUFTRAG->Tb_Beleg.Cancel();
    form->close();
}

TEST_P(ProgramOrderWindow, TheHeaderShowsItsCaptionsAndTotalsAndF4TakesADeliveryAddress)
{
    startOrderModules();
    // Has to run before the window is created, so that the totals are there when it loads the
    // order. The amounts agree with each other, 95 and 5 making the 100, and all four differ so
    // that swapped fields are noticed.
    db().exec(QStringLiteral("UPDATE BELEG SET BE_BRUTTO = 107, BE_NETTO = 100, BE_PFANDWERT = 5, "
                             "BE_NETTOWARENWERT = 95"));
    // The address hangs on customer 10001, who is the customer of order 500, and is the only one
    // there is to choose. Its key is inserted as the text '7' and is expected in the header as the
    // number 7.
    db().exec(QStringLiteral("INSERT INTO LIEFERADRESSEN (LA_KDNR, LA_ID, LA_NAME1, LA_ORT) "
                             "VALUES (10001, '7', 'Lager Nord', 'Kiel')"));
    std::unique_ptr<QDialog> window = createOrderWindow(nullptr);
    auto* form = qobject_cast<TFrm_AUBeleg*>(window.get());
    ASSERT_NE(form, nullptr);
    form->show();
    QApplication::setActiveWindow(form);
    form->FormActivate();
    QStringList captions;
    // Collects the text of every label in the window, so the captions are found whatever the label
    // objects are called.
    for (const QLabel* l : form->findChildren<QLabel*>())
        captions << l->text();
    for (const char* c : {"Kd.-Name 1", "Kd.-Name 2", "LF.-Name 1", "LF.-Name 2", "L.-Anschrift[F4]", "gepl. Ladezeit",
                          "gepl Ankunftszeit", "B:", "M:", "N:", "PW", "NW"})
        EXPECT_TRUE(captions.contains(QString::fromLatin1(c))) << c;
    for (const auto& [feld, wert] : {std::pair{"SUM_BE_BRUTTO", "107"}, {"SUM_BE_NETTO", "100"}, {"SUM_BE_PFANDWERT", "5"},
                                     {"SUM_BE_NETTOWARENWERT", "95"}}) {
        auto* e = form->findChild<QLineEdit*>(QLatin1String(feld));
        ASSERT_NE(e, nullptr) << feld;
        // Only the beginning is compared, so decimals after the amount, as in 107,00, do not
        // matter.
        EXPECT_TRUE(e->text().startsWith(QLatin1String(wert))) << feld << " " << e->text().toStdString();
    }

    // F4 in the delivery address: the customer's addresses to choose from;
    // the chosen one is copied into the header and stored.
    test::whenModalWindowShows([](QWidget& w) {
        // Ok is pressed without selecting a row, so the dialog's initial position decides which
        // address is taken. Any other window is closed, which lets the key press return and leaves
        // the checks below to fail.
        if (auto* d = qobject_cast<TFrm_Lieferadressen*>(&w))
            d->BB_OK->click();
        else
            w.close();
    });
    form->DEd_BE_LIEFADR->setFocus();
    QTest::keyClick(form->DEd_BE_LIEFADR, Qt::Key_F4);
    QApplication::processEvents();
    EXPECT_FALSE(DMAUFTRAG->Tb_Beleg.isEditing());
    EXPECT_EQ(headerValue("BE_L_NAME1").toString().trimmed(), QStringLiteral("Lager Nord"));
    EXPECT_EQ(headerValue("BE_LIEFADR").toInt(), 7);
    form->close();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(ProgramOrderWindow, F4OnTheProducerAndInThePaymentTermsOpensTheSupplierSearch)
{
    startOrderModules();
    // General options 7 (producer column) and 26 (maximised window).
    QString st(40, u'0');
    // The string is indexed from zero, so option 7 is character 6 and option 26 is character 25.
    // The options must be in place before the window is created, because its columns and its size
    // depend on them.
    st[6] = u'1';
    st[25] = u'1';
    dm->Parameter.stOptionen = st;
    // An article line: leaving a text line's kind moves the cursor on to its text.
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_POSART = 'A', BP_HAUPTARTIKEL = 'A1' WHERE BP_POSNR = 1"));
    std::unique_ptr<QDialog> window = createOrderWindow(nullptr);
    auto* form = qobject_cast<TFrm_AUBeleg*>(window.get());
    ASSERT_NE(form, nullptr);
    form->show();
    QApplication::setActiveWindow(form);
    form->FormActivate();
    EXPECT_TRUE(form->windowState().testFlag(Qt::WindowMaximized));

    int searches = 0;
    // Registers the answer for the next modal window and is therefore called before each F4. Only
    // a supplier search raises the counter; a different window is closed uncounted, so the test
    // fails on the number instead of hanging.
    auto chooseSupplier = [&] {
        test::whenModalWindowShows([&](QWidget& w) {
            if (auto* d = qobject_cast<TFrm_Adresssuche*>(&w)) {
                ++searches;
                d->BB_OK->click();
            } else {
                w.close();
            }
        });
    };
    chooseSupplier();
    form->DGr_BELEGPOS->setFocus();
    QApplication::processEvents();
    // F4 acts on the current cell, so the cursor is put on the producer column of the first line,
    // the one changed to an article above.
    form->DGr_BELEGPOS->setCurrentIndex(form->DGr_BELEGPOS->model()->index(0, OrderColumn::Erzeuger));
    QTest::keyClick(form->DGr_BELEGPOS, Qt::Key_F4);
    QApplication::processEvents();
    EXPECT_EQ(searches, 1) << errors.join(u'|').toStdString() << prompts.texts.join(u'|').toStdString()
                           << form->DGr_BELEGPOS->currentIndex().column();
    // 70001 is the only supplier seeded, so confirming the search can yield no other number. The
    // value is read from the dataset while the line is still being edited, and the edit is then
    // dropped so that it does not carry over into the second half.
    EXPECT_EQ(DMAUFTRAG->Tb_BelegPos.FieldByName(QStringLiteral("BP_ERZEUGER")).asInteger(), 70001);
    DMAUFTRAG->Tb_BelegPos.Cancel();

    chooseSupplier();
    // The index counts from zero, so this is the third page. It has to be in front first, because
    // a field on a hidden page cannot take the keyboard focus.
    form->PC_Pos->setCurrentIndex(2);
    auto* tage = form->findChild<QLineEdit*>(QStringLiteral("INF_BE_ZBTAGE"));
    ASSERT_NE(tage, nullptr);
    tage->setFocus();
    QTest::keyClick(tage, Qt::Key_F4);
    QApplication::processEvents();
    // The counter runs on from the first half: one search from the line and one from this field.
    EXPECT_EQ(searches, 2);
    DMAUFTRAG->AuftragVerwerfen();
    form->close();
}

KH_INSTANTIATE_DB_TEST(ProgramOrderWindow);

} // namespace
