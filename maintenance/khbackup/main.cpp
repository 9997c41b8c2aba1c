// KHBACKUP: backup and restore of a tenant, started from the main menu with
// the tenant number and the user name.
#include "maintenance/khbackup/ui/TFrm_Backup.h"

#include "core/app/TDM_DB.h"
#include "core/ui/ProgramStartup.h"
#include "core/ui/TFrm_Abbruch.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kh::prepareApplication(app, QStringLiteral("KHBACKUP"));
    // The modules come first because DM_DB is dereferenced further down; when they cannot be
    // created the program ends with code 1.
    if (!kh::createProgramModules(app, kh::baseModuleFactories(), {}))
        return 1;
    // The dialogs reach the window as functions. The two path hooks return an empty string when
    // the user cancels.
    kh::khbackup::BackupWindowHooks hooks;
    hooks.speichernUnter = [](const QString& proposed) {
        return QFileDialog::getSaveFileName(nullptr, QString(), proposed, QStringLiteral("Archive (*.bck)"));
    };
    hooks.verzeichnis = [](const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(nullptr, title, start);
    };
    // Only Yes gives true, so closing the question box counts as a refusal.
    hooks.ersetzen = [](const QString& entry) {
        return QMessageBox::question(nullptr, QStringLiteral("Backup/Restore"),
                                     QStringLiteral("Vorhandene Datei ersetzen?\n%1").arg(entry))
               == QMessageBox::Yes;
    };
    // mid(1) drops the program name and leaves just the arguments.
    auto window = kh::khbackup::createBackupWindow(*DM_DB, app.arguments().mid(1), hooks);
    if (!window->created())
        return 0;
    kh::TFrm_Abbruch progress;
    window->exec();
    // The log is saved after exec returns, once the window has closed.
    window->ProtokollSpeichern();
    return 0;
}
