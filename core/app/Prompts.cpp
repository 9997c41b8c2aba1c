/*
 * Routes every message through one global pointer that starts at a silent object, so callers need
 * no null check.
 */
#include "core/app/Prompts.h"

namespace kh {

namespace {

class SilentPrompts final : public Prompts
{
public:
    int show(PromptKind, const QString&, const QString&, int buttons) override
    {
        // Nobody to ask: a plain message counts as acknowledged, a question as declined.
        return buttons == PromptOk ? PromptOk : 0;
    }
};

SilentPrompts g_silent;
Prompts* g_prompts = &g_silent;

} // namespace

Prompts& prompts() { return *g_prompts; }

// The installed object must outlive its use here; pass null before destroying it.
void setPrompts(Prompts* p) { g_prompts = p ? p : &g_silent; }

void showInformation(const QString& text)
{
    prompts().show(PromptKind::Information, {}, text, PromptOk);
}

void showError(const QString& text)
{
    prompts().show(PromptKind::Error, {}, text, PromptOk);
}

// Closing the box returns 0 and therefore counts as No.
bool askYesNo(const QString& text, const QString& title)
{
    return prompts().show(PromptKind::Confirmation, title, text, PromptYes | PromptNo) == PromptYes;
}

} // namespace kh
