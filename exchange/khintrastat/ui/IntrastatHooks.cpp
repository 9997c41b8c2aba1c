/*
 * Binds the hooks that the Intrastat windows call to the real dialogs, the desktop's handlers and
 * program starts. Only the callbacks are filled here; login, the single-instance settings and
 * zweiterStart keep their defaults.
 */
#include "exchange/khintrastat/ui/IntrastatHooks.h"

#include "core/ui/GlobalWidgets.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/ui/TFrm_Hinweis.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>
#include <QFileInfo>

namespace kh::khintrastat {

IntrastatHooks programHooks()
{
    IntrastatHooks h;
    h.druck = [](kh::report::DataSource* data, const QString& mask, const QString& caption) {
        kh::ZeigeDruckDialog(data, nullptr, mask, caption);
    };
    h.dokument = [](const QString& file) { kh::OpenDokument(file); };
    h.programm = [](const QString& program, const QStringList& arguments) {
        // The path is split for ExecuteFile: /opt/x/tool gives tool from fileName() and /opt/x
        // from absolutePath(), which goes in as the third argument.
        const QFileInfo info(program);
        kh::ExecuteFile(info.fileName(), arguments, info.absolutePath());
    };
    h.web = [](const QString& address) { return QDesktopServices::openUrl(QUrl(address)); };
    h.hinweis = [](const QString& text) { kh::ShowHinweis(text); };
    h.oeffnen = [](const QString& dir, const QString& filter) {
        return QFileDialog::getOpenFileName(nullptr, QString(), dir, filter);
    };
    h.speichern = [](const QString& dir, const QString& filter) {
        return QFileDialog::getSaveFileName(nullptr, QString(), dir, filter);
    };
    return h;
}

} // namespace kh::khintrastat
