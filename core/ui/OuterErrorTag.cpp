/*
 * Keeps one tag string per thread; a scope appends its tag and later cuts back to the length it
 * found, so scopes must end in reverse order.
 */
#include "core/ui/OuterErrorTag.h"

namespace kh {

namespace {

QString& tags()
{
    thread_local QString t;
    return t;
}

} // namespace

OuterErrorTag::OuterErrorTag(const QString& tag) : m_length(tags().size())
{
    tags() += tag;
}

OuterErrorTag::~OuterErrorTag()
{
    tags().truncate(m_length);
}

QString OuterErrorTag::prefix()
{
    return tags();
}

} // namespace kh
