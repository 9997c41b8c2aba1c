/*
 * Checks logins against USERTABLE, writes its login marks and password hashes, and sets the rules
 * for data sets that edit it. CheckUser makes sure the table has a row, compares the password,
 * asks about a second login and only then fills the user; setting the login mark is left to
 * markLogin. The functions that take a Connection write by direct SQL, past the handlers of
 * installUserTableRules, so setUserPassword hashes the password and stamps US_AENDATE itself.
 */
#include "core/app/Users.h"

#include "core/app/ErrorTags.h"
#include "core/app/PasswordHash.h"
#include "core/app/Prompts.h"
#include "core/app/SystemIdentity.h"
#include "core/base/NamedStringLists.h"
#include "core/db/Connection.h"
#include "core/db/DataSet.h"

#include <QDateTime>
#include <QDir>

namespace kh {

namespace {

using kh::db::Connection;

QString allSingleRights() { return QString(100, u'1'); }

QString loginTimeText(const QVariant& value)
{
    // A value that gives no valid date is shown in its own text form, so the question in CheckUser
    // still shows what the column holds.
    const QDateTime t = value.toDateTime();
    return t.isValid() ? t.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) : value.toString();
}

// Login names are unique without regard to case: "ADMIN" beside "admin"
// would be a second superuser to the eye, though not to the rights. The
// current row is the one stored under its name as read (the key column).
bool loginNameTaken(kh::db::DataSet& users)
{
    kh::db::Field& field = users.FieldByName(QStringLiteral("US_BEDNAME"));
    const QString name = field.asString().trimmed();
    // While editing, the name as stored marks the row's own record, which is skipped below: "anna"
    // may become "Anna", but not "BERT" beside another user's "bert". On an insert there is no
    // such record and own stays empty.
    const QString own = users.State() == kh::db::DataSetState::Edit
        ? users.storedValue(QStringLiteral("US_BEDNAME")).toString().trimmed()
        : QString();
    // The names are compared here rather than in the SQL, so that trimming and Qt's case folding
    // apply to both sides whatever the database's own comparison does. Each call reads the whole
    // name column.
    kh::db::Rows rows = users.connection()->select(QStringLiteral("SELECT US_BEDNAME FROM USERTABLE"));
    while (rows.next()) {
        const QString stored = rows.value(0).toString().trimmed();
        if (stored != own && stored.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

void ensureDefaultSuperuser(Connection& conn, const QString& defaultPassword)
{
    withTag(QStringLiteral("DDB-(44)"), [&] {
        // A single row of any user stops this, so a filled table that lacks the superuser does not
        // get one here.
        if (conn.selectValue(QStringLiteral("SELECT COUNT(*) FROM USERTABLE")).toLongLong() > 0)
            return;
        // US_STATUS 0 keeps CheckUser from asking about a second login when this user logs in for
        // the first time.
        conn.exec(QStringLiteral("INSERT INTO USERTABLE (US_BEDNR, US_BEDNAME, US_NAME, US_PASSWORD, US_STATUS, "
                                 "US_AENDATE, US_EINSTELLUNGEN) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {QStringLiteral("0"), SuperuserName, QStringLiteral("Administrator"), hashPassword(defaultPassword), 0,
                   QDateTime::currentDateTime(), allSingleRights()});
    });
}

UserCheck CheckUser(Connection& conn, const QString& name, const QString& password, const UserCheckOptions& options)
{
    return withTag(QStringLiteral("DDB-(20) "), [&] {
        // Has to come before the lookup: on an empty table it creates the very row that the first
        // login then finds.
        ensureDefaultSuperuser(conn, options.defaultPassword);

        UserCheck check;
        kh::db::Rows row = conn.select(QStringLiteral("SELECT * FROM USERTABLE WHERE US_BEDNAME = ?"), {name});
        if (!row.next()) {
            showInformation(QStringLiteral("Falscher Benutzer !"));
            check.result = UserUnknown;
            return check;
        }
        const QString storedName = row.value(QStringLiteral("US_BEDNAME")).toString().trimmed();
        // Fixed-width text columns may come back padded with blanks.
        QString stored = row.value(QStringLiteral("US_PASSWORD")).toString();
        while (stored.endsWith(u' '))
            stored.chop(1);
        const PasswordCheck verdict = checkPassword(stored, password);
        if (verdict == PasswordCheck::Mismatch) {
            showInformation(QStringLiteral("Benutzer/Passwort fehlerhaft !"));
            check.result = UserWrongPassword;
            return check;
        }
        // Only after a match is the typed password known to be the right one, so this is the
        // moment to store it under a current hash. It happens before the question about a second
        // login and therefore stays in effect even if the user declines.
        if (verdict == PasswordCheck::MatchedClear || passwordHashOutdated(stored))
            setUserPassword(conn, storedName, password);

        // markLogin sets the status and markLogout clears it, so a session that ended without
        // markLogout also leads to this question.
        if (row.value(QStringLiteral("US_STATUS")).toInt() == 1) {
            const QString question = QStringLiteral("Benutzer bereits angemeldet - trotzdem anmelden ?") + u'\n'
                + row.value(QStringLiteral("US_PCNAME")).toString().trimmed() + u'\n'
                + loginTimeText(row.value(QStringLiteral("US_LOGIN")));
            // Any answer other than OK counts as declining, and check.user is still empty then.
            if (prompts().show(PromptKind::Information, {}, question, PromptNo | PromptOk) != PromptOk) {
                check.result = UserDeclined;
                return check;
            }
        }

        check.result = UserOk;
        check.user.name = name.left(10);
        // A table without the US_NAME column is accepted; fullName then stays empty.
        if (row.indexOf(QStringLiteral("US_NAME")) >= 0)
            check.user.fullName = row.value(QStringLiteral("US_NAME")).toString().trimmed().left(20);
        // The whole list: cut to a length it would lose locks or turn "115" into "1".
        check.user.rechte =
            menuRightsList(row.value(QStringLiteral("US_RECHTE")).toString(), QStringLiteral("-")).trimmed();
        // A memo of more than one line gives an empty string here, which leaves anyone but the
        // superuser without single rights.
        check.user.einstellungen = singleRightsLine(row.value(QStringLiteral("US_EINSTELLUNGEN")).toString())
                                       .trimmed()
                                       .left(100);
        if (!options.userBaseDirectory.isEmpty()) {
            // Built from the name as stored, not as typed, so the directory stays the same even
            // where the database matches names regardless of case.
            check.user.directory = QDir(options.userBaseDirectory).filePath(userDirectoryName(storedName)) + u'/';
            QDir().mkpath(check.user.directory);
        }
        // With no default password configured the flag stays false, even for a user whose own
        // password is empty.
        check.mustChangePassword = !options.defaultPassword.isEmpty() && password == options.defaultPassword;
        return check;
    });
}

void markLogin(Connection& conn, const QString& name)
{
    // US_PCNAME and US_LOGIN are what CheckUser shows when it finds the status still at 1.
    conn.exec(QStringLiteral("UPDATE USERTABLE SET US_LOGIN = ?, US_PCNAME = ?, US_STATUS = 1 WHERE US_BEDNAME = ?"),
              {QDateTime::currentDateTime(), computerName().left(30), name});
}

void markLogout(Connection& conn, const QString& name)
{
    // Computer and login time of the last session stay in the row; only the status and the logoff
    // time change.
    conn.exec(QStringLiteral("UPDATE USERTABLE SET US_LOGOUT = ?, US_STATUS = 0 WHERE US_BEDNAME = ?"),
              {QDateTime::currentDateTime(), name});
}

void setUserPassword(Connection& conn, const QString& name, const QString& password)
{
    conn.exec(QStringLiteral("UPDATE USERTABLE SET US_PASSWORD = ?, US_AENDATE = ? WHERE US_BEDNAME = ?"),
              {hashPassword(password), QDateTime::currentDateTime(), name});
}

void installUserTableRules(kh::db::DataSet& users)
{
    users.OnNewRecord = [](kh::db::DataSet& ds) {
        ds.FieldByName(QStringLiteral("US_EINSTELLUNGEN")).setAsString(allSingleRights());
    };
    users.BeforePost = [](kh::db::DataSet& ds) {
        ds.FieldByName(QStringLiteral("US_AENDATE")).setAsDateTime(QDateTime::currentDateTime());
        // A blank name ends the post without a message, before loginNameTaken gets to compare it.
        if (ds.FieldByName(QStringLiteral("US_BEDNAME")).asString().trimmed().isEmpty())
            throw kh::db::Abort();
        if (loginNameTaken(ds)) {
            showError(QStringLiteral("Bediener schon vorhanden"));
            throw kh::db::Abort();
        }
        kh::db::Field& pw = ds.FieldByName(QStringLiteral("US_PASSWORD"));
        // A value that already is a hash passes unchanged, so posting a row whose password was not
        // touched does not hash it a second time. Null stays null.
        if (!pw.isNull() && !isPasswordHash(pw.asString()))
            pw.setAsString(hashPassword(pw.asString()));
    };
    // Catches the duplicates loginNameTaken cannot see, such as a row another session adds between
    // its query and this write. Other errors fail as usual.
    users.OnPostError = [](kh::db::DataSet&, const kh::db::DbError& error) {
        if (error.code() != kh::db::ErrorCode::DuplicateKey)
            return kh::db::ErrorAction::Fail;
        showError(QStringLiteral("Bediener schon vorhanden"));
        return kh::db::ErrorAction::Abort;
    };
    users.BeforeDelete = [](kh::db::DataSet& ds) {
        if (ds.FieldByName(QStringLiteral("US_BEDNAME")).asString().trimmed() == SuperuserName) {
            showInformation(QStringLiteral("Admin kann nicht gelöscht werden"));
            throw kh::db::Abort();
        }
    };
    users.AfterPost = [](kh::db::DataSet& ds) {
        withTag(QStringLiteral("DDB-(46)"), [&] { ds.connection()->flush(); });
    };
}

void readUserLists(Connection& conn, NamedStringLists& lists)
{
    // Emptied before the query, so that after an error the lists hold only the rows read so far
    // and no names from an earlier call.
    lists[QStringLiteral("USER")].clear();
    lists[QStringLiteral("USERNAME")].clear();
    try {
        kh::db::Rows rows = conn.select(QStringLiteral("SELECT * FROM USERTABLE ORDER BY US_BEDNAME"));
        const bool hasFullName = rows.indexOf(QStringLiteral("US_NAME")) >= 0;
        while (rows.next()) {
            lists[QStringLiteral("USER")] << rows.value(QStringLiteral("US_BEDNAME")).toString().trimmed();
            // Without the column an empty text is added, so that the same index in both lists
            // still means the same user.
            lists[QStringLiteral("USERNAME")]
                << (hasFullName ? rows.value(QStringLiteral("US_NAME")).toString().trimmed() : QString());
        }
    } catch (const std::exception&) {
    }
}

} // namespace kh
