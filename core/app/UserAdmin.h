#pragma once
// What the user management does to a row of USERTABLE: the menu rights as
// the locked entries of the menu tree ("26-Parameter" per line), the twenty
// single rights as one line of "0"/"1", rights copied from another user or
// cleared, the password typed in (stored only as a hash), and the
// superuser's row, whose name and rights stay as they are.

#include <QList>
#include <QString>
#include <QStringList>

namespace kh::db { class DataSet; }

namespace kh {

// The switches the user management shows, in order (switch n is character n).
constexpr int SingleRightCount = 20;
const QStringList& singleRightCaptions();

// A node of the rights tree: its number is its place in the menu walk.
struct RightsNode
{
    int number = 0;
    QString text;   // the entry's caption, "&" included
    bool locked = false;
};

// US_RECHTE from the tree: one line "<number>-<text>" per locked node, in tree order.
QString menuRightsMemo(const QList<RightsNode>& nodes);

// US_EINSTELLUNGEN from the switches: one line, "1" for a switch that is on.
QString singleRightsText(const QList<bool>& switches);
// The switches a US_EINSTELLUNGEN memo turns on (SingleRightCount of them).
QList<bool> singleRightSwitches(const QString& einstellungenMemo);

// The superuser's row: its login name is exactly the superuser's.
bool isSuperuserRow(kh::db::DataSet& users);

// Each of these puts the current row into edit mode unless it is being
// edited or inserted already, changes the rights columns and posts. None
// touches the superuser's row (false then, nothing changed).
bool storeMenuRights(kh::db::DataSet& users, const QString& rechteMemo);
bool storeSingleRights(kh::db::DataSet& users, const QString& einstellungen);
// Both rights columns of the source's current row into the current user.
bool copyRights(kh::db::DataSet& users, kh::db::DataSet& source);
// Clears both rights columns: no locked entry, and no single right.
bool resetRights(kh::db::DataSet& users);

// Before a post of the user management: a password typed in replaces the
// stored one (as its hash); nothing typed keeps it. A new user cannot be
// stored without one ("Bitte ein Passwort eingeben !", the post is abandoned).
void takeTypedPassword(kh::db::DataSet& users, const QString& typed);

// The directory of the current row's user below the tenant's USER directory.
QString userDirectoryOf(kh::db::DataSet& users, const QString& userBaseDirectory);

} // namespace kh
