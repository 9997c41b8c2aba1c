#pragma once
// KHADSMGMT's window: the connection path, the installation grid, the
// database grid (in use, most used, configured, waiting) and the users with
// the tables the selected one has open. While connected a timer refreshes
// the visible tab.

#include "maintenance/khadsmgmt/rules/AdsMgmt.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimer;

namespace kh::adsmgmt {

class TfrmMain : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // "Verbinden".
    void btConnectClick();
    // One tick of the timer.
    void TimerTimer();
    void RefreshUserList();
    void lbUserClick();
    void ShowInstallationInfo();
    void ShowActivity();

    TAdsMgmt* AdsMgmt1 = nullptr;
    QLineEdit* edConnectPath = nullptr;
    QPushButton* btConnect = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QTableWidget* sgInstallationInfo = nullptr;
    QTableWidget* sgConfigInfo = nullptr;
    QListWidget* lbUser = nullptr;
    QListWidget* lbTables = nullptr;
    QTimer* Timer1 = nullptr;

    enum Tab { TabInstallation = 0, TabDatenbank = 1, TabBenutzer = 2 };

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetupConfigGrid();
    void pollFailed(const std::exception& e);

    // A poll failed: its message was shown, and polling waits for "Verbinden".
    bool m_pollStopped = false;
};

std::unique_ptr<TfrmMain> createMonitorWindow();

} // namespace kh::adsmgmt
