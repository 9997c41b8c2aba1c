#pragma once
// Option strings as the document rules read them: 80 places, the options
// given (counted from 1) "1", all others "0".

#include <QString>

#include <initializer_list>
#include <vector>

namespace kh::test {

inline QString optionString(const std::vector<int>& on)
{
    QString s(80, u'0');
    for (int n : on)
        s[n - 1] = u'1';
    return s;
}

inline QString optionString(std::initializer_list<int> on)
{
    return optionString(std::vector<int>(on));
}

} // namespace kh::test
