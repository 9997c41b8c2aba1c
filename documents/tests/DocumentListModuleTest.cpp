// The document list module on both engines: the header filter chosen in the
// database, the lines with and without their deposit lines, the deposit-line
// copy for the print and the datasets that follow the current header.
#include "documents/TDMBELEG.h"
#include "documents/TDMBelegVK.h"
#include "documents/tests/DocumentsFixture.h"

#include "core/testsupport/tables/StructureTables.h"

using namespace kh;

namespace {

// Runs TDMBELEG against a small fixed set of headers, to which the single tests add lines, deposit
// agreements or supplements. A test usually opens the tables, sets a filter or moves the current
// header with Locate, and then compares whole columns read by shownHeaders or column. Both helpers
// walk the dataset to its end, so the current row is lost and a test that needs one must position
// again afterwards. One test uses TDMBelegVK instead, to show where its deposit-line copy differs
// from that of the list module.
class DocumentListModule : public test::DocumentsDbTest
{
protected:
    void SetUp() override
    {
        // The base set-up may skip or fail fatally, but either only leaves that function and not
        // this one. Without the check below, the inserts would run although the set-up had not
        // completed.
        DocumentsDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        test::createTables(db(), {QStringLiteral("ADRARTIKEL"), QStringLiteral("PFANDART")});
        // Delivery notes of March 2024 and their neighbours outside the range
        // or of another type or direction.
        header("V", "L", 1, "2024-03-01", 10001, false);
        header("V", "L", 2, "2024-03-10", 10002, true);
        // The null mark is a case of its own: the unprinted list has to show this header just like
        // one marked false.
        header("V", "L", 3, "2024-03-31", 10001, QVariant());   // never marked
        header("V", "L", 4, "2024-04-01", 10001, false);
        header("V", "L", 7, "2024-02-29", 10001, false);
        header("V", "R", 2, "2024-03-10", 10001, false);
        header("E", "L", 6, "2024-03-10", 10001, false);
        // The module is given a function that yields the context, not a context value. It is
        // created after the headers are stored, so opening its table finds them all.
        m = std::make_unique<TDMBELEG>(db(), [] { return context(); });
    }

    void TearDown() override
    {
        m.reset();   // before the connection goes
        DocumentsDbTest::TearDown();
    }

    // Net amount 100 and tax rate 7 are the same for each header, which gives the calculated VAT
    // of 7 that the follower test expects. A null gedruckt is stored as null.
    void header(const char* richtung, const char* art, int nummer, const char* datum, int adresse, const QVariant& gedruckt)
    {
        db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_DATUM, BE_ADRESSNR, "
                                 "BE_AUSGEDRUCKT, BE_NETTO1, BE_STSATZ1) VALUES (?, ?, ?, ?, ?, ?, 100, 7)"),
                  {QString::fromLatin1(richtung), QString::fromLatin1(art), nummer,
                   QDate::fromString(QString::fromLatin1(datum), Qt::ISODate), adresse, gedruckt});
    }

    // The line belongs to a sales delivery note in all cases, since direction and type are fixed
    // in the statement. Unit price 1.5 and tax rate 7 are fixed as well, and the text "Pos n"
    // carries the line number, so that a copied row can be traced to its source.
    void line(int nummer, int posnr, const char* posart, const char* artikel, double kolli, double netto)
    {
        db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, "
                                 "BP_HAUPTARTIKEL, BP_BEZEICHNUNG, BP_KART_ANZAHL, BP_EINZELPREIS, BP_NETTO, BP_STSATZ) "
                                 "VALUES ('V', 'L', ?, ?, ?, ?, ?, ?, 1.5, ?, 7)"),
                  {nummer, posnr, QString::fromLatin1(posart), QString::fromLatin1(artikel),
                   QStringLiteral("Pos %1").arg(posnr), kolli, netto});
    }

    // "V/L/1"-style keys of the headers the table shows, in its order.
    QStringList shownHeaders()
    {
        QStringList out;
        // Taken by reference, so the walk moves the module's own cursor and leaves it behind the
        // last row, along with whatever follows the current header.
        kh::db::DataSet& be = m->TB_Beleg;
        for (be.First(); !be.Eof(); be.Next())
            out << be.FieldByName(QStringLiteral("BE_KENNZEICHEN")).asString() + u'/'
                       + be.FieldByName(QStringLiteral("BE_BELEGART")).asString() + u'/'
                       + be.FieldByName(QStringLiteral("BE_NUMMER")).asString();
        return out;
    }

    QStringList column(kh::db::DataSet& ds, const char* field)
    {
        QStringList out;
        // The dataset ends at Eof here too, which is why callers go back with First before they
        // read single fields.
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName(QString::fromLatin1(field)).asString();
        return out;
    }

    std::unique_ptr<TDMBELEG> m;
};

TEST_P(DocumentListModule, HeaderFilterChoosesDirectionTypeDatesPrintedStateAndAddress)
{
    struct Case
    {
        const char* name;
        const char* richtung;
        const char* art;
        QDate von, bis;
        bool nurUngedruckt;
        QString adresse;
        QStringList expected;
    };
    const QDate m1(2024, 3, 1), m31(2024, 3, 31), m10(2024, 3, 10);
    const QStringList march{"V/L/1", "V/L/2", "V/L/3"};
    // The month's last day tests the closed upper end: header 3 of 31 March is in, header 4 of 1
    // April is out. An address that cannot be read as a number must give an empty list, not fall
    // back to all addresses as a blank one does.
    const Case cases[] = {
        {"empty address = every address, both ends included", "V", "L", m1, m31, false, QString(), march},
        {"blank address", "V", "L", m1, m31, false, QStringLiteral("   "), march},
        {"address with blanks around it", "V", "L", m1, m31, false, QStringLiteral(" 10001 "), {"V/L/1", "V/L/3"}},
        {"unprinted only, never marked counts as unprinted", "V", "L", m1, m31, true, QString(), {"V/L/1", "V/L/3"}},
        {"unprinted only and the printed one's address", "V", "L", m1, m31, true, QStringLiteral("10002"), {}},
        {"one day", "V", "L", m10, m10, false, QString(), {"V/L/2"}},
        {"dates the wrong way round", "V", "L", m31, m1, false, QString(), {}},
        {"another type", "V", "R", m1, m31, false, QString(), {"V/R/2"}},
        {"another direction", "E", "L", m1, m31, false, QString(), {"E/L/6"}},
        {"address that is not a whole number", "V", "L", m1, m31, false, QStringLiteral("10x01"), {}},
        {"address text that looks like SQL", "V", "L", m1, m31, false, QStringLiteral("1 OR 1=1"), {}},
    };
    // The table is opened once and stays open for all cases, so each case also shows that the
    // filter replaces the one before it.
    m->TB_Beleg.Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m->Filter.richtung = QString::fromLatin1(c.richtung);
        m->Filter.belegArt = QString::fromLatin1(c.art);
        m->Filter.datumVon = c.von;
        m->Filter.datumBis = c.bis;
        m->Filter.nurUngedruckt = c.nurUngedruckt;
        m->Filter.adressNr = c.adresse;
        // Changing the members of Filter is followed by this call in each case, even though the
        // filter is already on from the second case onwards. The call is what puts the new values
        // into effect.
        m->SetBelegFilter(true);
        EXPECT_EQ(shownHeaders(), c.expected);
    }
}

TEST_P(DocumentListModule, FilterOffOrTableClosedShowsEveryHeader)
{
    // The order is part of the expectation: by direction, then type, then number, so E comes
    // before V and L before R, whatever the order of insertion.
    const QStringList all{"E/L/6", "V/L/1", "V/L/2", "V/L/3", "V/L/4", "V/L/7", "V/R/2"};
    // The braces fill the members in the order direction, type, unprinted only, address, from, to,
    // which is not the order of the Case struct in the test above.
    m->Filter = BelegListenFilter{QStringLiteral("V"), QStringLiteral("L"), true, QStringLiteral("10001"),
                                  QDate(2024, 3, 1), QDate(2024, 3, 31)};
    // Switched on before opening: the first read is already filtered.
    m->SetBelegFilter(true);
    m->TB_Beleg.Open();
    EXPECT_EQ(shownHeaders(), (QStringList{"V/L/1", "V/L/3"}));

    m->SetBelegFilter(false);
    EXPECT_EQ(shownHeaders(), all);

    m->SetBelegFilter(true);
    // Closing switches the filter off while the values in Filter stay as they are. The reopened
    // table therefore shows all seven headers until SetBelegFilter(true) is called again.
    m->TB_Beleg.Close();
    EXPECT_FALSE(m->BelegFilterAktiv());
    m->TB_Beleg.Open();
    EXPECT_EQ(shownHeaders(), all);
}

TEST_P(DocumentListModule, HeaderMarkedPrintedLeavesTheUnprintedList)
{
    m->Filter = BelegListenFilter{QStringLiteral("V"), QStringLiteral("L"), true, QString(), QDate(2024, 3, 1),
                                  QDate(2024, 3, 31)};
    m->TB_Beleg.Open();
    m->SetBelegFilter(true);
    ASSERT_EQ(shownHeaders(), (QStringList{"V/L/1", "V/L/3"}));
    // The last row is V/L/3, whose mark is still null, so the edit takes the mark from null to
    // true.
    m->TB_Beleg.Last();
    m->TB_Beleg.Edit();
    m->TB_Beleg.FieldByName(QStringLiteral("BE_AUSGEDRUCKT")).setValue(true);
    m->TB_Beleg.Post();
    // Applied once more after the post, with the same values, to have the list chosen anew. V/L/3
    // now counts as printed and only V/L/1 remains.
    m->SetBelegFilter(true);
    EXPECT_EQ(shownHeaders(), QStringList{"V/L/1"});
}

TEST_P(DocumentListModule, DepositLinesAreCopiedOnePerLineSortedIgnoringCaseUnlessTheLineFilterHidesThem)
{
    // The article line must not reach the copy, and the four deposit lines are entered out of
    // order, with K2 before k1. A comparison by character code would put the capital K2 first,
    // whereas the expected order is 3, 3, k1, K2.
    line(1, 1, "A", "A1", 10, 25);
    line(1, 2, "P", "K2", 4, 6);
    line(1, 3, "P", "3", 10, 15);
    line(1, 4, "P", "k1", 2, 3);
    line(1, 5, "P", "3", 5, 7.5);   // the same deposit type again: its own row
    line(3, 1, "P", "3", 1, 1.5);
    m->TB_Beleg.Open();
    m->TB_BELEGPOS.Open();
    ASSERT_TRUE(m->TB_Beleg.Locate(QStringLiteral("BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER"), {"V", "L", 1}));

    m->CopyBelegPosPFToMT();
    kh::db::DataSet& mt = m->MT_belegPosPF;
    EXPECT_EQ(column(mt, "BP_HAUPTARTIKEL"), (QStringList{"3", "3", "k1", "K2"}));
    EXPECT_EQ(column(mt, "BP_KART_ANZAHL").mid(0, 2), (QStringList{"10", "5"}));
    mt.First();
    EXPECT_EQ(mt.FieldByName(QStringLiteral("BP_POSART")).asString(), QStringLiteral("P"));
    EXPECT_EQ(mt.FieldByName(QStringLiteral("BP_BEZEICHNUNG")).asString(), QStringLiteral("Pos 3"));
    EXPECT_DOUBLE_EQ(mt.FieldByName(QStringLiteral("BP_NETTO")).asFloat(), 15);
    EXPECT_DOUBLE_EQ(mt.FieldByName(QStringLiteral("BP_EINZELPREIS")).asFloat(), 1.5);
    // Columns the print does not take stay empty.
    EXPECT_TRUE(mt.FieldByName(QStringLiteral("BP_STSATZ")).isNull());

    // Moving to another header copies its deposit lines.
    ASSERT_TRUE(m->TB_Beleg.Locate(QStringLiteral("BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER"), {"V", "L", 3}));
    // No copy is called between the Locate and this check, so the single row of header 3 must have
    // come with the move itself, and the four rows of header 1 must be gone.
    EXPECT_EQ(column(mt, "BP_KART_ANZAHL"), QStringList{"1"});

    // The line filter hides the deposit lines, so a copy then finds none.
    ASSERT_TRUE(m->TB_Beleg.Locate(QStringLiteral("BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER"), {"V", "L", 1}));
    m->SetPosFilter(true);
    EXPECT_EQ(column(m->TB_BELEGPOS, "BP_POSART"), QStringList{"A"});
    // The move back to header 1 came before the filter, so the copy had deposit lines to hold at
    // that point. A count of 0 shows that the new copy also clears what an earlier one left.
    m->CopyBelegPosPFToMT();
    EXPECT_EQ(mt.RecordCount(), 0);

    // Closing the lines switches the filter off and drops the calculated fields.
    EXPECT_NE(m->TB_BELEGPOS.FindField(QStringLiteral("BP_GESAMT")), nullptr);
    // The calculated field was there while the lines were open, as checked just before. After
    // closing, both the filter state and the field have to be gone, so that opening again starts
    // afresh.
    m->TB_BELEGPOS.Close();
    EXPECT_FALSE(m->TB_BELEGPOS.Filtered());
    EXPECT_FALSE(m->TB_BELEGPOS.hasCalculatedField(QStringLiteral("BP_GESAMT")));
}

TEST_P(DocumentListModule, SalesModuleStillListsDepositLinesItsLineFilterHides)
{
    // The routine is shared; the sales print takes every deposit line.
    line(1, 1, "A", "A1", 10, 25);
    line(1, 2, "P", "3", 10, 15);
    SalesModuleServices s;
    // The sales module asks for its context through this function. Direction V and type L are set
    // on a copy of the fixture's context, to match the lines stored above.
    s.context = [] {
        DocumentRulesContext c = context();
        c.richtung = u'V';
        c.belegArt = u'L';
        return c;
    };
    TDMBelegVK vk(db(), s);
    vk.TB_BelegVK.Open();
    vk.Tb_BelegPosVK.Open();
    // The condition lets through everything except deposit lines, so a plain walk over the
    // filtered lines would give the copy nothing.
    vk.Tb_BelegPosVK.OnFilterRecord = [](kh::db::DataSet& ds) {
        return ds.FieldByName(QStringLiteral("BP_POSART")).asString() != QLatin1String("P");
    };
    vk.Tb_BelegPosVK.setFiltered(true);
    vk.CopyBelegPosPFToMT();
    // The copy holds the deposit line despite the filter, and it fills the tax rate, a column the
    // list module's copy leaves null.
    EXPECT_EQ(column(vk.MT_BelegPosPF, "BP_STSATZ"), QStringList{"7"});
    // The caller's filter must still be on afterwards, however the routine gets past it.
    EXPECT_TRUE(vk.Tb_BelegPosVK.Filtered());
}

TEST_P(DocumentListModule, FollowersOfTheCurrentHeader)
{
    line(1, 1, "A", "A1", 10, 25);
    line(1, 2, "P", "3", 10, 100);
    // For address 10001 only article 3 meets every condition. Article 4 lacks the exchange mark, 5
    // is of kind A, 6 is of type L, and 7 belongs to address 10002, which is the address of
    // delivery note 2.
    db().exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_TAUSCHOK) VALUES "
                             "('K', 'P', 10001, '3', ?), ('K', 'P', 10001, '4', ?), ('K', 'A', 10001, '5', ?), "
                             "('L', 'P', 10001, '6', ?), ('K', 'P', 10002, '7', ?)"),
              {true, false, true, true, true});
    // Supplements of delivery note 2 and of invoice 2: numbers repeat across types.
    db().exec(QStringLiteral("INSERT INTO BELEGZ (BEZ_ART, BEZ_BTYP, BEZ_NUMMER, BEZ_TYP, BEZ_P11) VALUES "
                             "('V', 'L', 2, 'E', 'Lieferschein'), ('V', 'R', 2, 'E', 'Rechnung')"));
    // All datasets are open before the first Locate, so what they show afterwards comes from
    // following the header and not from being opened on it.
    for (kh::db::DataSet* ds : std::initializer_list<kh::db::DataSet*>{&m->TB_Beleg, &m->TB_BELEGPOS, &m->Tb_AdrPfand,
                                                                        &m->Qy_BelegPosPF, &m->Tb_BelegZ,
                                                                        &m->TB_ArtikelBeleg})
        ds->Open();
    ASSERT_TRUE(m->TB_Beleg.Locate(QStringLiteral("BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER"), {"V", "L", 1}));

    EXPECT_EQ(column(m->Tb_AdrPfand, "AA_HARTNR"), QStringList{"3"});
    EXPECT_EQ(column(m->Qy_BelegPosPF, "BP_HAUPTARTIKEL"), QStringList{"3"});
    m->Qy_BelegPosPF.First();
    // The tax is 7 % of the line's net amount 100, and the gross amount is the sum, 107. As
    // currency values they are compared exactly.
    EXPECT_EQ(m->Qy_BelegPosPF.FieldByName(QStringLiteral("BP_MWST")).asCurrency(), kh::Currency::fromInt(7));
    EXPECT_EQ(m->Qy_BelegPosPF.FieldByName(QStringLiteral("BP_BRUTTO")).asCurrency(), kh::Currency::fromInt(107));
    // The header's calculated VAT: 7 % of 100.
    EXPECT_NEAR(m->TB_Beleg.FieldByName(QStringLiteral("BE_STEUER1")).asFloat(), 7, 1e-9);
    EXPECT_NEAR(m->TB_Beleg.FieldByName(QStringLiteral("BE_STGESAMT")).asFloat(), 7, 1e-9);

    // Delivery note 2 shares its number with invoice 2. A link by number alone would bring the
    // invoice's supplement "Rechnung" as well.
    ASSERT_TRUE(m->TB_Beleg.Locate(QStringLiteral("BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER"), {"V", "L", 2}));
    EXPECT_EQ(column(m->Tb_BelegZ, "BEZ_P11"), QStringList{"Lieferschein"});
    EXPECT_EQ(column(m->Tb_AdrPfand, "AA_HARTNR"), QStringList{"7"});
    // No lines were stored for delivery note 2, so the deposit lines of header 1 must not linger.
    EXPECT_TRUE(m->Qy_BelegPosPF.IsEmpty());
}

// GoogleTest runs a TEST_P suite only once it is instantiated with parameters. Without this line
// the tests above would not run.
KH_INSTANTIATE_DB_TEST(DocumentListModule);

} // namespace
