#pragma once
// The service hooks a window takes from the program (the std::function
// members of its *Umgebung or *Services struct), listed by name. A hook left
// empty makes the window silently do nothing where it calls it, so every
// wiring lists the hooks of what it builds, and marks those the window may go
// without, each with its reason. The program's wiring test opens every
// window and fails on an empty hook that is not marked.
//
// A list also adds up the sizes of the members it names: when they do not
// make up the whole struct, a member was added to the struct and not here.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <vector>

namespace kh {

class HookList
{
public:
    // The struct's name and size; 0 for hooks that are no struct of their own
    // (a window's public hook members): then no completeness is checked.
    HookList(QString owner, std::size_t structSize);

    const QString& owner() const { return m_owner; }

    // A hook the window calls: it must be set.
    template<class Sig>
    HookList& required(const char* name, const std::function<Sig>& hook)
    {
        return add(name, bool(hook), QString(), sizeof(hook));
    }
    // A hook the window may go without (it has its own default, or the
    // system lets the command do nothing); reason says which.
    template<class Sig>
    HookList& optional(const char* name, const std::function<Sig>& hook, const char* reason)
    {
        return add(name, bool(hook), QString::fromUtf8(reason), sizeof(hook));
    }
    // A plain member (a directory, a table): only counted for completeness.
    template<class T>
    HookList& value(const char*, const T& member)
    {
        m_bytes += sizeof(member);
        return *this;
    }
    // The hooks of a nested struct, under its member name.
    HookList& nested(const char* name, const HookList& inner);

    // The required hooks that are empty.
    QStringList emptyRequired() const;
    // The optional hooks that are empty, with their reasons ("name: reason").
    QStringList emptyOptional() const;
    // Whether the named members make up the struct (always true without a size).
    bool complete() const;
    // What is wrong with the wiring of the window the list was reported for:
    // one line naming its empty required hooks, one when the list misses a
    // member of its struct; nothing when it is sound.
    QStringList faults(const QString& window) const;
    std::size_t listedBytes() const { return m_bytes; }
    std::size_t structSize() const { return m_size; }

private:
    struct Entry
    {
        QString name;
        bool set = false;
        QString optionalReason;   // empty: required
    };
    HookList& add(const char* name, bool set, QString reason, std::size_t bytes);

    QString m_owner;
    std::size_t m_size = 0;
    std::size_t m_bytes = 0;
    std::vector<Entry> m_entries;
    bool m_nestedComplete = true;
};

// Where the wirings report the hooks of each window they build; the program
// itself leaves it unset (nothing is reported), the wiring test listens.
using HookObserver = std::function<void(const QString& window, const HookList& hooks)>;
void setHookObserver(HookObserver observer);
void reportHooks(const QString& window, const HookList& hooks);

} // namespace kh
