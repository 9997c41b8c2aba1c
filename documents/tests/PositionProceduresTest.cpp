// Renumbering a document's lines and the supplier document-number check, on
// each engine.
#include "documents/tests/ProcedureFixture.h"

#include "core/db/Query.h"

#include <gtest/gtest.h>

#include <QDate>

namespace {

// Runs SET_POSNR and checkbeleglieferant against rows the tests insert themselves and compares the
// stored or returned values. The fixture's helpers write lines of purchase invoice 7 and document
// headers, call the renumbering and read the numbers back. Lines are recognised by their text,
// because the position number is what the procedure changes. The renumbering tests look at the
// table afterwards, while the supplier check is judged by its output OK, once through the
// procedure runner and once through a query.
const QVariant kNull;

class PositionProcedures : public kh::test::ProcedureDbTest
{
protected:
    // A line of purchase invoice 7 tagged by its text.
    void line(const char* tag, int posnr, const QVariant& urdatum = kNull, const QVariant& urbeleg = kNull,
              const char* art = "R")
    {
        // Type E and number 7 are fixed here and in numbers() and renumber(); the three must
        // agree, or the tests would read lines the procedure never touched. Only the document type
        // varies, for the line that must stay as it is.
        insert("BELEGPOS", {{"BP_KENNZEICHEN", "E"}, {"BP_BELEGART", art}, {"BP_BELEGNUMMER", 7},
                            {"BP_POSNR", posnr}, {"BP_BEZEICHNUNG", tag}, {"BP_URDATUM", urdatum},
                            {"BP_URBELEG", urbeleg}});
    }
    // "tag=posnr" of the document's lines in the order they were written.
    QStringList numbers(const char* art = "R")
    {
        QStringList out;
        // Sorted by line number and not by position, so the tags come back in the same order in
        // each case and only the numbers after "=" differ.
        kh::db::Rows rows = db().select(QStringLiteral("SELECT BP_BEZEICHNUNG, BP_POSNR FROM BELEGPOS WHERE "
                                                       "BP_KENNZEICHEN = 'E' AND BP_BELEGART = ? AND BP_BELEGNUMMER = 7 "
                                                       "ORDER BY BP_LFDNUMMER"),
                                        {QString::fromLatin1(art)});
        while (rows.next())
            out << rows.value(0).toString() + u'=' + QString::number(rows.value(1).toLongLong());
        return out;
    }
    void renumber(int sre, int start = 5, int schritt = 5)
    {
        run("SET_POSNR", {{"TYP", "E"}, {"ART", "R"}, {"BELEGNR", 7}, {"START", start}, {"SCHRITT", schritt},
                          {"SRE", sre}});
    }
    // Inserts a header and returns its key. The key is read back as the highest BE_LFDNR, which
    // holds only as long as keys rise with each insert and nobody else adds headers in between.
    qint64 headerId(const char* typ, const char* art, int adresse, const QVariant& nummerLieferant)
    {
        insert("BELEG", {{"BE_KENNZEICHEN", typ}, {"BE_BELEGART", art}, {"BE_NUMMER", 1}, {"BE_ADRESSNR", adresse},
                         {"BE_NUMMER_LIEFERANT", nummerLieferant}});
        return db().selectValue(QStringLiteral("SELECT MAX(BE_LFDNR) FROM BELEG")).toLongLong();
    }
};

// Lines in insertion order: L1 (posnr 5, note 2 March / 7), L2 (10, 1 March / 9),
// L3 (15, 1 March / 8), L4 (5, 1 March / 8), L5 (50, no note).
struct PosnrCase
{
    const char* what;
    // sre 0 sorts by the old position number, 1 by the delivery note; start is the first number
    // given and schritt the distance to the next.
    int sre, start, schritt;
    QStringList expected;
};

TEST_P(PositionProcedures, RenumbersInTheOldOrderOrByDeliveryNote)
{
    // Old order: L1 and L4 share 5 and L1 was written first, so the sequence is L1, L4, L2, L3,
    // L5. By note it is L5, L4, L3, L2, L1: L3 and L4 have the same note, and there the old
    // position decides (5 before 15), not the line number.
    const std::vector<PosnrCase> cases{
        {"old order, ties by line number", 0, 5, 5, {"L1=5", "L2=15", "L3=20", "L4=10", "L5=25"}},
        {"collective invoice: notes by date, then number; lines without note first", 1, 5, 5,
         {"L1=25", "L2=20", "L3=15", "L4=10", "L5=5"}},
        {"start and step as given", 0, 100, 10, {"L1=100", "L2=120", "L3=130", "L4=110", "L5=140"}},
    };
    for (const PosnrCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The procedure overwrites the position numbers, so each case needs the lines written
        // anew.
        db().exec(QStringLiteral("DELETE FROM BELEGPOS"));
        line("L1", 5, QDate(2024, 3, 2), 7);
        line("L2", 10, QDate(2024, 3, 1), 9);
        line("L3", 15, QDate(2024, 3, 1), 8);
        line("L4", 5, QDate(2024, 3, 1), 8);
        line("L5", 50);
        // Same document number 7 but type L: it must keep its 3, which shows that the document
        // type limits the renumbering.
        line("other type", 3, kNull, kNull, "L");
        renumber(c.sre, c.start, c.schritt);
        EXPECT_EQ(numbers(), c.expected);
        EXPECT_EQ(numbers("L"), QStringList{"other type=3"});
    }
}

// A second renumbering keeps the order the first one gave.
TEST_P(PositionProcedures, RenumberingIsStable)
{
    // C has the lowest number and comes first; A and B tie at 30 and follow as written. The first
    // run gives 5, 10, 15, and the second must find nothing to change.
    line("A", 30);
    line("B", 30);
    line("C", 20);
    renumber(0);
    renumber(0);
    EXPECT_EQ(numbers(), (QStringList{"A=10", "B=15", "C=5"}));
}

TEST_P(PositionProcedures, SupplierDocumentNumberIsInUseOnlyOnAnotherHeaderOfThatSupplier)
{
    const qint64 eigener = headerId("E", "R", 20001, "RE-100");
    // A purchase header of type L on purpose: the third case below finds it, so the check is not
    // limited to invoices.
    const qint64 andererLieferant = headerId("E", "L", 20002, "RE-100");
    headerId("V", "R", 20001, "RE-200");   // a sales header of the same number
    headerId("E", "R", 20001, kNull);
    // A header with an empty number exists for this supplier, so the last case cannot pass merely
    // because no row matches.
    headerId("E", "R", 20001, "");
    struct Case
    {
        const char* what;
        QVariant nummer;
        int lieferant;
        qint64 lfdnr;
        // True means the number is already in use on another header, so it is the refusal and not
        // the approval.
        bool ok;
    };
    // lfdnr names the header being edited, which is left out of the search; 0 stands for one not
    // yet stored and leaves out none. RE-100 of supplier 20001 is therefore in use for 0 but not
    // for eigener.
    const std::vector<Case> cases{
        {"a new header of the supplier", "RE-100", 20001, 0, true},
        {"the header itself", "RE-100", 20001, eigener, false},
        {"another supplier's header with that number", "RE-100", 20002, eigener, true},
        {"that other supplier's header itself", "RE-100", 20002, andererLieferant, false},
        {"a supplier without it", "RE-100", 20003, 0, false},
        {"sales headers do not count", "RE-200", 20001, 0, false},
        {"blanks around the typed number", " RE-100 ", 20001, 0, true},
        {"an empty number is never in use", "", 20001, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QVariantMap out = run("checkbeleglieferant", {{"NUMMER", c.nummer}, {"LIEFERANT", c.lieferant},
                                                            {"LFDNR", c.lfdnr}});
        EXPECT_EQ(out.value("OK").toBool(), c.ok);
    }

    // Opened as a result set, the answer is the column OK.
    kh::db::Query q(db());
    // The arguments go by position: number, supplier, own header key.
    q.setSQL(QStringLiteral("EXECUTE PROCEDURE checkbeleglieferant (:Nummer,:Lieferant,:Lfdnr)"));
    q.ParamByName("Nummer").setAsString("RE-100");
    q.ParamByName("Lieferant").setAsInteger(20001);
    q.ParamByName("Lfdnr").setAsInteger(0);
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_TRUE(q.FieldByName("OK").asBoolean());
}

KH_INSTANTIATE_DB_TEST(PositionProcedures);

} // namespace
