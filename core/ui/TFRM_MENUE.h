#pragma once
// The main window of the main program: menu with the user's rights, system
// board, status bar, background picture, the login sequence and the menu
// actions (module windows, satellites, log-off, tenant change).

#include "core/app/FavouritesFile.h"
#include "core/ui/MainMenuBuilder.h"

#include <QMainWindow>
#include <QString>

#include <functional>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolBar;
class QToolButton;
class QFrame;

namespace kh {

class MainSession;
class StatusBar;
struct MenuEntryDef;
struct DocumentEntry;

class TFRM_MENUE : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFRM_MENUE(MainSession& session, QWidget* parent = nullptr);

    // Opens a module window of the given class modally with the main window
    // as owner; the program registers the windows it has.
    using WindowOpener = std::function<void(QWidget* owner, const MenuEntryDef& entry)>;
    static void registerWindow(const QString& windowClass, WindowOpener opener);

    void FormActivate();
    void UserAnmeldung();
    void MenueCaption(QWidget* form);
    void SetzeMenueRechte();
    void SetzeVersion();
    void SetzeSprache();
    void SetzeBackground();
    void BeendenExecute();
    // The sales and purchase document entries for one document kind.
    void AufrufVKBeleg(QChar art);
    void AufrufEKBeleg(QChar art);
    void FormShow();

    // The favourites toolbar of the logged-in user (KHTOOLBAR.INI in the
    // user directory): read the file, one button per favourite entry, all
    // buttons removed, and the whole rebuilt with the visibility from the file.
    void LoadFavoriten();
    void MakeFavoriten(QAction* entry);
    void MakeToolbar();
    void DestroyToolbar();
    void SetzeToolbar();
    // The favourites read last (SH_Favoriten) and whether the file shows the toolbar.
    const Favourites& favoriten() const { return m_favoriten; }
    QString favouritesFile() const;

    // Set when a login was cancelled or failed: the program ends.
    bool terminateRequested() const { return m_terminate; }

    ActionList ActionList1;
    QToolBar* KHToolBar = nullptr;
    QToolBar* TB_System = nullptr;
    QLabel* MainImage = nullptr;
    QFrame* MainPanel = nullptr;
    QLabel* lb_version = nullptr;
    QLabel* Image_Sprache = nullptr;
    QPlainTextEdit* MM_Firma = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Strip = nullptr;
    StatusBar* Statusbar = nullptr;
    QToolButton* SB_CRM = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* ToolbarSichtbar = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Density of the screen the window is on (pixels per inch).
    virtual int screenPixelsPerInch() const;

private:
    void ActionList1Execute(QAction* action);
    void runAction(const QString& name);
    void openWindow(const MenuEntryDef& entry);
    void openDocumentEntry(const DocumentEntry& document);
    void startProgram(const QString& program);
    void log(const QString& step);
    void requestTerminate();

    MainSession& m_session;
    Favourites m_favoriten;
    bool m_activated = false;
    bool m_terminate = false;
};

} // namespace kh
