/*
 * A line edit with a folder button, where the button, F4 and Alt+Down all end in chooseDirectory.
 */
#include "core/ui/DirectoryEdit.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QStyle>

namespace kh {

DirectoryEdit::DirectoryEdit(QWidget* parent) : QLineEdit(parent)
{
    chooser = [this](const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(this, title, start);
    };
    m_choose = addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    m_choose->setToolTip(QStringLiteral("Verzeichnis wählen (F4)"));
    connect(m_choose, &QAction::triggered, this, [this] { chooseDirectory(); });
}

void DirectoryEdit::chooseDirectory()
{
    // A read-only field refuses the dialog as well, whichever way it was requested.
    if (!chooser || isReadOnly())
        return;
    const QString dir = chooser(dialogTitle, text());
    if (dir.isEmpty())
        return;
    // On Windows "C:/Daten" is stored as "C:\Daten", and the signal carries that converted text.
    // setText does not emit textEdited, so listeners for user edits need directoryChosen.
    setText(QDir::toNativeSeparators(dir));
    emit directoryChosen(text());
}

void DirectoryEdit::keyPressEvent(QKeyEvent* event)
{
    // Modifiers must match exactly, so Alt+F4 still goes to the base class.
    const bool f4 = event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier;
    const bool altDown = event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier;
    if (f4 || altDown) {
        chooseDirectory();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace kh
