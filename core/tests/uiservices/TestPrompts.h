#pragma once
// Records the boxes shown while it lives and answers every question with No.

#include "core/app/Prompts.h"

#include <QStringList>

namespace kh::test {

class RecordingPrompts : public Prompts
{
public:
    RecordingPrompts() { setPrompts(this); }
    ~RecordingPrompts() override { setPrompts(nullptr); }

    int show(PromptKind, const QString&, const QString& text, int buttons) override
    {
        texts << text;
        return buttons == PromptOk ? PromptOk : PromptNo;
    }

    QStringList texts;
};

} // namespace kh::test
