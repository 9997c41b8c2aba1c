// The sales entry's rules without widgets: the type of a new document, the
// row-height steps, closing an unfinished invoice, the payment state of a
// header, the deposit invoice and the recalculation, on both engines.
#include "documents/SalesEntryRules.h"
#include "documents/tests/OptionString.h"
#include "documents/tests/SalesModuleFixture.h"

#include "core/db/Connection.h"
#include "core/testsupport/tables/StructureTables.h"


#include <gtest/gtest.h>

#include <stdexcept>

using namespace kh;
using kh::test::SalesModuleDbTest;
using kh::test::optionString;

namespace {

TEST(SalesEntryRules, NewDocumentTypeFollowsTheCustomerUnderOptions7And44)
{
    const struct
    {
        char art;
        bool bar;
        QString vk;
        qint64 sammel, zahlart;
        bool zuerst;
        char typ;
        bool meldung;
    } cases[] = {
        // Neither option: no customer first.
        {'R', false, optionString({}), 1, 1, false, 'R', false},
        // Option 44: payment kind 0 is a cash payer, told and invoiced.
        {'R', false, optionString({44}), 0, 0, true, 'R', true},
        {'L', false, optionString({44}), 0, 3, true, 'L', false},
        // Option 7: the collective-invoice flag decides; no message.
        {'R', false, optionString({7}), 1, 0, true, 'L', false},
        {'F', false, optionString({7}), 0, 5, true, 'R', false},
        // Credit notes, complaints, offers and cash sale never ask first.
        {'G', false, optionString({7, 44}), 1, 1, false, 'L', false},
        {'K', false, optionString({7, 44}), 1, 1, false, 'L', false},
        {'N', false, optionString({7, 44}), 1, 1, false, 'L', false},
        {'R', true, optionString({7, 44}), 1, 1, false, 'L', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.art) + " " + c.vk.left(44).toStdString());
        DocumentRulesContext ctx;
        ctx.vkOptionen = c.vk;
        ctx.richtung = u'V';
        ctx.belegArt = QLatin1Char(c.art);
        ctx.barverkauf = c.bar;
        EXPECT_EQ(vkKundeZuerst(ctx), c.zuerst);
        const VKTypWahl w = vkTypFuerKunde(ctx, c.sammel, c.zahlart);
        EXPECT_EQ(w.typ, QLatin1Char(c.typ));
        EXPECT_EQ(w.barzahler, c.meldung);
    }
}

TEST(SalesEntryRules, RowHeightStepsBackTo17After51)
{
    int h = 17;
    QList<int> folge;
    for (int i = 0; i < 4; ++i)
        folge << (h = naechsteZeilenhoehe(h));
    EXPECT_EQ(folge, (QList<int>{34, 51, 17, 34}));
}

TEST(SalesEntryRules, LockStateDecidesColourAndWhatMayBeChanged)
{
    const VKSperrZustand zu = vkSperrZustand(true, u'R');
    EXPECT_EQ(zu.farbe, QStringLiteral("red"));
    EXPECT_FALSE(zu.loeschen || zu.zahlung || zu.uebernahme || zu.bearbeiten);
    const VKSperrZustand offen = vkSperrZustand(false, u'R');
    EXPECT_EQ(offen.farbe, QStringLiteral("lime"));
    EXPECT_TRUE(offen.loeschen && offen.zahlung && offen.uebernahme && offen.bearbeiten);
    // A delivery note is taken over but not paid; an offer neither.
    EXPECT_FALSE(vkSperrZustand(false, u'L').zahlung);
    EXPECT_TRUE(vkSperrZustand(false, u'L').uebernahme);
    EXPECT_FALSE(vkSperrZustand(false, u'N').uebernahme);
}

class SalesEntryCommands : public SalesModuleDbTest
{
protected:
    // A stored invoice (or type art) with one article line of 10 colli at 2.50
    // and its automatic deposit line (10 x 1.50): net 40.00, gross 42.80.
    std::unique_ptr<TDMBelegVK> belegMitZeile(const QString& art = QStringLiteral("R"))
    {
        auto m = makeModule(art);
        newDocument(*m);
        appendArticleLine(*m, 10);
        m->PostLine();
        m->TB_BelegVK.Refresh();
        return m;
    }
    DocumentRulesContext ctx(QChar art)
    {
        DocumentRulesContext c = context();
        c.vkOptionen = vkOptionen;
        c.richtung = u'V';
        c.belegArt = art;
        return c;
    }
    double kopf(const char* feld, qint64 nummer)
    {
        return number(QStringLiteral("SELECT %1 FROM BELEG WHERE BE_NUMMER = ?").arg(QLatin1String(feld)), {nummer});
    }
    bool bezahlt(qint64 nummer)
    {
        kh::db::Rows r = db().select(QStringLiteral("SELECT BE_ZAHLUNG FROM BELEG WHERE BE_NUMMER = ?"), {nummer});
        return r.next() && r.value(0).toBool();
    }
};

TEST_P(SalesEntryCommands, ClosingAnEmptyNewInvoiceLogsNullDocumentAndStoresNothing)
{
    auto m = makeModule(QStringLiteral("R"));
    QStringList protokoll;
    const VKProtokoll p = [&](const QString& a, qint64 n, const QString& t) {
        protokoll << QStringLiteral("%1|%2|%3").arg(a).arg(n).arg(t);
    };
    m->TB_BelegVK.Append();
    const qint64 nummer = m->TB_BelegVK.FieldByName(QStringLiteral("BE_NUMMER")).asInteger();
    EXPECT_TRUE(vkBelegVerwerfen(m->TB_BelegVK, m->Tb_BelegPosVK, p));
    EXPECT_EQ(protokoll, QStringList{QStringLiteral("NULLBELEG|%1|VK-Beleg abgebrochen, NULL-Beleg").arg(nummer)});
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG")), 0);
    EXPECT_FALSE(m->TB_BelegVK.isEditing());

    // A failing protocol does not keep the document from being dropped, and
    // the user is told why the row is missing; a delivery note or an invoice
    // with value leaves no row.
    m->TB_BelegVK.Append();
    prompts.texts.clear();
    EXPECT_TRUE(vkBelegVerwerfen(m->TB_BelegVK, m->Tb_BelegPosVK,
                                 [](const QString&, qint64, const QString&) { throw std::runtime_error("down"); }));
    EXPECT_FALSE(m->TB_BelegVK.isEditing());
    EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("down")});
    protokoll.clear();
    auto mit = belegMitZeile();
    mit->TB_BelegVK.Edit();
    EXPECT_FALSE(vkBelegVerwerfen(mit->TB_BelegVK, mit->Tb_BelegPosVK, p));
    auto ls = makeModule(QStringLiteral("L"));
    ls->TB_BelegVK.Append();
    EXPECT_FALSE(vkBelegVerwerfen(ls->TB_BelegVK, ls->Tb_BelegPosVK, p));
    EXPECT_TRUE(protokoll.isEmpty());
}

TEST_P(SalesEntryCommands, PaymentStateFollowsAmountAgainstOpenAmount)
{
    struct Fall
    {
        const char* art;
        double betrag;
        bool voll;             // as the payment command decides it
        double zahlbetrag;     // stored afterwards
        bool bezahlt;
    };
    const Fall faelle[] = {
        // Equal to the open amount: added; the post rule finds nothing open.
        {"R", 42.80, false, 42.80, true},
        // Part of it: added, still open.
        {"R", 10.00, false, 10.00, false},
        // Above it: the gross is stored and the invoice is paid.
        {"R", 50.00, true, 42.80, true},
        // A credit note marked paid stores the negative gross.
        {"G", -50.00, true, 0, true},
        // A delivery note keeps its paid flag: the post rule leaves it alone.
        {"L", 42.80, false, 42.80, false},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.art) + " " + std::to_string(fall.betrag));
        db().exec(QStringLiteral("DELETE FROM BELEGPOS"));
        db().exec(QStringLiteral("DELETE FROM BELEG"));
        const QString art = QLatin1String(fall.art);
        auto m = belegMitZeile(art);
        const qint64 nummer = m->TB_BelegVK.FieldByName(QStringLiteral("BE_NUMMER")).asInteger();
        const Currency op = m->TB_BelegVK.FieldByName(QStringLiteral("BE_OP")).asCurrency();
        const Currency betrag = Currency::fromDouble(fall.betrag);
        if (art != u"L") {
            EXPECT_EQ(vkVollBezahlt(betrag, op), fall.voll);
        }
        kh::db::DataSet& za = m->Tb_ZahlungVK;
        za.Append();
        za.FieldByName(QStringLiteral("ZA_ZAHLBETRAG")).setAsCurrency(betrag);
        SetBELEGOK(m->TB_BelegVK, za, fall.voll, ctx(art.at(0)));
        za.Cancel();
        // 0 here stands for the credit note's negated gross.
        const double erwartet = art == u"G" ? -kopf("BE_BRUTTO", nummer) : fall.zahlbetrag;
        EXPECT_LT(erwartet, art == u"G" ? 0.0 : 1e9);
        EXPECT_NEAR(kopf("BE_ZAHLBETRAG", nummer), erwartet, 1e-9);
        EXPECT_EQ(bezahlt(nummer), fall.bezahlt);
    }
}

TEST_P(SalesEntryCommands, PaymentRefusals)
{
    auto leer = makeModule(QStringLiteral("R"));
    EXPECT_EQ(vkZahlungVerweigert(leer->TB_BelegVK), QStringLiteral("keine Beleg vorhanden !"));
    newDocument(*leer);
    EXPECT_EQ(vkZahlungVerweigert(leer->TB_BelegVK), QStringLiteral("Belegwert = 0.00 !"));
    db().exec(QStringLiteral("DELETE FROM BELEG"));
    auto m = belegMitZeile();
    EXPECT_EQ(vkZahlungVerweigert(m->TB_BelegVK), QString());
    db().exec(QStringLiteral("UPDATE BELEG SET BE_ZAHLUNG = ?"), {true});
    m->TB_BelegVK.Refresh();
    EXPECT_EQ(vkZahlungVerweigert(m->TB_BelegVK), QStringLiteral("Beleg bereits ausgeglichen !"));
}

TEST_P(SalesEntryCommands, DepositInvoiceTakesExactlyTheDepositLinesWithoutBooking)
{
    auto m = belegMitZeile();
    appendArticleLine(*m, 4);
    m->PostLine();
    const qint64 erste = m->TB_BelegVK.FieldByName(QStringLiteral("BE_NUMMER")).asInteger();
    // The first invoice was paid in part and printed: none of it goes over.
    db().exec(QStringLiteral("UPDATE BELEG SET BE_ZAHLBETRAG = 5, BE_AUSGEDRUCKT = ?"), {true});
    m->TB_BelegVK.Refresh();
    const double lager = stock(), pfandLager = depositStock();
    ASSERT_EQ(vkPfandrechnungVerweigert(m->TB_BelegVK, m->Tb_BelegPosVK), QString());

    const qint64 neu = vkPfandrechnung(*m, [&](qint64& n) { n = 777; return true; }, ctx(u'R'));
    ASSERT_EQ(neu, 777);
    const auto zeilen = [&](qint64 nr, const char* art) {
        return number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_BELEGNUMMER = ? AND BP_POSART = ?"),
                      {nr, QLatin1String(art)});
    };
    EXPECT_EQ(zeilen(erste, "P"), 0);
    EXPECT_EQ(zeilen(erste, "A"), 2);
    EXPECT_EQ(zeilen(neu, "P"), 2);
    EXPECT_EQ(zeilen(neu, "A"), 0);
    // Articles 14 x 2.50, deposit 14 x 1.50.
    EXPECT_NEAR(kopf("BE_NETTO", erste), 35.0, 1e-9);
    EXPECT_NEAR(kopf("BE_NETTO", neu), 21.0, 1e-9);
    EXPECT_EQ(number(QStringLiteral("SELECT BE_ADRESSNR FROM BELEG WHERE BE_NUMMER = ?"), {neu}), 10001);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_NUMMER = ? AND BE_BELEGART = 'R'"), {neu}), 1);
    EXPECT_NEAR(kopf("BE_ZAHLBETRAG", neu), 0.0, 1e-9);
    EXPECT_FALSE(bezahlt(neu));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_NUMMER = ? AND BE_AUSGEDRUCKT = ?"), {neu, true}), 0);
    EXPECT_EQ(stock(), lager);
    EXPECT_EQ(depositStock(), pfandLager);
    // The window stands on the new invoice afterwards.
    EXPECT_EQ(m->TB_BelegVK.FieldByName(QStringLiteral("BE_NUMMER")).asInteger(), neu);
}

TEST_P(SalesEntryCommands, DepositInvoiceFailingOnTheNewHeaderChangesNothing)
{
    auto m = belegMitZeile();
    const qint64 erste = m->TB_BelegVK.FieldByName(QStringLiteral("BE_NUMMER")).asInteger();
    const double netto = kopf("BE_NETTO", erste);
    const auto regel = m->TB_BelegVK.BeforePost;
    m->TB_BelegVK.BeforePost = [regel](kh::db::DataSet& ds) {
        if (ds.FieldByName(QStringLiteral("BE_NUMMER")).asInteger() == 778)
            throw std::runtime_error("disk full");
        if (regel)
            regel(ds);
    };
    EXPECT_THROW(vkPfandrechnung(*m, [](qint64& n) { n = 778; return true; }, ctx(u'R')), std::exception);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_BELEGNUMMER = ?"), {erste}), 2);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG")), 1);
    EXPECT_NEAR(kopf("BE_NETTO", erste), netto, 1e-9);
    EXPECT_EQ(m->TB_BelegVK.FieldByName(QStringLiteral("BE_NUMMER")).asInteger(), erste);
    // No number drawn: nothing happens.
    EXPECT_EQ(vkPfandrechnung(*m, [](qint64&) { return false; }, ctx(u'R')), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG")), 1);
}

TEST_P(SalesEntryCommands, RecalculationRefreshesOpenAmountAndKeepsTheChangeStamp)
{
    auto m = belegMitZeile();
    const qint64 nummer = m->TB_BelegVK.FieldByName(QStringLiteral("BE_NUMMER")).asInteger();
    db().exec(QStringLiteral("UPDATE BELEG SET BE_NETTO = 0, BE_BRUTTO = 0, BE_OP = 0, BE_ZAHLBETRAG = 42.80, "
                             "BE_ZAHLUNG = ?, BE_USER = 'ANDERER'"),
              {false});
    m->TB_BelegVK.Refresh();
    vkNeuBerechnen(m->TB_BelegVK, m->Tb_BelegPosVK, ctx(u'R'));
    EXPECT_NEAR(kopf("BE_NETTO", nummer), 40.0, 1e-9);
    EXPECT_NEAR(kopf("BE_BRUTTO", nummer), 42.8, 1e-9);
    EXPECT_NEAR(kopf("BE_OP", nummer), 0.0, 1e-9);
    EXPECT_TRUE(bezahlt(nummer));
    kh::db::Rows r = db().select(QStringLiteral("SELECT BE_USER FROM BELEG"));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toString().trimmed(), QStringLiteral("ANDERER"));
    // The rules are attached again.
    EXPECT_TRUE(bool(m->TB_BelegVK.BeforePost));
    EXPECT_TRUE(bool(m->TB_BelegVK.BeforeEdit));
}

TEST_P(SalesEntryCommands, DepositSummarySumsColliPerDepositTypeOfOneDocument)
{
    test::createViews(db(), {QStringLiteral("SUMPFAND")});
    auto m = belegMitZeile();
    appendArticleLine(*m, 4);
    m->PostLine();
    const qint64 nummer = m->TB_BelegVK.FieldByName(QStringLiteral("BE_NUMMER")).asInteger();
    // Another document's deposit does not count.
    newDocument(*m);
    appendArticleLine(*m, 7);
    m->PostLine();
    kh::db::Rows r = db().select(QStringLiteral("SELECT BP_HAUPTARTIKEL, ANZAHL FROM SUMPFAND WHERE BP_KENNZEICHEN = 'V' "
                                                "AND BP_BELEGART = 'R' AND BP_BELEGNUMMER = ? ORDER BY BP_HAUPTARTIKEL"),
                                 {nummer});
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toString().trimmed(), QStringLiteral("3"));
    EXPECT_EQ(test::toNumber(r.value(1)), 14);
    EXPECT_FALSE(r.next());
}

KH_INSTANTIATE_DB_TEST(SalesEntryCommands);

} // namespace
