#pragma once
// Prompts for tests: keeps every text shown and answers questions with yes
// (or no, when answerYes is cleared).

#include "core/app/Prompts.h"

#include <QStringList>

namespace kh::test {

class AnsweringPrompts : public Prompts
{
public:
    int show(PromptKind, const QString&, const QString& text, int buttons) override
    {
        texts << text;
        return (buttons & PromptYes) ? (answerYes ? PromptYes : PromptNo) : PromptOk;
    }
    QStringList texts;
    bool answerYes = true;
};

} // namespace kh::test
