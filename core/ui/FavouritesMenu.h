#pragma once
// The main menu seen as favourites: the entries offered in the favourites
// configuration (with their menu paths) and the entries the favourites
// toolbar may carry a button for.

#include "core/app/FavouritesFile.h"

#include <QList>

class QAction;
class QMenuBar;

namespace kh {

// The action name written for an entry without action.
inline const QString NoFavouriteAction = QStringLiteral("***");

// In menu order: every entry of a heading ("<heading> - <entry>"), or, for an
// entry with sub-entries, each of those ("<heading> - <entry> - <sub-entry>");
// separators left out, captions without "&". Deeper entries are not offered.
QList<FavouriteCandidate> favouriteCandidates(const QMenuBar* menu);

// The entries MakeToolbar walks, in menu order: every entry of a heading
// without sub-entries, and the sub-entries of those that have some.
QList<QAction*> toolbarEntries(const QMenuBar* menu);

// The caption of an entry in a menu path: as the menu shows it, without "&".
QString favouriteCaption(const QAction* entry);

} // namespace kh
