#pragma once
// The favourites file KHTOOLBAR.INI of a user: which menu entries sit on the
// favourites toolbar (key: the entry's menu path, value: its action) and
// whether the toolbar is shown.

#include <QList>
#include <QString>
#include <QStringList>

namespace kh {

inline const QString FavouritesFileName = QStringLiteral("KHTOOLBAR.INI");

// A menu entry offered as a favourite: its menu path ("Stammdaten - Kunden")
// and its action name ("***" for an entry without action).
struct FavouriteCandidate
{
    QString line;
    QString action;
    bool operator==(const FavouriteCandidate&) const = default;
};

// What the main window reads at every login.
struct Favourites
{
    // The actions of [FAVORITEN], each cut to 30 characters, sorted.
    QStringList actions;
    // [TOOLBAR] ON is exactly "TRUE".
    bool visible = false;

    // Whether an action is a favourite; compared without regard to case.
    bool contains(const QString& action) const;
};

// LoadFavoriten. A missing file gives no favourites and a hidden toolbar.
Favourites readFavourites(const QString& path);

// The keys of [FAVORITEN] (the menu paths chosen), in file order.
QStringList favouriteKeys(const QString& path);

// Whether a candidate line is one of the keys, compared without regard to case.
bool isChosenFavourite(const QStringList& keys, const QString& line);

// SaveFavoriten: [FAVORITEN] and [FAVORITEN_NEU] erased, the chosen entries
// written in the order given, [TOOLBAR] ON = "TRUE" or "FALSE". False when the
// file could not be written.
bool writeFavourites(const QString& path, const QList<FavouriteCandidate>& chosen, bool toolbarOn);

} // namespace kh
