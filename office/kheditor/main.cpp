// KHEDITOR: the rich-text editor on its own, started by the serial letters
// with the report directory (a new text) or a text file (to edit it).
#include "office/kheditor/ui/EditorWindow.h"

#include "core/ui/ProgramStartup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kh::prepareApplication(app, QStringLiteral("KHEditor"));
    QApplication::setApplicationDisplayName(QStringLiteral("KHEditor"));
    auto window = kh::kheditor::createEditorWindow(app.arguments().mid(1), QCoreApplication::applicationDirPath());
    window->show();
    return app.exec();
}
