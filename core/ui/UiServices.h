#pragma once
// What the windows of the core need from the rest of the program: the error
// handler, the help system, the notes dialog, the per-user window sizes and
// the grid service. The program plugs the real services in at start-up;
// until then each has a plain default, and tests put in their own.

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace kh {

class DBGrid;

// The [SYSTEM] switches and the operating-system tag that decide how page
// controls are painted.
struct TabPaintSettings
{
    bool win7Check = false;
    bool paintOff = false;
    QString osTag;
};

struct UiServices
{
    // Shows an error to the user and writes it to the error log.
    // Default: a plain error box.
    std::function<void(const QString& message, const QString& errorClass)> reportError;
    // The help context of the window being created; 1000 when none is known.
    std::function<int()> helpContext;
    // Makes the given window's own context the help context (on activation).
    // Default: nothing.
    std::function<void(QWidget* form)> loadHelpContext;
    // Shows the help topic of a context number. Default: nothing.
    std::function<void(int context)> showContextHelp;
    // Shows the table of contents of the help. Default: nothing.
    std::function<void()> showHelpContents;
    // Opens the dialog for a new note without presets. Default: nothing.
    std::function<void()> newNote;
    // Restores / stores a window's size and position for the logged-in user.
    std::function<void(QWidget* form)> readFormSize;
    std::function<void(QWidget* form)> writeFormSize;
    // Hands a grid of a window to the grid service: its column layout for this
    // window, the title popup and the export entries.
    std::function<void(QWidget* form, DBGrid* grid)> prepareGrid;
    std::function<TabPaintSettings()> tabPaintSettings;
    // Windows follow the screen density; the main window switches this on at
    // start-up and it stays on.
    bool screenScaling = true;
};

UiServices& uiServices();

// The program's main window (the visible top-level main window), or null.
QWidget* applicationMainWindow();

// The help context to use now (1000 when no provider is installed).
int currentHelpContext();

// Hands an error to the application's error handler with the location tag
// put directly in front of its message, and the tags of the OuterErrorTag
// scopes around it before that. Never throws.
void reportTaggedError(const QString& tag, const std::exception& error) noexcept;
void reportError(const QString& message, const QString& errorClass = QString()) noexcept;

// Runs f and reports any error it raises with the tag; false when it failed.
template<class F>
bool runTagged(const QString& tag, F&& f) noexcept
{
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        reportTaggedError(tag, e);
    } catch (...) {
        reportError(tag + QStringLiteral("unknown error"));
    }
    return false;
}

// Runs f and drops any error it raises (for the steps whose failure the user
// is not told about).
template<class F>
void runIgnoringErrors(F&& f) noexcept
{
    try {
        f();
    } catch (...) {
    }
}

} // namespace kh
