/*
 * Hands mime data that names local files to the filesDropped callback and leaves the rest to
 * QTextEdit; what may be inserted and what happens to it go by the same droppedFiles test.
 */
#include "core/ui/RichEditControl.h"

#include <QMimeData>
#include <QUrl>

namespace kh {

RichEditControl::RichEditControl(QWidget* parent)
    : QTextEdit(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setAcceptRichText(true);
}

void RichEditControl::setEditMargins(int margin)
{
    setViewportMargins(margin, 0, margin, 0);
}

bool RichEditControl::canInsertFromMimeData(const QMimeData* source) const
{
    return !droppedFiles(source).isEmpty() || QTextEdit::canInsertFromMimeData(source);
}

void RichEditControl::insertFromMimeData(const QMimeData* source)
{
    const QStringList files = droppedFiles(source);
    // Without a callback the files go to QTextEdit like other data. From a mix of local files and
    // web links the callback gets only the local paths.
    if (!files.isEmpty() && filesDropped) {
        filesDropped(files);
        return;
    }
    QTextEdit::insertFromMimeData(source);
}

QStringList droppedFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

} // namespace kh
