#pragma once
// The program's prompts: the messages and questions of the data modules as
// modal message boxes over the active window.

#include "core/app/Prompts.h"

namespace kh {

class WidgetPrompts : public Prompts
{
public:
    int show(PromptKind kind, const QString& title, const QString& text, int buttons) override;
};

} // namespace kh
