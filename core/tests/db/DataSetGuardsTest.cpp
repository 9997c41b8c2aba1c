// The scoped dataset guards hand the dataset back as they found it, however
// the step inside them ends.
#include "core/db/DataSetGuards.h"
#include "core/db/MemTable.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kh::db;

namespace {

// A type of its own, so that an expected failure cannot be confused with a DbError raised by the
// dataset itself.
struct Failure : std::runtime_error
{
    Failure()
        : std::runtime_error("step failed")
    {
    }
};

// A table of crates 1..5; the filter "even crates" is switched on.
void fillCrates(MemTable& t)
{
    t.addField(QStringLiteral("K_NR"), FieldType::Integer);
    t.Open();
    for (int nr = 1; nr <= 5; ++nr) {
        t.Append();
        t.FieldByName(QStringLiteral("K_NR")).setValue(nr);
        t.Post();
    }
}

// Of the crates 1 to 5 this keeps 2 and 4, which is where the row count 2 in the filter test comes
// from.
bool even(DataSet& ds)
{
    return ds.FieldByName(QStringLiteral("K_NR")).asInteger() % 2 == 0;
}

template<class F>
void failingStep(F&& step)
{
    EXPECT_THROW(
        {
            step();
            throw Failure();
        },
        Failure);
}

TEST(HandlersDetached, WritesRunWithoutTheHandlersAndTheyComeBackNestedAndAfterAFailure)
{
    MemTable t;
    fillCrates(t);
    int edits = 0, posts = 0, afterPosts = 0;
    t.BeforeEdit = [&](DataSet&) { ++edits; };
    t.BeforePost = [&](DataSet&) { ++posts; };
    t.AfterPost = [&](DataSet&) { ++afterPosts; };
    // One call runs the three counted handlers once each if they are attached. It starts with
    // First, so repeated calls write the same row.
    auto write = [&] {
        t.First();
        t.Edit();
        t.FieldByName(QStringLiteral("K_NR")).setValue(11);
        t.Post();
    };

    failingStep([&] {
        // The outer guard takes away just BeforePost, while the inner one, given no list, silences
        // the three handlers together. Once the inner guard ends, BeforeEdit and AfterPost count
        // again and BeforePost stays off until the outer one ends as well.
        HandlersDetached outer(t, {&DataSet::BeforePost});
        {
            HandlersDetached inner(t);
            write();
            EXPECT_EQ(edits + posts + afterPosts, 0);
        }
        // The inner guard gives back what the outer one left: no post rule yet.
        write();
        EXPECT_EQ(edits, 1);
        EXPECT_EQ(posts, 0);
        EXPECT_EQ(afterPosts, 1);
    });
    write();
    // This is the first write with both guards gone: edits and afterPosts rise from 1 to 2, and
    // posts counts its first call.
    EXPECT_EQ(edits, 2);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(afterPosts, 2);
}

TEST(FilterKept, TheFilterAndItsSwitchComeBackAfterTheStep)
{
    const struct
    {
        const char* name;
        FilterKept::Start start;
        int rowsInside;
        bool fails;
    } cases[] = {
        {"unfiltered inside", FilterKept::Start::Unfiltered, 5, false},
        {"unfiltered inside, step fails", FilterKept::Start::Unfiltered, 5, true},
        {"as it is inside, step fails", FilterKept::Start::AsItIs, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemTable t;
        fillCrates(t);
        t.OnFilterRecord = even;
        t.setFiltered(true);
        auto step = [&] {
            // The guard lives inside the lambda, so it is destroyed on a normal return and also
            // while Failure unwinds the stack. The checks after the step then see what it
            // restored.
            FilterKept kept(t, c.start);
            EXPECT_EQ(t.RecordCount(), c.rowsInside);
            // The step may put a filter of its own in place.
            t.setFiltered(false);
            t.OnFilterRecord = [](DataSet& ds) { return ds.FieldByName(QStringLiteral("K_NR")).asInteger() == 5; };
            t.setFiltered(true);
            EXPECT_EQ(t.RecordCount(), 1);
            if (c.fails)
                throw Failure();
        };
        if (c.fails)
            EXPECT_THROW(step(), Failure);
        else
            step();
        EXPECT_TRUE(t.Filtered());
        // The step left a filter switched on too, so Filtered alone proves little. Two rows
        // instead of one show that the handler even is back in place of the one for crate 5.
        EXPECT_EQ(t.RecordCount(), 2);
        QList<qint64> nummern;
        for (t.First(); !t.Eof(); t.Next())
            nummern << t.FieldByName(QStringLiteral("K_NR")).asInteger();
        EXPECT_EQ(nummern, (QList<qint64>{2, 4}));
    }
}

TEST(ControlsDisabled, ListenersHearNothingMeanwhileAndOnceAfterwardsEvenWhenTheStepFails)
{
    struct Listener : DataSetListener
    {
        int events = 0;
        void dataSetEvent(DataSet&, DataSetEvent, const Field*) override { ++events; }
    };
    MemTable t;
    fillCrates(t);
    Listener grid;
    t.addListener(&grid);
    failingStep([&] {
        ControlsDisabled still(t);
        // The empty loop moves the cursor through the rows, which listeners would normally be told
        // about.
        for (t.First(); !t.Eof(); t.Next()) {
        }
        EXPECT_EQ(grid.events, 0);
    });
    EXPECT_GT(grid.events, 0);
    // The count is taken after the guard has ended, so a further event from First shows that
    // normal reporting is back and not just one delayed event.
    const int heard = grid.events;
    t.First();
    EXPECT_GT(grid.events, heard);
    t.removeListener(&grid);
}

} // namespace
