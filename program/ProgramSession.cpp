/*
 * Serves the main window as its session by forwarding to the central data module. Login, a forced
 * password change, opening the tenant's database and reading the company data are the steps with
 * logic of their own; the rest mostly passes values through. The session keeps references to both
 * modules, so they must outlive it. It also lends its company data source to DMGLOBAL and takes it
 * back when destroyed.
 */
#include "program/ProgramSession.h"

#include "core/app/ParameterDefaults.h"
#include "core/app/TDM_DB.h"
#include "core/app/Users.h"
#include "core/db/Query.h"
#include "core/report/DataSetSource.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/NeuesPasswort.h"
#include "core/ui/TFrm_Termin.h"
#include "core/ui/Tfrm_Mandanten.h"
#include "core/ui/UiServices.h"

namespace kh {

ProgramSession::ProgramSession(TDM_DB& dm, TDMREORG& reorg)
    : m_dm(dm)
    , m_reorg(reorg)
{
    // The kh:: is needed: the plain name would find the member function of this class.
    loginDialog = [this] { return kh::ShowAnmeldung(m_dm, m_reorg); };
    newPassword = [](const QString& starting) { return askNewPassword(starting, applicationMainWindow()); };
}

ProgramSession::~ProgramSession()
{
    // DMGLOBAL would otherwise keep a pointer to a destroyed source. A source set by someone else
    // in the meantime is left alone.
    if (DMGLOBAL && m_firmaSource && DMGLOBAL->BDEPFirma.source() == m_firmaSource.get())
        DMGLOBAL->setFirmaSource(nullptr);
}

bool ProgramSession::ShowAnmeldung()
{
    if (!loginDialog())
        return false;
    // Without a pending password change the login is complete here.
    if (!m_dm.PasswortAendern)
        return true;
    return replaceStartingPassword();
}

// A login with the installation's starting password holds only until the user
// has chosen a password of their own; declining ends the login again.
bool ProgramSession::replaceStartingPassword()
{
    bool ok = false;
    runTagged(QStringLiteral("DDB-(22) "), [this, &ok] {
        // The database is opened just for this step; if that fails, ok stays false and the login
        // counts as declined.
        if (!m_dm.OpenDatenbank())
            return;
        const std::optional<QString> password = newPassword(defaultPassword(m_dm.ProgrammVerzeichnis));
        if (password) {
            setUserPassword(m_dm.DB(), m_dm.Benutzer.name, *password);
            m_dm.PasswortAendern = false;
            // Set after the password is stored, so an exception while storing it leaves the result
            // false.
            ok = true;
        } else {
            m_dm.UserAbmelden();
        }
        m_dm.CloseDatenbank();
    });
    // An exception can skip the close above; this one catches a connection left open.
    if (!ok && m_dm.Connected())
        m_dm.CloseDatenbank();
    return ok;
}

bool ProgramSession::OpenDatenbank()
{
    bool ok = false;
    runTagged(QString(), [this, &ok] { ok = m_dm.OpenDatenbank(); });
    // The result is ignored on purpose of the return value: unreadable company data does not undo
    // an opened database.
    if (ok)
        runTagged(QString(), [this] { FirmendatenLesen(); });
    return ok;
}

void ProgramSession::FirmendatenLesen()
{
    if (!DMGLOBAL)
        return;
    // Query and source are built once and reused; closing and reopening the query fetches the row
    // again.
    if (!m_firma) {
        m_firma = std::make_unique<db::Query>(m_dm.DB(), QStringLiteral("SELECT * FROM PARAMETER"));
        m_firma->setName(QStringLiteral("Qy_Firma"));
        m_firmaSource = std::make_unique<report::DataSetSource>(*m_firma);
    }
    m_firma->Close();
    m_firma->Open();
    DMGLOBAL->setFirmaSource(m_firmaSource.get());
}

bool ProgramSession::ParameterLesen()
{
    // Every exception becomes false, so the caller learns of the failure but not of its cause.
    try {
        m_dm.ParameterDatenLesen();
        return true;
    } catch (...) {
        return false;
    }
}

void ProgramSession::UserAbmelden()
{
    m_dm.UserAbmelden();
}

void ProgramSession::CloseDatenbank()
{
    m_dm.CloseDatenbank();
}

bool ProgramSession::Connected() const
{
    return m_dm.Connected();
}

int ProgramSession::MandantNr() const
{
    return m_dm.MandantNr;
}

QString ProgramSession::MandantName() const
{
    return m_dm.MandantName;
}

QString ProgramSession::DatenVerzeichnis() const
{
    return m_dm.DatenVerzeichnis;
}

QString ProgramSession::ProgrammVerzeichnis() const
{
    return m_dm.ProgrammVerzeichnis;
}

QString ProgramSession::UserName() const
{
    return m_dm.Benutzer.name;
}

QString ProgramSession::UserRechte() const
{
    return m_dm.Benutzer.rechte;
}

QString ProgramSession::UserVerzeichnis() const
{
    return m_dm.Benutzer.directory;
}

QString ProgramSession::SprachBildDatei() const
{
    // Without an image the result is empty rather than the bare directory. No separator is
    // inserted between the two parts.
    return m_dm.SprachBild.isEmpty() ? QString() : m_dm.SprachVerzeichnis + m_dm.SprachBild;
}

bool ProgramSession::IstSuperuser() const
{
    return m_dm.Benutzer.isSuperuser();
}

bool ProgramSession::AllgemeineOption(int n) const
{
    const QString& options = m_dm.Parameter.stOptionen;
    // n counts from 1. With "0100", n = 2 reads index 1 and gives true; n = 0 and n = 5 are out of
    // range and give false.
    return n >= 1 && n <= options.size() && options.at(n - 1) == QLatin1Char('1');
}

void ProgramSession::SetBelegArt(const QString& richtung, const QString& art)
{
    kh::SetBelegArt(m_dm.Beleg, richtung, art);
}

void ProgramSession::SetBarverkauf(bool on)
{
    m_dm.Beleg.barverkauf = on;
}

void ProgramSession::setHelpContext(int context)
{
    m_dm.HilfeKontext = context;
}

void ProgramSession::ShowTermine()
{
    Zeigetermine(terminUmgebung(m_dm));
}

} // namespace kh
