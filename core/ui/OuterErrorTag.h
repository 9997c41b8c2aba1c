#pragma once
// The tag of a handler around a whole action whose steps report their own
// errors where they happen, such as a window's close button around the
// window's closing. While one lives, every error handed to reportTaggedError
// gets its tag in front, as if the error had passed that handler on its way
// out: "CHECK-(6) CHECK-(4) <message>". Scopes nest, the outer tag first.

#include <QString>

namespace kh {

class OuterErrorTag
{
public:
    explicit OuterErrorTag(const QString& tag);
    ~OuterErrorTag();
    OuterErrorTag(const OuterErrorTag&) = delete;
    OuterErrorTag& operator=(const OuterErrorTag&) = delete;

    // The tags of the living scopes of this thread, outer first.
    static QString prefix();

private:
    qsizetype m_length;
};

} // namespace kh
