// The order values of the settlement: goods and deposit sums of the order's
// sales and purchase documents in the home currency, one transaction per
// order, and an order held by another user reported and skipped.
#include "documentflow/tests/OrdersFixture.h"

#include "documentflow/TDMAUFAB.h"
#include "documentflow/ui/TFrm_AUAbrechnung.h"

#include "core/db/Connection.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

using namespace kh;

namespace {

class OrderSettlement : public test::OrdersDbTest
{
protected:
    void order(int nr) { db().exec(QStringLiteral("INSERT INTO AUFTRAG (AU_NR, AU_LIEFER, AU_WERT1) VALUES (?, 70001, 99)"), {nr}); }
    void document(const char* richtung, const char* art, int nr, int auftrag, int waehrkz = 1, double faktor = 1,
                  bool euro = true)
    {
        db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_URAUFTRAG, BE_WAEHRKZ, "
                                 "BE_WAEHRFAKT, BE_WAEHREURO) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {QString::fromLatin1(richtung), QString::fromLatin1(art), nr, auftrag, waehrkz, faktor, euro});
    }
    void line(const char* richtung, const char* art, int nr, const char* posart, double netto)
    {
        db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSART, BP_NETTO) "
                                 "VALUES (?, ?, ?, ?, ?)"),
                  {QString::fromLatin1(richtung), QString::fromLatin1(art), nr, QString::fromLatin1(posart), netto});
    }
    QList<Currency> values(int nr)
    {
        kh::db::Rows r = db().select(QStringLiteral("SELECT AU_WERT1, AU_WERT2, AU_WERT3, AU_WERT4 FROM AUFTRAG WHERE AU_NR = ?"), {nr});
        QList<Currency> out;
        if (r.next())
            for (int i = 0; i < 4; ++i)
                out << Currency::fromVariant(r.value(i));
        return out;
    }
    static Currency c(double v) { return Currency::fromDouble(v); }
};

TEST_P(OrderSettlement, ValuesAreSumsOfTheOrdersDocumentsInTheHomeCurrency)
{
    order(1);
    order(2);
    document("V", "R", 300001, 1);
    line("V", "R", 300001, "A", 0.10);
    line("V", "R", 300001, "A", 0.20);
    line("V", "R", 300001, "P", 4.50);
    line("V", "R", 300001, "T", 0);
    document("V", "R", 300002, 1);
    line("V", "R", 300002, "A", 0.30);
    line("V", "R", 300002, "P", 4.50);
    document("E", "L", 300001, 1, 2, 2, false);     // same number, other direction: its own document
    line("E", "L", 300001, "A", 6.00);
    line("E", "L", 300001, "P", 1.50);
    document("V", "R", 300003, 7);                  // another order's document
    line("V", "R", 300003, "A", 50);

    TDMAUFAB m(db(), [] { return 1.0; });
    m.Tb_Auftrag.Open();
    EXPECT_EQ(m.AlleAuftraegeRechnen(), 2);
    EXPECT_EQ(values(1), (QList<Currency>{c(12.00), c(3.00), c(0.60), c(9.00)}));
    EXPECT_EQ(values(2), (QList<Currency>{c(0), c(0), c(0), c(0)}));
}

TEST_P(OrderSettlement, AnOrderHeldByAnotherUserIsReportedAndTheRunGoesOn)
{
    order(1);
    order(2);
    document("V", "R", 300001, 2);
    line("V", "R", 300001, "A", 5);
    auto other = openSecondConnection();
    kh::db::Table held(*other, QStringLiteral("AUFTRAG"));
    held.setIndexFieldNames(QStringLiteral("AU_NR"));
    held.Open();
    held.First();
    held.Edit();

    TDMAUFAB m(db(), [] { return 1.0; });
    m.Tb_Auftrag.Open();
    EXPECT_EQ(m.AlleAuftraegeRechnen(), 2);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Auftrag 1 gesperrt!")));
    EXPECT_EQ(values(1)[0], c(99));                 // untouched
    EXPECT_EQ(values(2)[2], c(5));
    held.Cancel();
}

// The list of the settlement window: titles of the number, customer,
// supplier and date columns sort, F3 searches the current column.
TEST_P(OrderSettlement, ColumnTitlesSortAndF3FindsTheFirstOrderStartingWithTheText)
{
    const struct { int nr, kunde; const char* name; int liefer; QDate datum; } rows[] = {
        {1, 30003, "Zentralmarkt", 70001, QDate(2024, 5, 2)},
        {2, 10001, "Obsthof Nord", 70009, QDate(2024, 5, 9)},
        {3, 20002, "obsthof Süd", 70005, QDate(2024, 5, 1)},
    };
    for (const auto& r : rows)
        db().exec(QStringLiteral("INSERT INTO AUFTRAG (AU_NR, AU_KUNDE, AU_KNAME, AU_LIEFER, AU_DATUM) VALUES (?, ?, ?, ?, ?)"),
                  {r.nr, r.kunde, QString::fromUtf8(r.name), r.liefer, r.datum});
    TDMAUFAB aufab(db(), [] { return 1.0; });
    SettlementServices s;
    s.context = [] { return baseContext(); };
    s.setBelegArt = [](const QString&, const QString&) {};
    s.homeFactor = 1;
    TFrm_AUAbrechnung w(aufab, nullptr, nullptr, s);
    w.FormActivate();
    QAbstractItemModel* m = w.DBG_Auftrag->model();
    const auto column = [m](const char* title) {
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == QString::fromUtf8(title))
                return c;
        return -1;
    };
    const auto order = [m] {
        QList<int> out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 0).data().toInt();
        return out;
    };
    const struct { const char* title; int option; QList<int> expected; const char* filter; } sorts[] = {
        {"Kd.-Nr.", 1, {2, 3, 1}, "Filter auf Kunden"},
        {"Lief.-Nr.", 2, {1, 3, 2}, "Filter auf Lieferant"},
        {"Datum", 3, {3, 1, 2}, "Filter auf Datum"},
        {"Auftrag", 0, {1, 2, 3}, "Filter auf Auftrag"},
    };
    auto* filter = w.findChild<QGroupBox*>(QStringLiteral("GB_Filter"));
    ASSERT_NE(filter, nullptr);
    for (const auto& c : sorts) {
        SCOPED_TRACE(c.title);
        w.ED_Von->setText(QStringLiteral("1"));
        ASSERT_GE(column(c.title), 0);
        w.DBG_Auftrag->horizontalHeader()->sectionClicked(column(c.title));
        EXPECT_TRUE(w.RB_Sort[c.option]->isChecked());
        EXPECT_EQ(order(), c.expected);
        EXPECT_EQ(filter->title(), QString::fromUtf8(c.filter));
        EXPECT_TRUE(w.ED_Von->text().remove(u'/').remove(u'_').trimmed().isEmpty());
    }
    // Other titles leave the order alone.
    w.DBG_Auftrag->horizontalHeader()->sectionClicked(column("Kd.-Nr."));
    w.DBG_Auftrag->horizontalHeader()->sectionClicked(column("Kunde"));
    EXPECT_TRUE(w.RB_Sort[1]->isChecked());
    EXPECT_EQ(order(), (QList<int>{2, 3, 1}));

    // F3 on the customer-name column, sorted by customer number: the first
    // match in list order, whatever the case; no move on no match or cancel.
    QStringList prompts;
    std::optional<QString> answer;
    w.Eingabe = [&](const QString& caption, const QString& prompt) {
        prompts << caption + u'|' + prompt;
        return answer;
    };
    const struct { std::optional<QString> text; int startRow; int expectedNr; } searches[] = {
        {QStringLiteral("OBSTHOF"), 2, 2},
        {QStringLiteral("obsthof s"), 0, 3},
        {QStringLiteral("Markt"), 1, 3},
        {std::nullopt, 0, 2},
        {QString(), 2, 1},
    };
    for (const auto& c : searches) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<cancel>")).toStdString());
        w.DBG_Auftrag->setCurrentIndex(m->index(c.startRow, column("Kunde")));
        answer = c.text;
        QTest::keyClick(w.DBG_Auftrag, Qt::Key_F3);
        EXPECT_EQ(aufab.Tb_Auftrag.FieldByName(QStringLiteral("AU_NR")).asInteger(), c.expectedNr);
    }
    EXPECT_EQ(prompts.first(), QStringLiteral("Suchen|Suchen nach : AU_KNAME"));
}

KH_INSTANTIATE_DB_TEST(OrderSettlement);

} // namespace
