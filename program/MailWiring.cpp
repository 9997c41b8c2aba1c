/*
 * Holds the SMTP module, publishes it as DMSMTP and connects the composer and the mail settings to
 * it. The start-up factory must have run before registerMailWindows, which otherwise wires only
 * the settings row. The composer's hooks look up the global modules when called, and the holder's
 * destructor takes the hooks away again. The connection test works on its own copy of the
 * settings.
 */
#include "program/MailWiring.h"
#include "program/ModuleHolder.h"

#include "core/app/ErrorTags.h"
#include "core/app/TDM_DB.h"
#include "core/base/DwFiles.h"
#include "core/mail/TDMSMTP.h"
#include "core/mail/VCardContacts.h"
#include "core/mail/ui/MailBackground.h"
#include "core/mail/ui/TFrm_Mailneu.h"
#include "core/ui/TFrm_Drucken.h"
#include "masterdata/TDMBASIS.h"

#include <QDir>

#include <stdexcept>

namespace kh {

namespace {

// The module is no QObject; the application owns it through this holder.
// The composer cannot work without it, so its hooks go with it.
class SmtpModule : public QObject
{
public:
    SmtpModule(QObject* owner, TDM_DB& dm)
        : QObject(owner), smtp(dm.SMTP_REC)
    {
        setObjectName(QStringLiteral("DMSMTP"));
        smtp.IniDatei = dm.IniDatei;
        installMailBackground(smtp);
        DMSMTP = &smtp;
    }
    // Clears the globals only if they still belong to this holder, so a module published later
    // keeps its hooks. The body runs before the member smtp is destroyed, so DMSMTP does not point
    // to a dead module.
    ~SmtpModule() override
    {
        if (DMSMTP == &smtp) {
            DMSMTP = nullptr;
            mailneuUmgebung() = {};
            mailComposer() = nullptr;
        }
    }
    TDMSMTP smtp;
};

// Overwrites the fields in place because the composer holds the record's address; fields not named
// here keep their values.
void takeMailRow(SmtpRec& rec, const MailEinstellungen& m)
{
    rec.Absender = m.absender;
    rec.Anzeigename = m.anzeigename;
    rec.AntwortAn = m.antwortAn;
    rec.Versandart = m.versandart;
    rec.Server = m.server;
    rec.Port = m.port;
    rec.Authentifizierung = m.authentifizierung;
    rec.Benutzer = m.benutzer;
    rec.Passwort = m.passwort;
}

} // namespace

void addMailModules(ModuleFactories& factories)
{
    // The central module is fetched when the factory runs, not when it is added.
    factories.insert(QStringLiteral("TDMSMTP"), [](QObject* owner) -> QObject* {
        return new SmtpModule(owner, centralModule());
    });
}

void registerMailWindows(TDM_DB& dm, TDMBASIS* basis)
{
    // Set even without an SMTP module, so the record still follows the settings row. The hook
    // refers to dm, which must outlive basis.
    if (basis)
        basis->MailUebernehmen = [&dm](const MailEinstellungen& m) { takeMailRow(dm.SMTP_REC, m); };
    if (!DMSMTP)
        return;
    MailneuUmgebung& u = mailneuUmgebung();
    u.smtp = DMSMTP;
    u.rec = &dm.SMTP_REC;
    // Evaluated at each call; null tells the composer that there is no connection.
    u.verbindung = [] { return DM_DB && DM_DB->Connected() ? &DM_DB->DB() : nullptr; };
    // The row stays open while the composer is open, so that what the
    // settings dialog changed in the record holds until it closes.
    u.mailzeileOeffnen = [] {
        if (DMBASIS && !DMBASIS->Qy_B_Mail.Active())
            DMBASIS->Qy_B_Mail.Open();
    };
    u.mailzeileSchliessen = [] {
        if (DMBASIS)
            DMBASIS->Qy_B_Mail.Close();
    };
    u.kontaktDatei = [] {
        // Without a user directory the result is an empty name.
        if (!DM_DB || DM_DB->Benutzer.directory.isEmpty())
            return QString();
        return findFileNoCase(DM_DB->Benutzer.directory, kontaktDateiName());
    };
    // Only the first recipient and the first attachment are passed on; value(0) yields an empty
    // string for an empty list, so neither is needed. Body lines "a" and "b" become one text with
    // a line break between them.
    mailComposer() = [](const ReportMail& m) {
        MailVersenden(m.subject, m.attachmentDirectory, m.recipients.value(0), m.attachments.value(0),
                      m.body.join(u'\n'), m.attachmentMask);
    };
}

std::function<void(const QString&, int, bool, const QString&, const QString&)> mailVerbindungTesten()
{
    return [](const QString& host, int port, bool authentifizierung, const QString& user, const QString& password) {
        if (!DMSMTP)
            throw TaggedError(QStringLiteral("Kein SMTP-Dienst vorhanden"));
        // A copy, so the test leaves the active settings alone; fields the caller does not supply,
        // such as the sender, come from the current record.
        SmtpRec probe = DMSMTP->Rec;
        probe.Server = host.trimmed();
        probe.Port = port;
        probe.Authentifizierung = authentifizierung;
        probe.Benutzer = user;
        probe.Passwort = password;
        DMSMTP->checkSMTP(probe);
    };
}

} // namespace kh
