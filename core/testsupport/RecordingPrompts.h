#pragma once
// Records the boxes shown while it lives and answers every question with a
// fixed button (Yes unless told otherwise); a plain notice gets OK.

#include "core/app/Prompts.h"

#include <QStringList>

namespace kh::test {

class RecordingPrompts : public Prompts
{
public:
    explicit RecordingPrompts(int answer = PromptYes) : answer(answer) { setPrompts(this); }
    ~RecordingPrompts() override { setPrompts(nullptr); }

    int show(PromptKind, const QString&, const QString& text, int buttons) override
    {
        texts << text;
        return buttons == PromptOk ? PromptOk : answer;
    }

    QStringList texts;
    int answer;
};

} // namespace kh::test
