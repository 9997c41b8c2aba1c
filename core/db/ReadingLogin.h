#pragma once
// The reading login of a tenant on the server: a role "<database>_leser"
// that may read every table of the tenant's schema and nothing else. Own
// evaluations of the users run under it, so a statement typed by a user can
// never write, whatever it says.

#include <QString>

namespace kh::db {

class Connection;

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

} // namespace kh::db
