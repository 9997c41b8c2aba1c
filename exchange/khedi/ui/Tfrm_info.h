#pragma once
// The program's info box.

#include <QDialog>

class QPlainTextEdit;

namespace kh::khedi {

class Tfrm_info : public QDialog
{
    Q_OBJECT

public:
    explicit Tfrm_info(QWidget* parent = nullptr);
    QPlainTextEdit* Memo = nullptr;
};

} // namespace kh::khedi
