#pragma once
// How the data modules talk to the user without depending on Widgets: they
// call the installed Prompts; the program installs one that shows real
// message boxes, tests install one that records and answers by script.
// Without an installed one, messages go nowhere and questions are declined.

#include <QString>

namespace kh {

// Button bits as the system's own message box uses them.
enum PromptButton : int { PromptOk = 1, PromptCancel = 2, PromptYes = 4, PromptNo = 8 };

enum class PromptKind { Information, Warning, Error, Confirmation };

class Prompts
{
public:
    virtual ~Prompts() = default;
    // Shows text with the given buttons (a combination of PromptButton bits)
    // and returns the bit of the button pressed, 0 when the box was closed.
    virtual int show(PromptKind kind, const QString& title, const QString& text, int buttons) = 0;
};

// The installed prompts (never null).
Prompts& prompts();
// Installs p (not owned); null restores the silent default.
void setPrompts(Prompts* p);

// Shortcuts for the common boxes.
void showInformation(const QString& text);
void showError(const QString& text);
// A Yes/No confirmation; true for Yes.
bool askYesNo(const QString& text, const QString& title = {});

} // namespace kh
