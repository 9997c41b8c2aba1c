#pragma once
// The folder field: a line edit whose button at its right edge (or F4, or
// Alt+Down) opens the folder dialog at the folder typed and takes the one
// chosen. Typing a folder by hand stays possible.

#include <QLineEdit>

#include <functional>

class QAction;

namespace kh {

class DirectoryEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DirectoryEdit(QWidget* parent = nullptr);

    // The folder dialog's title.
    QString dialogTitle;
    // The folder dialog: title and start folder, "" when cancelled. Tests
    // and programs without a desktop put in their own.
    std::function<QString(const QString& title, const QString& start)> chooser;

    // Opens the dialog and takes the chosen folder; a cancel keeps the text.
    void chooseDirectory();
    QAction* chooseAction() const { return m_choose; }

signals:
    // A folder came from the dialog (not sent for typing).
    void directoryChosen(const QString& directory);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QAction* m_choose = nullptr;
};

} // namespace kh
