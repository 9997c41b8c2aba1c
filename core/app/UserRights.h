#pragma once
// The logged-in program user and the rights questions asked about them.

#include <QString>

namespace kh {

// The built-in superuser's login name: holds every right, cannot be deleted,
// alone opens the user management and the parameters. Compared exactly.
inline const QString SuperuserName = QStringLiteral("admin");

struct LoggedInUser
{
    QString name;          // login name, at most 10 characters
    QString fullName;      // US_NAME, at most 20 characters
    QString rechte;        // numbers of the locked menu entries, "12,40" (the whole list)
    QString einstellungen; // single rights, character n = right n (at most 100)
    QString directory;     // the user's own directory below the tenant's USER directory

    bool isSuperuser() const { return name == SuperuserName; }
};

// Memo of locked menu entries ("12-Hauptartikel" per line) -> "12,40": the text
// before the first delimiter character of every line, in line order.
QString menuRightsList(const QString& memo, const QString& delimiters);
// Memo of single rights: its line when it has exactly one, otherwise empty.
QString singleRightsLine(const QString& memo);

// CheckUserRecht: the superuser holds every right; anyone else right n only
// when character n of the settings is "1" ("Sie haben nicht genügend Rechte"
// otherwise). Fails closed: whatever goes wrong answers "no right".
bool CheckUserRecht(const LoggedInUser& user, int n);

// A user's directory name made from the stored login name: characters that
// would leave the USER directory are replaced.
QString userDirectoryName(const QString& loginName);

} // namespace kh
