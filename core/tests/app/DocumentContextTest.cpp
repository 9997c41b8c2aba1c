#include "core/app/DocumentContext.h"
#include "ScriptedPrompts.h"

#include <gtest/gtest.h>

using namespace kh;

namespace {

QString salesOptions(QChar opt67, QChar opt69)
{
    QString s(100, u'0');
    s[66] = opt67;
    s[68] = opt69;
    return s;
}

} // namespace

TEST(DocumentContext, StockFlagDecisionTable)
{
    struct Case
    {
        char art;
        bool barverkauf;
        char opt67;
        char opt69;
        int answer; // button pressed at the complaint question; -1: no question expected
        bool expected;
    };
    const Case cases[] = {
        {'L', false, '0', '0', -1, true},
        {'R', false, '1', '1', -1, true},
        {'L', true, '0', '0', -1, true},  // cash sale: option 67 "0" books stock
        {'L', true, '1', '0', -1, false},
        {'L', true, ' ', '0', -1, false}, // anything but "0" does not
        {'K', false, '0', '0', PromptYes, true},
        {'K', false, '0', '0', PromptNo, false},
        {'K', false, '0', '0', 0, false},  // box closed
        {'K', true, '0', '0', PromptNo, true},  // asked, but option 67 decides
        {'K', true, '1', '0', PromptYes, false},
        {'N', false, '0', '1', -1, false}, // an offer never books
        {'N', true, '0', '1', -1, false},
        {'F', false, '0', '1', -1, true},  // an order follows option 69
        {'F', false, '0', '0', -1, false},
        {'F', true, '0', '0', -1, false},
    };
    for (const Case& c : cases) {
        test::ScriptedPrompts prompts;
        if (c.answer >= 0)
            prompts.answers = {c.answer};
        DocumentContext ctx;
        SetBelegArt(ctx, QStringLiteral("V"), QString(QChar(c.art)));
        ctx.barverkauf = c.barverkauf;
        EXPECT_EQ(SetBELagerKennzeichen(ctx, salesOptions(QChar(c.opt67), QChar(c.opt69))), c.expected)
            << c.art << " cash=" << c.barverkauf << " 67=" << c.opt67 << " 69=" << c.opt69;
        ASSERT_EQ(prompts.shown.size(), c.answer >= 0 ? 1 : 0) << c.art;
        if (c.answer >= 0) {
            EXPECT_EQ(prompts.shown[0].title, "Reklamationsbearbeitung");
            EXPECT_EQ(prompts.shown[0].buttons, PromptYes | PromptNo);
            EXPECT_EQ(prompts.shown[0].text,
                      QStringLiteral("Möchten Sie die Reklamation mit Bestandsänderung erfassen? \n\nWenn nicht, "
                                     "werden keine Bestände verbucht. Umsatzzahlen hingegen werden verbucht."));
        }
    }
}

// The window decides the flag when a document is started; the new header
// takes that answer without a second question, until the kind changes.
TEST(DocumentContext, ComplaintStockAnswerIsKeptForItsKindOnly)
{
    test::ScriptedPrompts prompts;
    prompts.answers = {PromptNo};
    const QString options = salesOptions(u'0', u'0');
    DocumentContext ctx;
    SetBelegArt(ctx, QStringLiteral("V"), QStringLiteral("K"));
    EXPECT_FALSE(decideStockFlag(ctx, options));
    EXPECT_FALSE(keptStockFlag(ctx, options));
    EXPECT_FALSE(keptStockFlag(ctx, options));
    EXPECT_EQ(prompts.shown.size(), 1);

    // Another kind decides anew (a delivery note without a question).
    SetBelegArt(ctx, QStringLiteral("V"), QStringLiteral("L"));
    EXPECT_TRUE(keptStockFlag(ctx, options));
    EXPECT_EQ(prompts.shown.size(), 1);
    // Back to complaints: that kind's answer was not kept, so it is asked.
    prompts.answers = {PromptYes};
    SetBelegArt(ctx, QStringLiteral("V"), QStringLiteral("K"));
    EXPECT_TRUE(keptStockFlag(ctx, options));
    EXPECT_EQ(prompts.shown.size(), 2);
    // A purchase complaint has an answer of its own.
    SetBelegArt(ctx, QStringLiteral("E"), QStringLiteral("K"));
    prompts.answers = {PromptNo};
    EXPECT_FALSE(keptStockFlag(ctx, options));
    EXPECT_EQ(prompts.shown.size(), 3);
    ctx.clear();
    SetBelegArt(ctx, QStringLiteral("V"), QStringLiteral("K"));
    prompts.answers = {PromptNo};
    EXPECT_FALSE(keptStockFlag(ctx, options));
    EXPECT_EQ(prompts.shown.size(), 4);
}

TEST(DocumentContext, BelegArtTakesFirstCharactersAndDateCheckIncludesTheClosingDay)
{
    DocumentContext ctx;
    SetBelegArt(ctx, QStringLiteral("Verkauf"), QStringLiteral("Rechnung"));
    EXPECT_EQ(ctx.richtung, u'V');
    EXPECT_EQ(ctx.art, u'R');
    ctx.clear();
    EXPECT_TRUE(ctx.art.isNull());

    const QDate closing(2023, 12, 31);
    EXPECT_TRUE(CheckBelegdatum(closing, closing));
    EXPECT_TRUE(CheckBelegdatum(closing.addDays(1), closing));
    EXPECT_FALSE(CheckBelegdatum(closing.addDays(-1), closing));
}
