// The order module: lines numbered and paired by reference, the deposit line,
// header changes pushed into the lines, the checks of header and order row,
// the delete guard, and that orders book nothing.
#include "documentflow/tests/OrdersFixture.h"

#include "core/db/Connection.h"

#include <gtest/gtest.h>

using namespace kh;

namespace {

// Expected values are read back with SQL instead of from the module's own data sets, so a check
// sees what was stored and not what is only being edited.
class OrderModule : public test::OrdersDbTest
{
protected:
    // The column list is pasted into the SQL text, so it must be a literal from the test. There is
    // no filter on the document: the rows of every stored order come back in one sequence, which
    // is why callers keep a single order.
    QList<QList<QVariant>> lines(const QString& columns)
    {
        QList<QList<QVariant>> out;
        kh::db::Rows r = db().select(QStringLiteral("SELECT %1 FROM BELEGPOS ORDER BY BP_POSNR").arg(columns));
        while (r.next()) {
            QList<QVariant> row;
            for (int i = 0; i < r.columnCount(); ++i)
                row << r.value(i);
            out << row;
        }
        return out;
    }
};

TEST_P(OrderModule, LinesAreNumberedAboveTheHighestAndCarryTheirNumberAsReference)
{
    auto m = makeModule();
    newOrder(*m);
    // The line is worth 10 * 2.5 = 25. Its deposit type 3 costs 1.5, so the deposit line that
    // follows is worth 10 * 1.5 = 15.
    addLine(*m, QStringLiteral("A"), 10, 2.5, 3);              // 1, deposit line 2 follows (option 9, type 3)
    addLine(*m, QStringLiteral("T"), 0, 0);                    // 3
    addLine(*m, QStringLiteral("A"), 4, 1.25, 4);              // 4, type 4 is no deposit type that charges
    // A line inserted in the middle of the grid still takes highest + 1.
    m->Tb_BelegPos.First();
    // Neither line type nor price nor deposit type is set here. The checks below still expect type
    // A, so the type has to be filled in by the module, while the net stays 0 and no deposit line
    // follows.
    m->Tb_BelegPos.Insert();
    m->Tb_BelegPos.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).setValue(QStringLiteral("A1"));
    m->Tb_BelegPos.FieldByName(QStringLiteral("BP_KART_ANZAHL")).setValue(2.0);
    m->Tb_BelegPos.FieldByName(QStringLiteral("BP_MENGE")).setValue(2.0);
    m->PostLine();

    const auto rows = lines(QStringLiteral("BP_POSNR, BP_POSART, BP_KST, BP_KART_ANZAHL, BP_EINZELPREIS, BP_NETTO"));
    // This has to be an ASSERT: the loop below indexes five rows and would run past the list if
    // one were missing.
    ASSERT_EQ(rows.size(), 5);
    const int posnr[] = {1, 2, 3, 4, 5};
    const char* posart[] = {"A", "P", "T", "A", "A"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rows[i][0].toInt(), posnr[i]);
        EXPECT_EQ(rows[i][1].toString(), QLatin1String(posart[i]));
        // Text lines are left out because the test makes no statement about their reference.
        if (QLatin1String(posart[i]) != QLatin1String("T")) {
            EXPECT_EQ(rows[i][2].toInt(), posnr[i]) << "reference of line " << posnr[i];
        }
    }
    EXPECT_EQ(rows[1][3].toDouble(), 10);                      // deposit colli of its article line
    EXPECT_EQ(test::OrdersDbTest::number(QStringLiteral("SELECT BP_NETTO FROM BELEGPOS WHERE BP_POSNR = 2")), 15.0);
    // The header total has to include the deposit line: 25 + 15 + 5 + 0 = 45.
    EXPECT_EQ(number(QStringLiteral("SELECT BE_NETTO FROM BELEG")), 25 + 15 + 5 + 0);   // line 5 has no price
    // Orders book nothing.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ARTIKEL")), 0);
    // The fixture puts no rows into ARTIKEL or ADRARTIKEL, so a row found here could only come
    // from posting the lines.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ADRARTIKEL")), 0);
    // SUM yields NULL when no deposit type holds a quantity, and COALESCE turns that into 0.
    EXPECT_EQ(number(QStringLiteral("SELECT COALESCE(SUM(PF_VKMENGE), 0) FROM PFANDART")), 0);
}

TEST_P(OrderModule, NoDepositLineForACustomerWithoutDepositsOrWithoutTheAutomaticSwitch)
{
    // KD_PFAND works as an opt-out. With false and option 9 on, the article line gets its deposit
    // line (2 rows); with true, or with the option off, the article line stays alone (1 row).
    struct Case { bool kdPfand; bool option9; int expectedLines; } cases[] = {
        {false, true, 2}, {true, true, 1}, {false, false, 1}};
    for (const Case& c : cases) {
        // Only the lines are cleared. The headers of earlier cases stay, so each case has its own
        // order number and the count below filters by it.
        db().exec(QStringLiteral("DELETE FROM BELEGPOS"));
        db().exec(QStringLiteral("UPDATE KUNDEN SET KD_PFAND = ?"), {c.kdPfand});
        vkOptionen = c.option9 ? options({9}) : options({});
        // A new module per case opens its tables after the customer row and the options were
        // changed, so nothing read for the previous case can decide this one.
        auto m = makeModule();
        newOrder(*m);
        addLine(*m, QStringLiteral("A"), 3, 1, 3);
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_BELEGNUMMER = ?"),
                         {m->Tb_Beleg.FieldByName(QStringLiteral("BE_NUMMER")).asInteger()}),
                  c.expectedLines);
    }
}

TEST_P(OrderModule, AnOrderRowWithoutSupplierIsRefusedAndKeepsTheEntries)
{
    auto m = makeModule();
    m->NeuerAuftrag();
    // The customer is given so that the header is complete and the missing supplier is the only
    // reason to refuse.
    m->Tb_Beleg.FieldByName(QStringLiteral("BE_ADRESSNR")).setValue(10001);
    m->Tb_Auftrag.FieldByName(QStringLiteral("AU_BEZ")).setValue(QStringLiteral("Frühkartoffeln"));
    EXPECT_ANY_THROW(m->AuftragSpeichern());
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Lieferantennummer fehlt im Auftrag !")));
    // The refusal must leave the order row in edit with its text, so that the user can add the
    // supplier and save again without typing everything anew.
    EXPECT_TRUE(m->Tb_Auftrag.isEditing());
    EXPECT_EQ(m->Tb_Auftrag.FieldByName(QStringLiteral("AU_BEZ")).asString(), QStringLiteral("Frühkartoffeln"));
    // Both tables must be empty: a header stored before the order row was refused would remain as
    // a document without an order.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG")), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM AUFTRAG")), 0);
    // Supplier given: header and order row are stored.
    m->Tb_Auftrag.FieldByName(QStringLiteral("AU_LIEFER")).setValue(70001);
    // The same module saves the same entries, with no second NeuerAuftrag in between.
    m->AuftragSpeichern();
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM AUFTRAG WHERE AU_BEZ = ?"), {QStringLiteral("Frühkartoffeln")}), 1);
    // The user name comes from benutzer in the fixture's context, not from a field the test sets.
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT AU_USER FROM AUFTRAG")).toString(), QStringLiteral("MEIER"));
}

TEST_P(OrderModule, AHeaderWithoutCustomerIsNotCorrect)
{
    auto m = makeModule();
    m->NeuerAuftrag();
    // The mirror image of the test before: the supplier is there and the customer is missing, so
    // the refusal has to come from the header.
    m->Tb_Auftrag.FieldByName(QStringLiteral("AU_LIEFER")).setValue(70001);
    EXPECT_ANY_THROW(m->AuftragSpeichern());
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Beleg nicht korrekt !")));
}

TEST_P(OrderModule, StandardSupplierFillsTheOrderRowWithOption56)
{
    vkOptionen = options({56});
    auto m = makeModule();
    // The standard supplier has to be set before NeuerAuftrag, because the fields are checked
    // right after that call with nothing else in between.
    m->StandardLieferant = 70001;
    m->NeuerAuftrag();
    EXPECT_EQ(m->Tb_Auftrag.FieldByName(QStringLiteral("AU_LIEFER")).asInteger(), 70001);
    EXPECT_EQ(m->Tb_Auftrag.FieldByName(QStringLiteral("AU_LNAME")).asString(), QStringLiteral("Gemüsebau Lenz"));
    // Name and rate must match supplier 70001 as the fixture inserted it, with LI_PROVISION 3.
    EXPECT_EQ(m->Tb_Auftrag.FieldByName(QStringLiteral("AU_PROVISION")).asFloat(), 3.0);
    m->AuftragVerwerfen();
}

TEST_P(OrderModule, ADoneOrderIsNotDeletedAnOpenOneGoesWhole)
{
    auto m = makeModule();
    const qint64 nr = newOrder(*m);
    addLine(*m, QStringLiteral("A"), 10, 2.5, 3);
    addLine(*m, QStringLiteral("T"), 0, 0);
    // The flag is written by SQL past the module, so the data sets are refreshed before the guard
    // is tried.
    db().exec(QStringLiteral("UPDATE AUFTRAG SET AU_ERLEDIGT = ?"), {true});
    m->Tb_Beleg.Refresh();
    EXPECT_ANY_THROW(m->DeleteAuftrag());
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Auftrag bereits erledigt - Löschen nicht möglich!")));
    // Three lines came from two calls: the article line, its deposit line and the text line.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS")), 3);

    db().exec(QStringLiteral("UPDATE AUFTRAG SET AU_ERLEDIGT = ?"), {false});
    m->Tb_Beleg.Refresh();
    // After the refresh the header is looked up by number, since DeleteAuftrag takes no argument
    // and works on the current order.
    m->Tb_Beleg.Locate(QStringLiteral("BE_NUMMER"), nr);
    m->DeleteAuftrag();
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS")), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM AUFTRAG")), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG")), 0);
}

TEST_P(OrderModule, DeletingIsOneTransaction)
{
    auto m = makeModule();
    newOrder(*m);
    addLine(*m, QStringLiteral("A"), 10, 2.5, 3);
    // A failing header delete (after order row and lines went) rolls everything back.
    m->Tb_Beleg.AfterDelete = [](kh::db::DataSet&) { throw std::runtime_error("disk full"); };
    EXPECT_ANY_THROW(m->DeleteAuftrag());
    // Article line and deposit line must both be back, just as the order row and header are below.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS")), 2);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM AUFTRAG")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG")), 1);
    // The tables alone are not enough: the header data set must also show the order again after
    // the rollback, or the user would see it gone while it is still stored.
    EXPECT_TRUE(m->Tb_Beleg.Locate(QStringLiteral("BE_NUMMER"), m->Tb_Beleg.FieldByName(QStringLiteral("BE_NUMMER")).value()));
}

TEST_P(OrderModule, HeaderRatesReachArticleLinesExceptCostArticles)
{
    // With option 9 off no deposit lines are added, so the three calls below give exactly rows 0,
    // 1 and 2.
    vkOptionen = options({});
    auto m = makeModule();
    newOrder(*m);
    addLine(*m, QStringLiteral("A"), 10, 2.5);
    // The last argument ends up in BP_ART; K marks the cost article that must keep its rates of 0.
    addLine(*m, QStringLiteral("A"), 10, 2.5, 0, QStringLiteral("K"));
    addLine(*m, QStringLiteral("T"), 0, 0);
    m->Tb_Beleg.Edit();
    // These stand for the rates before the edit, while the new 10 and 5 are already in the header
    // fields when the call is made.
    const double rabatt = 0, provision = 0, entsorgung = 0, verguetung = 0;
    m->Tb_Beleg.FieldByName(QStringLiteral("BE_RABATT")).setValue(10.0);
    m->Tb_Beleg.FieldByName(QStringLiteral("BE_PROVISION")).setValue(5.0);
    m->RabatteUebernehmen(rabatt, provision, entsorgung, verguetung);
    const auto rows = lines(QStringLiteral("BP_RABATT, BP_PROVISION, BP_ENTSORGUNG"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0][0].toDouble(), 10);
    EXPECT_EQ(rows[0][1].toDouble(), 5);
    EXPECT_EQ(rows[1][0].toDouble(), 0);
    EXPECT_EQ(rows[1][1].toDouble(), 0);
    EXPECT_EQ(rows[2][0].toDouble(), 0);
    // RabatteUebernehmen has to post the header itself, as the test never calls AuftragSpeichern
    // after the edit.
    EXPECT_FALSE(m->Tb_Beleg.isEditing());
    EXPECT_EQ(number(QStringLiteral("SELECT BE_RABATT FROM BELEG")), 10);
}

TEST_P(OrderModule, DecliningAHeaderChangeCancelsTheWholeEdit)
{
    auto m = makeModule();
    newOrder(*m);
    // With a single line in the table, the SELECTs below need neither filter nor order.
    addLine(*m, QStringLiteral("T"), 0, 0);
    struct Case { const char* field; QVariant value; const char* lineColumn; } cases[] = {
        {"BE_DATUM", QDate(2024, 4, 1), "BP_DATUM"},
        {"BE_LIEFDAT", QDate(2024, 4, 2), "BP_LIEFDAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Answering no must end the whole header edit, not just restore the one field, and the
        // line must keep its old date. The orders start with 15 and 18 March, so the April dates
        // cannot match by chance.
        prompts.answerYes = false;
        m->Tb_Beleg.Edit();
        m->Tb_Beleg.FieldByName(QLatin1String(c.field)).setValue(c.value);
        EXPECT_FALSE(m->HeaderFieldChanged(QLatin1String(c.field)));
        EXPECT_FALSE(m->Tb_Beleg.isEditing());
        EXPECT_NE(db().selectValue(QStringLiteral("SELECT %1 FROM BELEGPOS").arg(QLatin1String(c.lineColumn))).toDate(),
                  c.value.toDate());
        // The same change with a yes returns true and leaves the header in edit. The line date is
        // checked only after AuftragSpeichern has stored the order.
        prompts.answerYes = true;
        m->Tb_Beleg.Edit();
        m->Tb_Beleg.FieldByName(QLatin1String(c.field)).setValue(c.value);
        EXPECT_TRUE(m->HeaderFieldChanged(QLatin1String(c.field)));
        m->AuftragSpeichern();
        EXPECT_EQ(db().selectValue(QStringLiteral("SELECT %1 FROM BELEGPOS").arg(QLatin1String(c.lineColumn))).toDate(),
                  c.value.toDate());
    }
}

TEST_P(OrderModule, CurrencyChangeConvertsEveryPriceAndTheTotalsInOneTransaction)
{
    vkOptionen = options({});
    auto m = makeModule();
    newOrder(*m);
    addLine(*m, QStringLiteral("A"), 10, 2.5);
    addLine(*m, QStringLiteral("A"), 3, 1.15);
    m->Tb_Beleg.Edit();
    // Currency 2 has factor 2 in the fixture, so amounts held in currency 1 are halved.
    m->Tb_Beleg.FieldByName(QStringLiteral("BE_WAEHRKZ")).setValue(2);
    m->HeaderFieldChanged(QStringLiteral("BE_WAEHRKZ"));
    m->AuftragSpeichern();
    // The conversion runs on the stored order, after the new currency has been confirmed and
    // saved.
    m->Waehrungswechsel();
    const auto rows = lines(QStringLiteral("BP_EINZELPREIS, BP_NETTO"));
    EXPECT_EQ(Currency::fromVariant(rows[0][0]), Currency::fromDouble(1.25));
    // 1.15 / 2 = 0.575: a unit price keeps its third decimal, whereas the net amounts are rounded
    // to two.
    EXPECT_EQ(Currency::fromVariant(rows[1][0]), Currency::fromDouble(0.575));
    EXPECT_EQ(Currency::fromVariant(rows[1][1]), Currency::fromDouble(1.73));    // 1.725 away from zero
    // The total is 10 * 1.25 = 12.50 plus the rounded 1.73. Comparing as Currency keeps binary
    // noise of the double out of the check.
    EXPECT_EQ(Currency::fromDouble(number(QStringLiteral("SELECT BE_NETTO FROM BELEG"))), Currency::fromDouble(14.23));
}

// The TEST_P cases above run only through this instantiation.
KH_INSTANTIATE_DB_TEST(OrderModule);

} // namespace
