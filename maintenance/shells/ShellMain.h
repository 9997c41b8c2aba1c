#pragma once
// What the four mains share: the application and the modules of the
// program's own table, the progress window, the window until it is closed.

#include "core/ui/ProgramStartup.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class QApplication;
class TDM_DB;

namespace kh::shells {

struct ShellHooks;

// modules: the program's data modules. window: the program's main window
// over the started modules, null when the start ended the program. Answers
// the program's exit code.
int runShell(QApplication& app, const QString& program, const ModuleFactories& modules,
             const std::function<std::unique_ptr<QDialog>(TDM_DB&, const QStringList&, const ShellHooks&)>& window);

} // namespace kh::shells
