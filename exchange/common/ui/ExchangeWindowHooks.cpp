/*
 * Fills the dialog hooks with the shared notice window and Qt's modal dialogs, opened without a
 * parent. login, zweiterStart and mail are left as they were.
 */
#include "exchange/common/ui/ExchangeWindowHooks.h"

#include "core/ui/TFrm_Hinweis.h"

#include <QFileDialog>
#include <QInputDialog>

namespace kh::exchange {

void setStandardDialogs(ExchangeWindowHooks& h)
{
    h.hinweis = [](const QString& text) { kh::ShowHinweis(text); };
    h.verzeichnis = [](const QString& dir) { return QFileDialog::getExistingDirectory(nullptr, QString(), dir); };
    h.oeffnen = [](const QString& dir, const QString& filter) { return QFileDialog::getOpenFileName(nullptr, QString(), dir, filter); };
    h.speichern = [](const QString& dir, const QString& filter) {
        return QFileDialog::getSaveFileName(nullptr, QString(), dir, filter);
    };
    h.eingabe = [](const QString& caption, const QString& prompt, QString& value) {
        bool ok = false;
        // The incoming value is offered as the preset. Cancelling overwrites it with an empty
        // string, so callers must go by the returned flag.
        value = QInputDialog::getText(nullptr, caption, prompt, QLineEdit::Normal, value, &ok);
        return ok;
    };
}

} // namespace kh::exchange
