// A click on the filter button: on by range (strict, or with open ends) or
// by list, off again without reading the edits, and a notice where an edit
// that counts holds no number.
#include "exchange/common/ui/DocumentFilterToggle.h"

#include "core/testsupport/RecordingPrompts.h"

#include <gtest/gtest.h>

using namespace kh::exchange;

namespace {

// A selection whose range filter is already on, the starting point for a click that turns it off.
DocumentSelection filteredBy(qint64 von, qint64 bis)
{
    DocumentSelection s;
    s.filtered = true;
    s.von = von;
    s.bis = bis;
    return s;
}

// One click and its expected outcome. For a refused click only accepted and the notice are
// checked, so filtered, von and bis are mere fillers there.
struct Case
{
    const char* name;
    DocumentSelection current;
    FilterEingabe eingabe;
    bool accepted;
    bool filtered;
    qint64 von, bis;
};

TEST(DocumentFilterToggle, RangeClicks)
{
    // The last flag of the input allows open ends: an empty start then counts as 0 and an empty or
    // blank end as 999999999. Without it an empty edit is refused like one that holds no number.
    const Case cases[] = {
        {"strict range, trimmed", {}, {false, {}, QStringLiteral(" 10 "), QStringLiteral("12"), false}, true, true, 10, 12},
        {"strict range, empty end", {}, {false, {}, QStringLiteral("10"), QString(), false}, false, false, 0, 0},
        {"strict range, no number", {}, {false, {}, QStringLiteral("x"), QStringLiteral("12"), false}, false, false, 0, 0},
        {"open ends, both empty", {}, {false, {}, QString(), QStringLiteral("  "), true}, true, true, 0, 999999999},
        {"open ends, one given", {}, {false, {}, QString(), QStringLiteral("40"), true}, true, true, 0, 40},
        {"open ends, no number", {}, {false, {}, QStringLiteral("1a"), QString(), true}, false, false, 0, 0},
        // Turning the filter off leaves the edits unread, so nothing there can fail.
        {"off again, edits unread", filteredBy(3, 4), {false, {}, QStringLiteral("x"), QString(), false}, true, false, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kh::test::RecordingPrompts prompts;
        const std::optional<DocumentSelection> s = toggledSelection(c.current, c.eingabe);
        // Asserted, because the lines below either read the selection or expect a notice,
        // depending on this result.
        ASSERT_EQ(s.has_value(), c.accepted);
        if (!s) {
            EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("Belegfilter fehlerhaft !")});
            continue;
        }
        // An accepted click stays silent. In the switch-off case the range remains 3 to 4 although
        // the edits hold "x" and nothing.
        EXPECT_TRUE(prompts.texts.isEmpty());
        EXPECT_EQ(s->filtered, c.filtered);
        EXPECT_FALSE(s->einzelbeleg);
        EXPECT_EQ(s->von, c.von);
        EXPECT_EQ(s->bis, c.bis);
    }
}

// In list mode the edits are not read: "x" and an empty end raise no notice.
TEST(DocumentFilterToggle, ListClicksTakeTheListEachTime)
{
    kh::test::RecordingPrompts prompts;
    DocumentSelection s;
    // An older list entry, which the click must replace and not extend: the result is 7 and 9
    // without 1.
    s.belege = {QStringLiteral("1")};
    const std::optional<DocumentSelection> on =
        toggledSelection(s, {true, {QStringLiteral("7"), QStringLiteral("9")}, QStringLiteral("x"), QString(), false});
    ASSERT_TRUE(on);
    EXPECT_TRUE(on->filtered);
    EXPECT_TRUE(on->einzelbeleg);
    EXPECT_EQ(on->belege, (QStringList{QStringLiteral("7"), QStringLiteral("9")}));
    // Switching off takes the list of the click as well, here an empty one, so 7 and 9 do not
    // survive.
    const std::optional<DocumentSelection> off = toggledSelection(*on, {true, {}, QString(), QString(), false});
    ASSERT_TRUE(off);
    EXPECT_FALSE(off->filtered);
    EXPECT_TRUE(off->belege.isEmpty());
    EXPECT_TRUE(prompts.texts.isEmpty());
}

} // namespace
