// Ending the line entry: the print question and, in cash sale, the payment
// booked at once (with or without the cash dialog) or asked for.
#include "documents/SalesEntryEnd.h"

#include "core/app/Prompts.h"
#include "core/db/MemTable.h"

#include <gtest/gtest.h>

using namespace kh;
using kh::db::FieldType;

namespace {

// Answers every question with the given button and keeps the texts.
class Answering : public Prompts
{
public:
    explicit Answering(int answer) : answer(answer) {}
    // Records the text before answering, so a case can check which questions came and in what
    // order. The unnamed arguments are ignored, so a wrong kind would go unnoticed here.
    int show(PromptKind, const QString&, const QString& text, int) override
    {
        texts << text;
        return answer;
    }
    int answer;
    QStringList texts;
};

// Filled by position in the table below: a field added or moved here must be added or moved in
// every row too.
struct EndCase
{
    const char* name;
    VKGrid grid;
    // Option numbers counted from 1, switched on for this case; all others stay '0'.
    std::vector<int> vk;
    bool bar;
    bool bezahlt;
    double brutto;
    bool kasseOk;      // the cash dialog is confirmed
    int antwort;       // the answer to questions
    // The exact texts in order; an empty list means that no question may appear.
    QStringList fragen;
    QString ergebnis;  // what ran: "print", "pay <amount> <given>", "command", "protocol <text>"
};

TEST(SalesEntryEnd, PrintQuestionAndCashSalePayment)
{
    const std::vector<EndCase> cases = {
        {"PrintYes", VKGrid::Klassisch, {1}, false, false, 10, true, PromptYes, {"Beleg drucken ?"}, "print"},
        {"PrintNo", VKGrid::Klassisch, {1}, false, false, 10, true, PromptNo, {"Beleg drucken ?"}, ""},
        {"NotCashSale", VKGrid::Klassisch, {28, 65}, false, false, 10, true, PromptYes, {}, ""},
        {"CashDialogConfirmed", VKGrid::Klassisch, {28, 65}, true, false, 10, true, PromptYes, {}, "pay 10 20"},
        {"CashDialogCancelled", VKGrid::Klassisch, {28, 65}, true, false, 10, false, PromptYes, {},
         "protocol Abbruch Barkasse"},
        {"WithoutCashDialog", VKGrid::Klassisch, {28}, true, false, 10, true, PromptYes, {}, "pay 10 0"},
        {"ClassicNothingToPay", VKGrid::Klassisch, {28}, true, false, 0, true, PromptYes, {}, ""},
        {"AlreadyPaid", VKGrid::Klassisch, {28}, true, true, 10, true, PromptYes, {}, ""},
        // The extended grid books at once, without the cash dialog.
        {"ExtendedAtOnce", VKGrid::Erweitert, {28, 65}, true, false, 10, true, PromptYes, {}, "pay 10 0"},
        {"AskForPayment", VKGrid::Erweitert, {}, true, false, 10, true, PromptYes, {"Zahlung erfassen ?"}, "command"},
        {"AskForPaymentNo", VKGrid::Klassisch, {}, true, false, 10, true, PromptNo, {"Zahlung erfassen ?"}, ""},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        kh::db::MemTable kopf;
        kopf.addField("BE_ZAHLUNG", FieldType::Boolean);
        kopf.addField("BE_BRUTTO", FieldType::Currency);
        kopf.Open();
        kopf.Append();
        kopf.FieldByName("BE_ZAHLUNG").setValue(c.bezahlt);
        kopf.FieldByName("BE_BRUTTO").setAsCurrency(Currency::fromDouble(c.brutto));
        kopf.Post();
        DocumentRulesContext ctx;
        ctx.vkOptionen = QString(80, u'0');
        // Option n is the character at n - 1, so {28, 65} sets indexes 27 and 64. Numbers must lie
        // within 1 to 80, the length of the string.
        for (int n : c.vk)
            ctx.vkOptionen[n - 1] = u'1';
        ctx.barverkauf = c.bar;
        QStringList ran;
        VKEndeDienste d;
        // Both services are offered in every case, so only grid, options and header decide what
        // runs.
        d.druckenMoeglich = d.zahlungMoeglich = true;
        d.drucken = [&] { ran << "print"; };
        // Hands back twice the amount, so "pay 10 20" proves the dialog's value was passed on,
        // while "pay 10 0" shows a payment without it. The value is set on a cancel as well; only
        // the return value tells the two apart.
        d.kasse = [&](Currency betrag, Currency& gegeben) {
            gegeben = Currency::fromDouble(betrag.toDouble() * 2);
            return c.kasseOk;
        };
        d.zahlungBuchen = [&](Currency betrag, Currency gegeben) {
            ran << QStringLiteral("pay %1 %2").arg(betrag.toDouble()).arg(gegeben.toDouble());
        };
        d.zahlungErfassen = [&] { ran << "command"; };
        d.protokoll = [&](const QString& text) { ran << "protocol " + text; };
        Answering prompts(c.antwort);
        setPrompts(&prompts);
        VKErfassungBeenden(c.grid, ctx, kopf, d);
        // The prompts object lives for one pass of the loop, so it is taken out before it is
        // destroyed.
        setPrompts(nullptr);
        EXPECT_EQ(prompts.texts, c.fragen);
        // Joining with '|' makes a second action show up as a mismatch; an empty result means that
        // nothing ran.
        EXPECT_EQ(ran.join(u'|'), c.ergebnis);
    }
}

} // namespace
