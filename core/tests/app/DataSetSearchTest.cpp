/*
 * Checks DatabaseSearch against a small in-memory table, with scripted answers to its question and
 * a progress object that records what it is told. The search steps the progress as it moves
 * through the records and asks at a match whether to go on.
 */
#include "core/app/DataSetSearch.h"
#include "ScriptedPrompts.h"

#include "core/db/MemTable.h"

#include <gtest/gtest.h>

using namespace kh;

namespace {

class RecordingProgress : public SearchProgress
{
public:
    QString caption;
    QStringList seen;
    // -1 never equals a list size, so the search runs uncancelled unless a test sets this.
    int cancelAt = -1;
    bool finished = false;
    void start(const QString& c) override { caption = c; }
    bool step(int, const QString& text) override
    {
        seen << text;
        return seen.size() == cancelAt;
    }
    void finish() override { finished = true; }
};

void fill(kh::db::MemTable& t, const QStringList& names)
{
    t.addField("NAME", kh::db::FieldType::String, 20);
    t.Open();
    for (const QString& n : names) {
        t.Append();
        t.FieldByName("NAME").setAsString(n);
        t.Post();
    }
}

} // namespace

TEST(DatabaseSearch, StopsOnAMatchUnlessTheUserGoesOn)
{
    test::ScriptedPrompts prompts;
    kh::db::MemTable t;
    fill(t, {"Apfel", "Birne", "birne", "Kiwi"});
    RecordingProgress progress;

    prompts.answers = {PromptYes, PromptNo}; // go on after the first match, stop at the second
    EXPECT_TRUE(DatabaseSearch(t, "NAME", "BIRNE", &progress));
    // Case is ignored: Birne in record 2 is passed with the yes, and the no stops at birne in
    // record 3.
    EXPECT_EQ(t.RecNo(), 3);
    EXPECT_EQ(progress.caption, "Suchen nach : NAME");
    EXPECT_EQ(prompts.texts(), (QStringList{"weiter", "weiter"}));
    EXPECT_TRUE(progress.finished);
    EXPECT_FALSE(t.ControlsDisabled());
}

TEST(DatabaseSearch, NoMatchEndsAtTheLastRecordAndCancelStopsAtOnce)
{
    test::ScriptedPrompts prompts;
    kh::db::MemTable t;
    fill(t, {"Apfel", "Birne", "Kiwi"});
    EXPECT_FALSE(DatabaseSearch(t, "NAME", "Mango"));
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.RecNo(), 3);

    RecordingProgress progress;
    progress.cancelAt = 2;
    EXPECT_FALSE(DatabaseSearch(t, "NAME", "Kiwi", &progress));
    // The cancel comes at the second record, before Kiwi in record 3 is reached, so the result is
    // false although a match exists.
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_TRUE(prompts.shown.isEmpty());
}
