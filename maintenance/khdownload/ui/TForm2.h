#pragma once
// The download window: shown modally for each run, it downloads, checks and
// installs the chosen files, shows the speed and progress and can be
// cancelled; closing it after a cancel removes the partial download.

#include "maintenance/khdownload/rules/Installation.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kh::khdownload {

class TKHDownload;

class TForm2 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm2(TKHDownload& main);

    // The whole run over the main window's chosen files.
    void download();
    void Button1Click();   // "Abbrechen"
    void Button2Click();   // "Abschließen"

    bool abgebrochen() const { return m_cancel; }
    const LaufErgebnis& ergebnis() const { return m_result; }

    QProgressBar* Animate1 = nullptr;
    QLabel* Speedstatus = nullptr;
    QLabel* Status = nullptr;
    QLabel* Datei = nullptr;
    QProgressBar* Progress_file = nullptr;
    QProgressBar* Progress_all = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void aufraeumen();

    TKHDownload& m_main;
    bool m_cancel = false;
    bool m_running = false;
    LaufErgebnis m_result;
    QString m_letzterPfad;
};

} // namespace kh::khdownload
