// KHSTRUKTUR: adds the columns the structure file lists and the tables of a
// data directory lack. Run by hand or by an installer, optionally with the
// data directory and the tenant label; one instance per desktop user.
#include "maintenance/khstruktur/ui/TForm1.h"

#include "core/app/SingleInstance.h"
#include "core/base/DwApplication.h"
#include "core/ui/ProgramStartup.h"

#include <QApplication>
#include <QFileDialog>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kh::prepareApplication(app, QStringLiteral("KHSTRUKTUR"));
    const QStringList arguments = app.arguments().mid(1);
    kh::SingleInstance instance(QStringLiteral("KHSTRUKTUR"));
    if (!instance.claim(arguments))
        return 0;   // the running window was brought to the front

    kh::khstruktur::StrukturWindowHooks hooks;
    hooks.verzeichnis = [](const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(nullptr, title, start);
    };
    hooks.datei = [](const QString& title, const QString& start, const QString& filter) {
        return QFileDialog::getOpenFileName(nullptr, title, start, filter);
    };
    auto window = kh::khstruktur::createStrukturWindow(kh::dwGetAppDir(), arguments, hooks);
    kh::khstruktur::zweiterStartNachVorn(instance, *window);
    window->exec();
    return 0;
}
