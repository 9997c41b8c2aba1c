#pragma once
// The main window's session over the central data module: the tenant and
// login dialog, the working connection, the logged-in user and the tenant
// values, and the two master locks of the last rights walk.

#include "core/ui/MainSession.h"

#include <functional>
#include <memory>
#include <optional>

class TDM_DB;
class TDMREORG;

namespace kh::db { class Query; }
namespace kh::report { class DataSetSource; }

namespace kh {

class ProgramSession : public MainSession
{
public:
    ProgramSession(TDM_DB& dm, TDMREORG& reorg);
    ~ProgramSession() override;

    bool ShowAnmeldung() override;
    bool OpenDatenbank() override;
    bool ParameterLesen() override;
    void UserAbmelden() override;
    void CloseDatenbank() override;
    bool Connected() const override;

    int MandantNr() const override;
    QString MandantName() const override;
    QString DatenVerzeichnis() const override;
    QString ProgrammVerzeichnis() const override;
    QString UserName() const override;
    QString UserRechte() const override;
    QString UserVerzeichnis() const override;
    QString SprachBildDatei() const override;
    void SetBelegArt(const QString& richtung, const QString& art) override;
    void SetBarverkauf(bool on) override;
    bool IstSuperuser() const override;
    bool AllgemeineOption(int n) const override;

    void setMasterLocks(const MasterLocks& locks) override { m_locks = locks; }
    void setHelpContext(int context) override;
    void ShowTermine() override;

    // Read by the document windows: their buttons to the customer and the
    // supplier master refuse while the logged-in user's rights lock them.
    const MasterLocks& masterLocks() const { return m_locks; }

    // The company data of the report globals: the parameter row of the open
    // tenant, opened at login and again whenever all datasets were closed.
    void FirmendatenLesen();

    // The login dialog and the question for a new password; the program
    // keeps the windows, tests put in their own.
    std::function<bool()> loginDialog;
    std::function<std::optional<QString>(const QString& startingPassword)> newPassword;

private:
    bool replaceStartingPassword();

    std::unique_ptr<kh::db::Query> m_firma;
    std::unique_ptr<kh::report::DataSetSource> m_firmaSource;

    TDM_DB& m_dm;
    TDMREORG& m_reorg;
    MasterLocks m_locks;
};

} // namespace kh
