/*
 * Gives a line edit a button and keys that fetch a path through a replaceable function. The base
 * class handles the trigger, the text and the signal; the derived fields supply the dialog and,
 * for files, another starting place.
 */
#include "core/ui/PathEdit.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>

namespace kh {

PathEdit::PathEdit(QWidget* parent) : QLineEdit(parent)
{
    m_choose = addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    m_choose->setToolTip(QStringLiteral("Auswählen (F4)"));
    connect(m_choose, &QAction::triggered, this, [this] { choose(); });
}

void PathEdit::choose()
{
    if (!chooser || isReadOnly())
        return;
    const QString path = chooser(dialogTitle, dialogStart());
    if (path.isEmpty())
        return;
    // Qt's file dialogs return forward slashes, so on Windows this turns them into backslashes.
    // The signal carries the converted text.
    setText(QDir::toNativeSeparators(path));
    emit chosen(text());
}

void PathEdit::keyPressEvent(QKeyEvent* event)
{
    const bool f4 = event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier;
    const bool altDown = event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier;
    if (f4 || altDown) {
        choose();
        // The key is consumed even if choose() did nothing, as in a read-only field.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

DirectoryEdit::DirectoryEdit(QWidget* parent) : PathEdit(parent)
{
    chooser = [this](const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(this, title, start);
    };
}

FileNameEdit::FileNameEdit(QWidget* parent) : PathEdit(parent)
{
    chooser = [this](const QString& title, const QString& start) {
        return QFileDialog::getOpenFileName(this, title, start, filter);
    };
}

QString FileNameEdit::dialogStart() const
{
    // Blanks alone count as nothing typed.
    return text().trimmed().isEmpty() ? initialDirectory : text();
}

} // namespace kh
