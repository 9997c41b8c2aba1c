#pragma once
// The reading login of a tenant on the server: a role "<database>_leser"
// that may read every table of the tenant's schema and nothing else. Own
// evaluations of the users run under it, so a statement typed by a user can
// never write, whatever it says.
//
// A statement typed by a user runs on a connection that logged in as the
// reading login itself: a connection of another login that only took the
// role on (SET ROLE) can be taken back to that login by the statement
// (set_config('role', ...)), and a superuser's would then read and run
// whatever a superuser may on the server.

#include <QString>

namespace kh::db {

class Connection;
class ReadingConnection;
struct ConnectionParams;

// The reading login of a tenant database; empty when the name is no plain
// name (letters, digits, "_"). Long names are cut so that the role name
// stays within the server's 63 characters.
QString readingLoginName(const QString& databaseName);

// Creates the reading login of the database conn is connected to (when
// missing), lets it read every table there, also tables made later by the
// same login, and makes the connected login a member of it. Returns false
// and changes nothing when the connected login may not create roles; other
// failures raise. Does nothing on SQLite (returns false).
bool setUpReadingLogin(Connection& conn, const QString& loginName);

// Opens reader on the database of tenant, logged in as the reading login.
// The login of tenant gives the reading login a new password first, made
// for this login alone and valid for a minute: no password of it is kept
// anywhere, and the server receives only its verifier. Returns false, with
// the server's reason and reader closed, when the login of tenant may not
// give it a password or the server does not let the reading login in; other
// failures raise. Does nothing on SQLite (returns false).
bool openAsReadingLogin(ReadingConnection& reader, const ConnectionParams& tenant, const QString& loginName,
                        QString* reason = nullptr);

} // namespace kh::db
