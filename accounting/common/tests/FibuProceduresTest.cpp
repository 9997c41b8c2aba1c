// The preparation and close-out procedures of the hand-over, on both engines.
#include "accounting/common/tests/HandoverFixture.h"

#include "accounting/common/handover/TDMFIBU.h"

#include "core/db/Dialect.h"
#include "core/db/StoredProc.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kh;

namespace {

// Runs the hand-over's stored procedures against a freshly filled tenant and compares what they
// leave in the work table GDITAB, and the flags they set on the source rows, with hand-worked
// figures. Each case first lets a preparation procedure write rows, then reads them back as text
// or by column. The close-out takes no ranges, so the preparation runs before it decide what it
// marks. Expected counts depend on the fixture's documents and payments, so a change to that data
// shifts numbers in several cases at once.
class FibuProcedures : public test::HandoverTest
{
protected:
    void SetUp() override
    {
        HandoverTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // asked for here before the tenant is filled.
        if (IsSkipped() || HasFatalFailure())
            return;
        fillTenant();
    }

    // Passes number ranges wide enough to take in the whole fixture and returns the procedure's
    // own ANZAHL. GDITAB is not emptied here; a case that prepares twice and wants only the second
    // result deletes the rows itself.
    qint64 prepare(const char* proc, bool gdiKz = true, bool erzeugerKz = false)
    {
        QVariantMap in{{"VBELEG", 0}, {"BBELEG", 9999999999LL}, {"VADRESSE", 0}, {"BADRESSE", 9999999999LL},
                       {"VDATUM", QDate(2007, 1, 1)}, {"BDATUM", QDate(2007, 12, 31)}, {"GDIKZ", gdiKz},
                       {"ERZEUGERKZ", erzeugerKz}};
        return db::runProcedure(db(), proc, in).outputs().value("ANZAHL").toLongLong();
    }

    // "K A NR KONTO BWERT STEUER" of each work-table row in index order.
    QStringList rows(const QString& where = "1 = 1")
    {
        QStringList out;
        db::Rows r = db().select("SELECT K, A, NR, KONTO, BWERT, STEUER, SATZ FROM GDITAB WHERE " + where +
                                 " ORDER BY K, NR, A, KONTO, LFDNR");
        while (r.next())
            out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
                            Currency::fromVariant(r.value(4)).rounded(2).toPlainString(),
                            Currency::fromVariant(r.value(5)).rounded(2).toPlainString());
        return out;
    }
};

} // namespace

TEST_P(FibuProcedures, SalesRowsAccountsAndCounts)
{
    EXPECT_EQ(prepare("FIBU_VKDATEN"), 8);
    // Cancelled (4), delivery note (6), handed over (7), text and zero lines are left out.
    EXPECT_EQ(rows(), (QStringList{
                          "V R 1 8300 10.0000 0.7000",      // tax key 1, domestic
                          "V R 1 8400 33.3300 6.3300",
                          "V R 1 8400 33.3300 6.3300",
                          "V R 1 8500 2.0000 0.1400",       // deposit account
                          "V R 1 8888 7.0000 0.4900",       // main article's special account
                          "V R 2 8999 5.0000 0.3500",       // customer's special account
                          "V R 3 8410 20.0000 3.8000",      // EU: the tax key's second account
                          "V G 5 8300 10.0000 0.7000"}));
    // Document 3 shows row and document tax parting: its row carries 3.80 in STEUER, while the
    // document's STBETRAG is 0 and BRUTTO stays at 20.00.
    db::Rows h = db().select("SELECT NAME, BRUTTO, STBETRAG, NTG, WA, FIBU, K1, TEXT, DATUM, ADRESS FROM GDITAB "
                             "WHERE NR = 3");
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value("NAME").toString(), QStringLiteral("Müller & Söhne"));
    EXPECT_EQ(Currency::fromVariant(h.value("BRUTTO")), C("20.00"));
    EXPECT_EQ(Currency::fromVariant(h.value("STBETRAG")), C("0"));
    EXPECT_EQ(h.value("NTG").toInt(), 30);
    EXPECT_EQ(h.value("WA").toInt(), 2);
    EXPECT_EQ(h.value("FIBU").toString(), "2");
    EXPECT_EQ(h.value("TEXT").toString(), "L-3");
    EXPECT_EQ(h.value("DATUM").toDate(), QDate(2007, 1, 15));
    EXPECT_EQ(h.value("ADRESS").toInt(), 10002);
    // K1 holds the document's BE_LFDNR, not its number. The direction belongs in the condition
    // because sales and purchases both use numbers such as 1 and 2.
    const qint64 lfdnr = db().selectValue("SELECT BE_LFDNR FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND BE_NUMMER = 3")
                             .toLongLong();
    EXPECT_EQ(h.value("K1").toLongLong(), lfdnr);

    // The sums on the engine are the sums in Currency.
    Currency bwert;
    // Field 4, counted from zero, is BWERT. The credit note's 10.00 is added like the invoices'
    // amounts, which gives 120.66.
    for (const QString& r : rows())
        bwert += *Currency::parse(r.section(' ', 4, 4));
    EXPECT_EQ(bwert, C("120.66"));
    EXPECT_EQ(Currency::fromVariant(db().selectValue("SELECT " + db().dialect().sumMoney("BWERT") + " FROM GDITAB")),
              bwert);

    // Without the hand-over flag the one handed over comes too.
    db().exec("DELETE FROM GDITAB");
    EXPECT_EQ(prepare("FIBU_VKDATEN", false), 9);
}

TEST_P(FibuProcedures, ManyRowsArriveEachWithItsOwnValues)
{
    // More rows than one statement carries: each row keeps its own values.
    for (int i = 0; i < 60; ++i)
        beleg("V", "R", 100 + i, 10001, QDate(2007, 2, 1), "1.00", "1.07",
              {{"A", "4711", 1, 7, QByteArray::number(i + 1).append(".00").constData()}});
    // The fixture's 8 rows plus one for each of the 60 new documents.
    EXPECT_EQ(prepare("FIBU_VKDATEN"), 68);
    db::Rows r = db().select("SELECT NR, BWERT, K1 FROM GDITAB WHERE NR >= 100 ORDER BY NR");
    // Declared outside the loop so that the final check catches missing rows; an empty result
    // would otherwise pass unnoticed.
    int i = 0;
    for (; r.next(); ++i) {
        EXPECT_EQ(r.value(0).toInt(), 100 + i);
        EXPECT_EQ(Currency::fromVariant(r.value(1)), Currency::fromInt(i + 1));
    }
    EXPECT_EQ(i, 60);
}

TEST_P(FibuProcedures, PurchaseRowsAndProducerMembers)
{
    EXPECT_EQ(prepare("FIBU_EKDATEN", true, false), 3);
    EXPECT_EQ(rows(), (QStringList{"E R 1 3888 1.0000 0.0700",     // special purchase account
                                   "E R 1 8330 50.0000 3.5000",    // flat-rate farmer: fourth account
                                   "E R 2 8300 40.0000 2.8000"}));
    db().exec("DELETE FROM GDITAB");
    EXPECT_EQ(prepare("FIBU_EKDATEN", true, true), 2);
    // The count alone would not tell which row went: with ERZEUGERKZ set it is document 2 that
    // drops out, and both rows of document 1 stay.
    EXPECT_EQ(rows("NR = 2"), QStringList());
}

TEST_P(FibuProcedures, PaymentsWithAndWithoutDeduction)
{
    EXPECT_EQ(prepare("FIBU_ZADATEN"), 3);
    db::Rows r = db().select("SELECT A, NR, KONTO, HKONTO, NETTO, STBETRAG, BRUTTO, STEUER, BWERT, TEXT, ZDATUM, K1 "
                             "FROM GDITAB ORDER BY A, NR");
    struct Want
    {
        const char* a;
        int nr, konto, hkonto;
        const char *netto, *st, *brutto, *steuer, *bwert;
    };
    // The amounts of a row hang together: NETTO + STBETRAG = BRUTTO, and the deduction splits into
    // BWERT + STEUER. For payment 1 that is 88.22 + 1.80 = 90.02 and 1.55 + 0.25 = 1.80. Without a
    // deduction, net equals gross. The order must match the query's ORDER BY A, NR.
    const Want want[] = {{"K", 1, 1200, 1200, "88.22", "1.80", "90.02", "0.25", "1.55"},
                         {"K", 3, 1200, 1810, "20.00", "0", "20.00", "0", "0"},
                         {"L", 1, 1600, 1600, "53.50", "0", "53.50", "0", "0"}};
    for (const Want& w : want) {
        ASSERT_TRUE(r.next());
        EXPECT_EQ(r.value("A").toString(), w.a);
        EXPECT_EQ(r.value("NR").toInt(), w.nr);
        EXPECT_EQ(r.value("KONTO").toInt(), w.konto);
        EXPECT_EQ(r.value("HKONTO").toInt(), w.hkonto);
        EXPECT_EQ(Currency::fromVariant(r.value("NETTO")), C(w.netto)) << w.a << w.nr;
        EXPECT_EQ(Currency::fromVariant(r.value("STBETRAG")), C(w.st));
        EXPECT_EQ(Currency::fromVariant(r.value("BRUTTO")), C(w.brutto));
        EXPECT_EQ(Currency::fromVariant(r.value("STEUER")), C(w.steuer)) << w.a << w.nr;
        EXPECT_EQ(Currency::fromVariant(r.value("BWERT")), C(w.bwert));
    }
    EXPECT_FALSE(r.next());
}

TEST_P(FibuProcedures, CloseOutMarksOnlyTheUnmarkedRowsNamed)
{
    prepare("FIBU_VKDATEN");
    prepare("FIBU_ZADATEN");
    QVariantMap out = db::runProcedure(db(), "FIBU_SETFIBUKZ", {}).outputs();
    // Documents are counted, not work-table rows: the eight sales rows belong to four documents.
    EXPECT_EQ(out.value("OANZAHLBE").toInt(), 4);   // 1, 2, 3, 5
    EXPECT_EQ(out.value("OANZAHLZA").toInt(), 3);
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM BELEG WHERE BE_GDI = ?", {true}).toInt(), 5);   // with 7
    // Purchases were never prepared, so none may be marked.
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM BELEG WHERE BE_KENNZEICHEN = 'E' AND BE_GDI = ?", {true}).toInt(), 0);
    // The three marked now and one that was already booked.
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM ZAHLUNGEN WHERE ZA_GEBUCHT = ?", {true}).toInt(), 4);
    // A second run over the same work table finds nothing left to mark, so repeating the close-out
    // is harmless to the counts.
    out = db::runProcedure(db(), "FIBU_SETFIBUKZ", {}).outputs();
    EXPECT_EQ(out.value("OANZAHLBE").toInt(), 0);
    EXPECT_EQ(out.value("OANZAHLZA").toInt(), 0);
}

TEST_P(FibuProcedures, DataModuleFilterResetAndPersonAccounts)
{
    fibu::TDMFIBU dm(db());
    dm.VDatum = QDate(2007, 1, 1);
    dm.BDatum = QDate(2007, 12, 31);
    // The range fields must be set before binding, and binding must come before ExecProc.
    dm.bindRange(dm.GDI_PROCZA);
    dm.GDI_PROCZA.ExecProc();
    EXPECT_EQ(dm.GDI_PROCZA.ParamByName("ANZAHL").value().toInt(), 3);

    // Payments only in the table: the documents filter shows nothing.
    dm.NurBelege = 1;
    dm.setFilterAktiv(true);
    dm.Tb_GDI.Open();
    EXPECT_TRUE(dm.Tb_GDI.Eof());
    dm.NurBelege = 0;
    // Called again after NurBelege changes, so that the filter is set anew before the table is
    // opened.
    dm.setFilterAktiv(true);
    dm.Tb_GDI.Open();
    EXPECT_FALSE(dm.Tb_GDI.Eof());
    dm.Tb_GDI.Close();

    dm.Qy_BEKunden.Open();
    QStringList kunden;
    for (; !dm.Qy_BEKunden.Eof(); dm.Qy_BEKunden.Next())
        kunden << dm.Qy_BEKunden.FieldByName("KD_NUMMER").asString();
    // Comparing the whole list also pins the order and that each customer comes only once.
    EXPECT_EQ(kunden, (QStringList{"10001", "10002"}));
    dm.Qy_BELiefer.Open();
    EXPECT_EQ(dm.Qy_BELiefer.FieldByName("LI_NUMMER").asInteger(), 20001);

    // Reset clears invoices and credit notes of the direction in the ranges.
    db().exec("UPDATE BELEG SET BE_GDI = ?", {true});
    dm.bindRange(dm.Qy_GDIKZ);
    dm.Qy_GDIKZ.setParam("KZ", "V");
    dm.BBeleg = 5;
    // Bound again because BBeleg has changed since the first call; KZ, set in between, has to
    // survive this.
    dm.bindRange(dm.Qy_GDIKZ);
    EXPECT_EQ(dm.Qy_GDIKZ.ExecSQL(), 5);   // R 1, 2, 3, 4 and G 5
    // What remains marked is sales documents 6 and 7, beyond the upper number 5, and the two
    // purchases.
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM BELEG WHERE BE_GDI = ?", {true}).toInt(), 4);
}

// TEST_P bodies run only through an instantiation.
KH_INSTANTIATE_DB_TEST(FibuProcedures);

// Needs no engine: the connection is left default-constructed, and the parameters come from a file
// in a temporary directory.
TEST(RomParameter, MissingFileAndShortValues)
{
    QTemporaryDir dir;
    db::Connection conn;
    fibu::TDMFIBU dm(conn);
    QString missing;
    EXPECT_FALSE(dm.RomParameterLesen(dir.path(), &missing));
    EXPECT_TRUE(missing.endsWith("ROM_PARA.INI nicht gefunden !"));
    QFile f(dir.filePath("ROM_PARA.INI"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[VERKAUF]\r\nVL=G1,411,FA\r\nVR=G2\r\n[ME]\r\n0=kg\r\n");
    // Closing flushes the buffered text to disk before the file is read.
    f.close();
    ASSERT_TRUE(dm.RomParameterLesen(dir.path()));
    // Each entry joins three parts with "-", and missing parts stay empty: "G1,411,FA" becomes
    // "G1-411-FA", "G2" becomes "G2--", and a key not in the file gives "--". The list keeps its
    // six places whatever the file holds.
    EXPECT_EQ(dm.SH_ROM, (QStringList{"G1-411-FA", "--", "G2--", "--", "--", "--"}));
    EXPECT_EQ(dm.RomVerkauf.value("VR").Cont_cor, "");
    EXPECT_EQ(dm.RomMengeneinheit.value(0), "kg");
}
