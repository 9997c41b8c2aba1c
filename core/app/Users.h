#pragma once
// Program users (table USERTABLE): the login check, login and logoff marks,
// the default superuser of an empty table, the rules of the user table
// dataset and the user lists.

#include "core/app/UserRights.h"

#include <QString>

namespace kh::db { class Connection; class DataSet; }
namespace kh { class NamedStringLists; }

namespace kh {

// Results of CheckUser.
enum CheckUserResult : int { UserOk = 0, UserUnknown = 1, UserWrongPassword = 2, UserDeclined = 3 };

struct UserCheckOptions
{
    QString userBaseDirectory; // the tenant's USER directory
    QString defaultPassword;   // the installation's starting password
};

struct UserCheck
{
    int result = UserUnknown;
    LoggedInUser user;                 // filled for UserOk
    bool mustChangePassword = false;   // logged in with the installation's starting password
};

// Appends the default superuser when the table is empty (counted afresh).
// Errors: "DDB-(44)".
void ensureDefaultSuperuser(kh::db::Connection& conn, const QString& defaultPassword);

// CheckUser: finds the user, checks the password (a clear value of an old
// table is replaced by a hash on success), asks about a second login, and
// fills the logged-in user. Shows the result's message. Errors: "DDB-(20) ".
UserCheck CheckUser(kh::db::Connection& conn, const QString& name, const QString& password,
                    const UserCheckOptions& options);

// Qy_Login: the user is marked logged in from this computer now.
void markLogin(kh::db::Connection& conn, const QString& name);
// Qy_LogOUT: the user is marked logged off now.
void markLogout(kh::db::Connection& conn, const QString& name);

// Stores a new password of a user (as a hash).
void setUserPassword(kh::db::Connection& conn, const QString& name, const QString& password);

// The rules every dataset on USERTABLE follows: a new user holds every single
// right, a row without login name is not posted, passwords are stored only as
// hashes, a name another user has in any letter case is refused ("Bediener
// schon vorhanden"), the superuser cannot be deleted ("Admin kann nicht
// gelöscht werden").
void installUserTableRules(kh::db::DataSet& users);

// Qy_Benutzer: the USER and USERNAME lists in login-name order; errors are ignored.
void readUserLists(kh::db::Connection& conn, NamedStringLists& lists);

} // namespace kh
