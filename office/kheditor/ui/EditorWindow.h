#pragma once
// The editor program's window: the system's rich-text editor as the main
// window, titled "KHEditor", set up from the command line.

#include "core/ui/TMainForm.h"

#include <QStringList>

#include <memory>

namespace kh::kheditor {

std::unique_ptr<kh::TMainForm> createEditorWindow(const QStringList& arguments, const QString& programDirectory);

} // namespace kh::kheditor
