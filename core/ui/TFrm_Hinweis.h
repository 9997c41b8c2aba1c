#pragma once
// The framed notice window: a longer explanation with an OK button, shown by
// windows before a long run or when they open.

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace kh {

class TFrm_Hinweis : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Hinweis(QWidget* parent = nullptr);

    QLabel* LB_Hinweis = nullptr;
    QPushButton* OKButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// Shows the text in the notice window and returns when the user presses OK
// or closes it.
void ShowHinweis(const QString& text);

} // namespace kh
