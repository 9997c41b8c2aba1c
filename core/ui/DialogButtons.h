#pragma once
// The "OK" and "Abbrechen" buttons of a chooser dialog.

#include <QString>

#include <functional>

class QDialog;
class QPushButton;
class QWidget;

namespace kh {

struct OkCancelButtons
{
    QPushButton* ok;
    QPushButton* cancel;
};

// Buttons BB_OK and BB_Cancel on parent that accept and reject dialog; neither
// is a default button, so Enter in the dialog's fields does not close it.
OkCancelButtons makeOkCancelButtons(QDialog* dialog, QWidget* parent);

// The same with a cancel text of the dialog's own; a set ok runs in place of
// accepting (a dialog that checks the choice first).
OkCancelButtons makeOkCancelButtons(QDialog* dialog, QWidget* parent, const QString& cancelText,
                                    std::function<void()> ok = {});

} // namespace kh
