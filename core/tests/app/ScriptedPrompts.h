#pragma once
// Prompts for tests: records every box and answers questions from a script.

#include "core/app/Prompts.h"

#include <QList>
#include <QString>

namespace kh::test {

class ScriptedPrompts : public Prompts
{
public:
    struct Shown
    {
        PromptKind kind;
        QString title;
        QString text;
        int buttons;
    };

    ScriptedPrompts() { setPrompts(this); }
    ~ScriptedPrompts() override { setPrompts(nullptr); }

    // Answers for the next questions, in order; further questions get defaultAnswer.
    QList<int> answers;
    int defaultAnswer = 0;
    QList<Shown> shown;

    int show(PromptKind kind, const QString& title, const QString& text, int buttons) override
    {
        shown.append({kind, title, text, buttons});
        if (buttons == PromptOk)
            return PromptOk;
        return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
    }

    QStringList texts() const
    {
        QStringList t;
        for (const Shown& s : shown)
            t << s.text;
        return t;
    }
};

} // namespace kh::test
