// TDM_DB: login check, login marks and rights of the logged-in user.
#include "core/app/TDM_DB.h"

#include "core/app/ErrorTags.h"
#include "core/app/ParameterDefaults.h"
#include "core/app/Prompts.h"
#include "core/app/Users.h"
#include "core/db/Connection.h"

// Benutzer and PasswortAendern change only on UserOk, so a rejected login leaves the previous user
// and flag in place.
int TDM_DB::CheckUser(const QString& name, const QString& passwort)
{
    const kh::UserCheck check =
        kh::CheckUser(DB(), name, passwort, {UserVerzeichnis, kh::defaultPassword(ProgrammVerzeichnis)});
    if (check.result == kh::UserOk) {
        Benutzer = check.user;
        PasswortAendern = check.mustChangePassword;
    }
    return check.result;
}

// The connection is opened for this check alone and closed again on every path. On an exception it
// is closed first and the exception then passes on to withTag, so a failure in markLogin also ends
// as an error and not as false.
bool TDM_DB::CheckDataBase(const QString& name, const QString& passwort)
{
    return kh::withTag(QStringLiteral("DDB-(22) "), [&] {
        bool ok = false;
        try {
            if (!OpenDatenbank()) {
                kh::showInformation(QStringLiteral("Datenbankverbindungsfehler"));
            } else if (CheckUser(name, passwort) == kh::UserOk) {
                kh::markLogin(DB(), name);
                ok = true;
            }
        } catch (...) {
            CloseDatenbank();
            throw;
        }
        CloseDatenbank();
        return ok;
    });
}

// The logout mark needs a live connection; without one nothing is written and no error is raised.
void TDM_DB::UserAbmelden()
{
    kh::withTag(QStringLiteral("DDB-(2)"), [&] {
        if (Connected())
            kh::markLogout(DB(), Benutzer.name);
    });
}

bool TDM_DB::CheckUserRecht(int recht) const
{
    return kh::CheckUserRecht(Benutzer, recht);
}
