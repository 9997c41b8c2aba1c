#pragma once
// The editor's replace dialog: the text to look for, its replacement,
// "Ersetzen" (the first occurrence) and "Alle ersetzen" (every one). No
// options: the editor always matches case. Stays open beside the editor.

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace kh {

class ReplaceTextDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ReplaceTextDialog(QWidget* parent = nullptr);

    QString FindText() const;
    QString ReplaceText() const;

    QLineEdit* Suchtext = nullptr;
    QLineEdit* Ersatztext = nullptr;
    QPushButton* BT_Ersetzen = nullptr;
    QPushButton* BT_AlleErsetzen = nullptr;
    QPushButton* BT_Abbrechen = nullptr;

    // all: "Alle ersetzen" was pressed.
    std::function<void(bool all)> onReplace;
};

} // namespace kh
