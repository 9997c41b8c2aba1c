#pragma once
// The "OK" and "Abbrechen" buttons of a chooser dialog.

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

} // namespace kh
