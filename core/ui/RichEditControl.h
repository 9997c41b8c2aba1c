#pragma once
// The editor's rich-text control: a QTextEdit whose text keeps a margin of
// its own left and right, and that hands files dropped onto it to its window
// instead of pasting their names as text.

#include <QStringList>
#include <QTextEdit>

#include <functional>

namespace kh {

class RichEditControl : public QTextEdit
{
    Q_OBJECT
public:
    explicit RichEditControl(QWidget* parent = nullptr);

    // The formatting rectangle: the client area less `margin` pixels left and right.
    void setEditMargins(int margin);

    std::function<void(const QStringList& files)> filesDropped;

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

// The local files among dropped data.
QStringList droppedFiles(const QMimeData* data);

} // namespace kh
