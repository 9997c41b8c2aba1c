/*
 * Gathers a window's hooks by name and byte size and turns gaps into readable fault lines. A
 * wiring fills a list with chained calls and passes it to reportHooks, which hands it to the one
 * process-wide observer; faults then combines the empty required hooks with the size check.
 */
#include "program/HookList.h"

#include <utility>

namespace kh {

namespace {

// The function-local static is built on first use, so the order of static initialisation does not
// matter.
HookObserver& observer()
{
    static HookObserver o;
    return o;
}

} // namespace

HookList::HookList(QString owner, std::size_t structSize)
    : m_owner(std::move(owner))
    , m_size(structSize)
{
}

HookList& HookList::add(const char* name, bool set, QString reason, std::size_t bytes)
{
    m_entries.push_back(Entry{QString::fromUtf8(name), set, std::move(reason)});
    m_bytes += bytes;
    return *this;
}

HookList& HookList::nested(const char* name, const HookList& inner)
{
    // An entry "send" nested under "mail" is listed as "mail.send".
    const QString prefix = QString::fromUtf8(name) + u'.';
    for (const Entry& e : inner.m_entries)
        m_entries.push_back(Entry{prefix + e.name, e.set, e.optionalReason});
    // A nested struct counts with its own size, and must be complete itself.
    m_bytes += inner.m_size;
    // The line above adds the inner struct's full size, so a gap inside it cannot show in the byte
    // count; this flag carries it outwards and, once false, stays false.
    m_nestedComplete = m_nestedComplete && inner.complete();
    return *this;
}

QStringList HookList::emptyRequired() const
{
    QStringList out;
    // An optional hook given an empty reason counts as required here.
    for (const Entry& e : m_entries)
        if (!e.set && e.optionalReason.isEmpty())
            out << e.name;
    return out;
}

QStringList HookList::emptyOptional() const
{
    QStringList out;
    for (const Entry& e : m_entries)
        if (!e.set && !e.optionalReason.isEmpty())
            out << e.name + QStringLiteral(": ") + e.optionalReason;
    return out;
}

bool HookList::complete() const
{
    // The sums must match exactly: of three 32-byte hooks in a 96-byte struct, listing two gives
    // 64 and fails. Size 0 skips only this comparison, not the nested check.
    return (m_size == 0 || m_bytes == m_size) && m_nestedComplete;
}

QStringList HookList::faults(const QString& window) const
{
    QStringList out;
    const QStringList empty = emptyRequired();
    if (!empty.isEmpty())
        out << QStringLiteral("%1 (%2) has empty hooks: %3").arg(window, m_owner, empty.join(QStringLiteral(", ")));
    if (!complete())
        out << QStringLiteral("%1 lists %2 of %3 bytes: a member is missing from its hook list")
                   .arg(m_owner)
                   .arg(m_bytes)
                   .arg(m_size);
    return out;
}

void setHookObserver(HookObserver o)
{
    observer() = std::move(o);
}

void reportHooks(const QString& window, const HookList& hooks)
{
    // Calling an empty std::function throws, so an unset observer is skipped.
    if (observer())
        observer()(window, hooks);
}

} // namespace kh
