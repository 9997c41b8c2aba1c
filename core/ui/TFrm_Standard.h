#pragma once
// The base of nearly every window of the system: the top panel with the
// notes, help and close buttons, the status bar, the keyboard rules (Enter
// moves on, F1 help, Ctrl+F12 closes), the design size that is also the
// smallest size, the size and position kept per user, and the preparation of
// grids and page controls.
//
// Derived windows put their controls into Client (and may add to Panel1),
// set DesignHeight/DesignWidth in their constructor, and call the inherited
// handlers first when they override FormShow, FormActivate, FormClose or
// FormKeyPress. They call InitFormular(this) in FormActivate.

#include "core/ui/FormRules.h"

#include <QDialog>
#include <QString>

class QAbstractItemView;
class QAction;
class QFrame;
class QKeyEvent;
class QTabWidget;
class QTableView;
class QToolButton;

namespace kh {

class StatusBar;

class TFrm_Standard : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Standard(QWidget* parent = nullptr);
    ~TFrm_Standard() override;

    // Components (names as the derived windows know them).
    QFrame* Panel1 = nullptr;    // top, height 41
    QFrame* Panel2 = nullptr;    // right part of Panel1 with the three buttons
    QToolButton* SB_Notiz = nullptr;
    QToolButton* SB_HELP = nullptr;
    QToolButton* SB_CLOSE = nullptr;
    QWidget* Client = nullptr;   // the window's own controls go here
    StatusBar* SB1 = nullptr;
    // Actions of the standard action list.
    QAction* Info = nullptr;
    QAction* Help = nullptr;       // F1
    QAction* schliessen = nullptr; // Ctrl+F12

    // Design size of the client area; also the smallest size the user can
    // give the window while MinSize is on.
    int DesignHeight = 520;
    int DesignWidth = 750;
    bool MinSize = true;

    // Handlers. Errors of FormKeyPress and HelpExecute reach the application's
    // error handler with their tags.
    virtual void FormShow();
    virtual void FormActivate();
    virtual void FormClose();
    // The Enter rules; true when the key was taken.
    virtual bool FormKeyPress(QKeyEvent* event);
    void ShowHint();
    void HelpExecute();
    void schliessenExecute();
    void SB_NotizClick();

    // The smallest size while MinSize is on: the design size, or more where
    // the controls need it, as far as the screen has room.
    QSize minimumTrackingSize() const;
    QSize naturalSize() const;

    // Prepares grids and page controls of the given window.
    static void InitFormular(QWidget* form);

    // Focus colours of an edit control: yellow while it has the focus, the
    // window colour afterwards. Controls without an edit background are left
    // alone.
    static void SetEnterColor(QWidget* control);
    static void SetExitColor(QWidget* control);

    // The tab painters a derived window can give its page controls.
    static void setTabPainter(QTabWidget* pages, TabPainter painter);
    static TabPainter tabPainter(const QTabWidget* pages);

    // Keeps room for the given number of rows in a grid or list, titles and
    // scroll bar included, so that a window crowded by its other controls
    // still shows rows instead of squeezing the view to its titles.
    static void keepRowsVisible(QAbstractItemView* view, int rows);

    void done(int result) override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Density of the screen the window is on (pixels per inch).
    virtual int screenPixelsPerInch() const;

private:
    void applyMinimumSize();
    void moveGridColumn(QTableView* grid, bool backward);
    bool m_closing = false;
};

} // namespace kh
