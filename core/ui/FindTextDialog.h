#pragma once
// The editor's search dialog: the text to look for and "Weitersuchen". It
// has no options: the editor always matches case and searches forward.
// Stays open beside the editor until closed.

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace kh {

class FindTextDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FindTextDialog(QWidget* parent = nullptr);

    QString FindText() const;
    void setFindText(const QString& text);

    QLineEdit* Suchtext = nullptr;
    QPushButton* BT_Weiter = nullptr;
    QPushButton* BT_Abbrechen = nullptr;

    std::function<void()> onFind;
};

} // namespace kh
