/*
 * Reads and rewrites a user's toolbar choice in an INI file. readFavourites delivers the actions
 * and the visible flag, while favouriteKeys with isChosenFavourite tells which offered entries are
 * already chosen. writeFavourites replaces the whole choice, storing the trimmed menu path as key,
 * so lookups have to trim in the same way.
 */
#include "core/app/FavouritesFile.h"

#include "core/base/IniFile.h"

#include <algorithm>

namespace kh {

namespace {

const QString FavoritenSection = QStringLiteral("FAVORITEN");
const QString FavoritenNeuSection = QStringLiteral("FAVORITEN_NEU");
const QString ToolbarSection = QStringLiteral("TOOLBAR");
const QString OnKey = QStringLiteral("ON");
constexpr int ActionLength = 30;

// The menu paths are keys of the file; the file keeps no blanks around a
// key ("Warenausgang - Zahlungen " has one), so they are compared without.
QString keyOf(const QString& line)
{
    return line.trimmed();
}

} // namespace

bool Favourites::contains(const QString& action) const
{
    return std::any_of(actions.begin(), actions.end(),
                       [&](const QString& a) { return a.compare(action, Qt::CaseInsensitive) == 0; });
}

Favourites readFavourites(const QString& path)
{
    const IniFile ini(path);
    Favourites favourites;
    // Everything after the first "=" is the action, further equals signs included: "A=B=C" gives
    // "B=C".
    for (const QString& line : ini.sectionLines(FavoritenSection))
        favourites.actions << line.section(QLatin1Char('='), 1).left(ActionLength);
    favourites.actions.sort(Qt::CaseInsensitive);
    // The comparison is exact, so "True" or "1" leaves the toolbar hidden.
    favourites.visible = ini.readString(ToolbarSection, OnKey, QStringLiteral("FALSE")) == QLatin1String("TRUE");
    return favourites;
}

QStringList favouriteKeys(const QString& path)
{
    return IniFile(path).keys(FavoritenSection);
}

bool isChosenFavourite(const QStringList& keys, const QString& line)
{
    const QString key = keyOf(line);
    return std::any_of(keys.begin(), keys.end(),
                       [&](const QString& k) { return k.compare(key, Qt::CaseInsensitive) == 0; });
}

bool writeFavourites(const QString& path, const QList<FavouriteCandidate>& chosen, bool toolbarOn)
{
    IniFile ini(path);
    // Erasing comes before writing, otherwise entries that are no longer chosen would stay in the
    // file.
    ini.eraseSection(FavoritenSection);
    ini.eraseSection(FavoritenNeuSection);
    for (const FavouriteCandidate& c : chosen)
        ini.writeString(FavoritenSection, keyOf(c.line), c.action.trimmed());
    ini.writeString(ToolbarSection, OnKey, toolbarOn ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    return ini.save();
}

} // namespace kh
