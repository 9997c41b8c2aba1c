// TFRM_MENUE: the favourites toolbar.
#include "core/ui/TFRM_MENUE.h"

#include "core/ui/FavouritesMenu.h"
#include "core/ui/MainSession.h"
#include "core/ui/MenuRights.h"
#include "core/ui/UiServices.h"

#include <QAction>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace kh {

namespace {

constexpr int FavouriteButtonWidth = 58;

} // namespace

// Answers an empty path when the session has no user directory, which LoadFavoriten takes as "no
// favourites". The separator is added only where it is missing: "/u/7" and "/u/7/" both lead to
// the same file.
QString TFRM_MENUE::favouritesFile() const
{
    const QString dir = m_session.UserVerzeichnis();
    if (dir.isEmpty())
        return QString();
    return dir.endsWith(QLatin1Char('/')) ? dir + FavouritesFileName : dir + QLatin1Char('/') + FavouritesFileName;
}

// Replaces the favourites as a whole; without a file the default set takes their place, so entries
// of a previous user do not stay behind.
void TFRM_MENUE::LoadFavoriten()
{
    const QString file = favouritesFile();
    m_favoriten = file.isEmpty() ? Favourites{} : readFavourites(file);
}

void TFRM_MENUE::MakeFavoriten(QAction* entry)
{
    QAction* action = entryAction(entry);
    if (!action)
        return;
    const QString name = action->objectName();
    const QString buttonName = QStringLiteral("TB_") + name;
    // Entries the rights lock are disabled and get no button; a name the
    // window already uses (the system board "TB_System") gets none either.
    if (name == NoFavouriteAction || menuEntryCaption(entry) == QLatin1String("-") || !entry->isEnabled()
        || !m_favoriten.contains(name) || findChild<QObject*>(buttonName))
        return;
    // The buttons must be gone before a rebuild: a "TB_" name that still exists makes the check
    // above skip its entry.
    auto* button = new QToolButton(KHToolBar);
    button->setObjectName(buttonName);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setMinimumWidth(FavouriteButtonWidth);
    // The toolbar wraps the button in a QWidgetAction, which DestroyToolbar unpacks again.
    KHToolBar->addWidget(button);
}

void TFRM_MENUE::MakeToolbar()
{
    LoadFavoriten();
    runIgnoringErrors([this] {
        for (QAction* entry : toolbarEntries(menuBar()))
            MakeFavoriten(entry);
    });
}

void TFRM_MENUE::DestroyToolbar()
{
    runIgnoringErrors([this] {
        // At once, not later: the rebuild that follows looks the buttons up by name.
        for (QAction* item : KHToolBar->actions()) {
            KHToolBar->removeAction(item);
            auto* holder = qobject_cast<QWidgetAction*>(item);
            // Deleting the QWidgetAction also deletes its default widget. The QPointer turns null
            // then, so the second delete does nothing instead of freeing the button twice.
            const QPointer<QWidget> button = holder ? holder->defaultWidget() : nullptr;
            delete item;
            delete button.data();
        }
    });
}

void TFRM_MENUE::SetzeToolbar()
{
    runIgnoringErrors([this] {
        DestroyToolbar();
        MakeToolbar();
        // Comes last because MakeToolbar has just read the flag from the file.
        KHToolBar->setVisible(m_favoriten.visible);
    });
}

} // namespace kh
