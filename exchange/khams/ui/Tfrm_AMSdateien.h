#pragma once
// The viewer "AMS-Schnittstellendateien": Ernte.txt and Verkauf.txt of a
// directory side by side, read only, with the caret's line and column.

#include <QDialog>

class QLabel;
class QLineEdit;
namespace kh { class DirectoryEdit; }
class QPlainTextEdit;
class QPushButton;

namespace kh::khams {

class Tfrm_AMSdateien : public QDialog
{
    Q_OBJECT

public:
    explicit Tfrm_AMSdateien(const QString& directory, QWidget* parent = nullptr);

    void OeffnenClick();
    void SchliessenClick();
    void positionZeigen(QPlainTextEdit* editor);

    kh::DirectoryEdit* DE_AMS = nullptr;
    QPushButton *Bt_Oeffnen = nullptr, *Bt_Schliessen = nullptr, *Bt_Close = nullptr;
    QLabel* LB_Position = nullptr;
    QPlainTextEdit *RE_Ernte = nullptr, *RE_Verkauf = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString m_directory;
    bool m_activated = false;
};

} // namespace kh::khams
