#pragma once
// What the main window needs of the central data module and the login: the
// tenant dialog, the connection, the logged-in user and the tenant values.
// The program hands in the real one; tests hand in their own.

#include "core/ui/MenuRights.h"

#include <QString>

namespace kh {

class MainSession
{
public:
    virtual ~MainSession() = default;

    // The tenant and login dialog; true after a successful login (the
    // database is closed again when it returns).
    virtual bool ShowAnmeldung() = 0;
    // Opens the chosen tenant; true only when the connection is open.
    virtual bool OpenDatenbank() = 0;
    // Reads the parameter row into the global values; false when it could not.
    virtual bool ParameterLesen() = 0;
    virtual void UserAbmelden() = 0;
    virtual void CloseDatenbank() = 0;
    virtual bool Connected() const = 0;

    virtual int MandantNr() const = 0;
    virtual QString MandantName() const = 0;
    virtual QString DatenVerzeichnis() const = 0;
    virtual QString ProgrammVerzeichnis() const = 0;
    virtual QString UserName() const = 0;      // as typed at login
    virtual QString UserRechte() const = 0;    // rights list "12,40"
    virtual QString UserVerzeichnis() const = 0;
    // The picture of the tenant's language (empty when there is none).
    virtual QString SprachBildDatei() const { return QString(); }
    virtual bool IstSuperuser() const = 0;
    // General option n (counted from 1) of the parameter row.
    virtual bool AllgemeineOption(int n) const = 0;

    // The two master locks of the last rights walk.
    virtual void setMasterLocks(const MasterLocks& locks) = 0;
    // The global help context.
    virtual void setHelpContext(int context) = 0;
    // The document context the document windows share: direction and kind
    // (an empty text clears it), and the cash-sale flag.
    virtual void SetBelegArt(const QString& richtung, const QString& art) { (void)richtung; (void)art; }
    virtual void SetBarverkauf(bool on) { (void)on; }
    // The user's open appointments.
    virtual void ShowTermine() {}
};

} // namespace kh
