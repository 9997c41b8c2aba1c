#pragma once
// Fields for a folder or a file: a line edit whose button at its right edge
// (or F4, or Alt+Down) opens the folder or file dialog at what is typed and
// takes what was chosen. Typing by hand stays possible.

#include <QLineEdit>

#include <functional>

class QAction;

namespace kh {

class PathEdit : public QLineEdit
{
    Q_OBJECT
public:
    // The dialog's title.
    QString dialogTitle;
    // The dialog: title and where it starts, "" when cancelled.
    // Tests and programs without a desktop put in their own.
    std::function<QString(const QString& title, const QString& start)> chooser;

    // Opens the dialog and takes the choice; a cancel keeps the text.
    void choose();
    QAction* chooseAction() const { return m_choose; }

signals:
    // A path came from the dialog (not sent for typing).
    void chosen(const QString& path);

protected:
    explicit PathEdit(QWidget* parent);
    void keyPressEvent(QKeyEvent* event) override;
    // Where the dialog starts: what is typed.
    virtual QString dialogStart() const { return text(); }

private:
    QAction* m_choose = nullptr;
};

// The folder field.
class DirectoryEdit : public PathEdit
{
    Q_OBJECT
public:
    explicit DirectoryEdit(QWidget* parent = nullptr);
};

// The file field: the dialog starts at the typed file's folder, or at the
// initial directory while nothing is typed.
class FileNameEdit : public PathEdit
{
    Q_OBJECT
public:
    explicit FileNameEdit(QWidget* parent = nullptr);

    QString initialDirectory;
    // The dialog's filter, as the file dialog takes it ("" for all files).
    QString filter;

protected:
    QString dialogStart() const override;
};

} // namespace kh
