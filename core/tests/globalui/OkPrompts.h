#pragma once
// Prompts for the global widget tests: while it lives, every box shown is
// kept and answered with OK.

#include "core/app/Prompts.h"

#include <QStringList>

namespace kh::test {

struct OkPrompts : Prompts
{
    QStringList shown;
    OkPrompts() { setPrompts(this); }
    ~OkPrompts() override { setPrompts(nullptr); }
    int show(PromptKind, const QString&, const QString& text, int) override
    {
        shown << text;
        return PromptOk;
    }
};

} // namespace kh::test
