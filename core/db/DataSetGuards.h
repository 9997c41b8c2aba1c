#pragma once
// Scoped changes of a dataset's behaviour: what the guard changes at its
// start comes back at its end, however the scope is left. They stand where a
// step must run without some of a dataset's rules, without its display
// following every move, or without its filter, and must hand the dataset
// back as it found it even when the step fails.

#include "core/db/DataSet.h"

#include <exception>
#include <initializer_list>
#include <utility>
#include <vector>

namespace kh::db {

namespace detail {
// Runs a guard's restoring step. While the scope is left by an error, an error
// of the restoring step is dropped: the first one is what the caller must see.
// Otherwise it goes on to the caller.
template<class F>
void restoreStep(int uncaughtAtStart, F&& step)
{
    try {
        step();
    } catch (...) {
        if (std::uncaught_exceptions() > uncaughtAtStart)
            return;
        throw;
    }
}
} // namespace detail

// Detaches handlers of one kind (event handlers, error handlers) of a
// dataset for the guard's lifetime; the handlers in place at its start are
// put back at its end (nested guards unwind in order).
template<class Handler>
class SlotsDetached
{
public:
    using Slot = Handler DataSet::*;

    SlotsDetached(DataSet& ds, std::initializer_list<Slot> which)
        : m_ds(ds)
    {
        m_kept.reserve(which.size());
        for (Slot s : which)
            m_kept.emplace_back(s, std::exchange(ds.*s, nullptr));
    }
    ~SlotsDetached()
    {
        for (auto& [slot, handler] : m_kept)
            m_ds.*slot = std::move(handler);
    }
    SlotsDetached(const SlotsDetached&) = delete;
    SlotsDetached& operator=(const SlotsDetached&) = delete;

private:
    DataSet& m_ds;
    std::vector<std::pair<Slot, Handler>> m_kept;
};

// Event handlers; by default the edit, post and delete handlers: writes
// without the dataset's rules.
class HandlersDetached : public SlotsDetached<DataSet::Handler>
{
public:
    explicit HandlersDetached(DataSet& ds)
        : HandlersDetached(ds, {&DataSet::BeforeEdit, &DataSet::BeforePost, &DataSet::AfterPost, &DataSet::BeforeDelete})
    {
    }
    HandlersDetached(DataSet& ds, std::initializer_list<Slot> which)
        : SlotsDetached(ds, which)
    {
    }
};

// Error handlers (OnPostError, OnEditError, OnDeleteError).
using ErrorHandlersDetached = SlotsDetached<DataSet::ErrorHandler>;

// The details do not follow their master for the guard's lifetime; at its
// end each follows once where its link values moved (holdMasterLink).
class MasterLinksHeld
{
public:
    MasterLinksHeld(std::initializer_list<DataSet*> details)
        : m_details(details)
    {
        for (DataSet* d : m_details)
            d->holdMasterLink();
    }
    ~MasterLinksHeld() noexcept(false)
    {
        // every detail is released, the first error goes on
        std::exception_ptr first;
        for (DataSet* d : m_details) {
            try {
                d->releaseMasterLink();
            } catch (...) {
                if (!first)
                    first = std::current_exception();
            }
        }
        if (first)
            detail::restoreStep(m_uncaught, [&] { std::rethrow_exception(first); });
    }
    MasterLinksHeld(const MasterLinksHeld&) = delete;
    MasterLinksHeld& operator=(const MasterLinksHeld&) = delete;

private:
    std::vector<DataSet*> m_details;
    int m_uncaught = std::uncaught_exceptions();
};

// The dataset's listeners (grids, bound controls) hear nothing for the
// guard's lifetime; what fell meanwhile reaches them once at its end.
class ControlsDisabled
{
public:
    explicit ControlsDisabled(DataSet& ds)
        : m_ds(ds)
    {
        ds.DisableControls();
    }
    ~ControlsDisabled() noexcept(false)
    {
        detail::restoreStep(m_uncaught, [this] { m_ds.EnableControls(); });
    }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    DataSet& m_ds;
    int m_uncaught = std::uncaught_exceptions();
};

// Keeps a dataset's filter (its switch and its record filter) and puts both
// back at the end; meanwhile the step may switch or replace it. Switched off
// at the start unless told to leave it as it is.
class FilterKept
{
public:
    enum class Start { Unfiltered, AsItIs };

    explicit FilterKept(DataSet& ds, Start start = Start::Unfiltered)
        : m_ds(ds)
        , m_filtered(ds.Filtered())
        , m_filter(ds.OnFilterRecord)
    {
        if (start == Start::Unfiltered)
            ds.setFiltered(false);
    }
    ~FilterKept() noexcept(false)
    {
        // Switched off first so the old record filter is not applied half-set;
        // the record filter is back even when re-reading the rows fails.
        detail::restoreStep(m_uncaught, [this] {
            try {
                m_ds.setFiltered(false);
            } catch (...) {
                m_ds.OnFilterRecord = std::move(m_filter);
                throw;
            }
            m_ds.OnFilterRecord = std::move(m_filter);
            m_ds.setFiltered(m_filtered);
        });
    }
    FilterKept(const FilterKept&) = delete;
    FilterKept& operator=(const FilterKept&) = delete;

private:
    DataSet& m_ds;
    bool m_filtered;
    std::function<bool(DataSet&)> m_filter;
    int m_uncaught = std::uncaught_exceptions();
};

} // namespace kh::db
