#pragma once
// Creating a new tenant from the tenant dialog: either from the structure
// file and the procedure script, or by copying the reference database. Each
// step goes to the dialog's protocol and status line; questions go through
// the installed prompts.

#include "core/app/TenantRecord.h"

#include <QString>
#include <QStringList>

#include <functional>

class TDMREORG;
class TDM_DB;

namespace kh {

class NeuerMandant
{
public:
    NeuerMandant(TDMREORG& reorg, TDM_DB& dm);

    // Status line and protocol; every GetProtokoll text goes to both.
    std::function<void(const QString&)> Statuszeile;
    std::function<void(int position, int maximum)> Fortschritt;
    QStringList Protokoll;
    void GetProtokoll(const QString& text);

    // Each returns true when the tenant exists afterwards.
    bool NeuAnlegen(const TenantRecord& entry);
    bool NeuAnlegenWithDictionary(const TenantRecord& entry);
    // Runs every block of KHProcedure.sql on the new tenant's connection; a
    // failing block is recorded and the run goes on.
    void Create_Trigger();

    // The data path of an entry: its DATEN directory for a local tenant, the
    // stored connection string for a server.
    static QString dataPathOf(const TenantRecord& entry);

private:
    bool createFromStructure(const TenantRecord& entry, const QString& dataPath);
    // Tables, indexes and the procedure script on the new tenant's connection.
    void buildTenant(const QString& dataPath);
    TDMREORG& m_reorg;
    TDM_DB& m_dm;
};

} // namespace kh
