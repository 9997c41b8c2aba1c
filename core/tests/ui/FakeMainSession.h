/*
 * Answers the main window's queries from public members that a test sets beforehand, mixed with a
 * few fixed values. Login, opening, logging off and closing add their names to calls, so a test
 * can check their order. OpenDatenbank and CloseDatenbank keep connected up to date, and
 * Connected() reports it. The setters only store the last value for the test to read.
 */
#pragma once
// The main window's session without a database: a scripted login and the
// tenant and user values a test sets; and prompts that record every text.

#include "core/app/Prompts.h"
#include "core/testsupport/RecordingPrompts.h"
#include "core/ui/MainSession.h"

#include <QStringList>

namespace kh::test {

class FakeSession : public MainSession
{
public:
    bool ShowAnmeldung() override { calls << QStringLiteral("ShowAnmeldung"); return loginOk; }
    // A failing open also clears connected, even if it was true before.
    bool OpenDatenbank() override { calls << QStringLiteral("OpenDatenbank"); connected = openOk; return openOk; }
    bool ParameterLesen() override { return true; }
    void UserAbmelden() override { calls << QStringLiteral("UserAbmelden"); }
    void CloseDatenbank() override { calls << QStringLiteral("CloseDatenbank"); connected = false; }
    bool Connected() const override { return connected; }
    int MandantNr() const override { return 7; }
    QString MandantName() const override { return QStringLiteral("Obsthof Nord"); }
    QString DatenVerzeichnis() const override { return QStringLiteral("/srv/kh/7/DATEN/"); }
    QString ProgrammVerzeichnis() const override { return programDir; }
    QString UserName() const override { return user; }
    QString UserRechte() const override { return rights; }
    QString UserVerzeichnis() const override { return userDir; }
    QString SprachBildDatei() const override { return languagePicture; }
    // Depends on the name alone: a test that sets another user also loses the superuser.
    bool IstSuperuser() const override { return user == QLatin1String("admin"); }
    bool AllgemeineOption(int) const override { return false; }
    void setMasterLocks(const MasterLocks& l) override { locks = l; }
    void setHelpContext(int c) override { helpContext = c; }
    void SetBelegArt(const QString& r, const QString& a) override { richtung = r; art = a; }
    void SetBarverkauf(bool on) override { barverkauf = on; }

    bool loginOk = true;
    bool openOk = true;
    bool connected = false;
    QString user = QStringLiteral("admin");
    QString rights;
    QString programDir;
    QString userDir;
    QString languagePicture;
    QStringList calls;
    MasterLocks locks;
    // Stays at -1 until setHelpContext is called.
    int helpContext = -1;
    QString richtung;
    QString art;
    bool barverkauf = false;
};

} // namespace kh::test
