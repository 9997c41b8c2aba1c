/*
 * Answers the master-data module's requests by passing them on to the central data module, which
 * is held by reference only and therefore has to outlive this object; no state is kept here.
 */
#include "masterdata/DmDbUmgebung.h"

#include "core/app/ParameterDefaults.h"
#include "core/app/TDM_DB.h"

namespace kh {

kh::db::Connection& DmDbUmgebung::connection() { return m_dm.DB(); }
ParameterValues& DmDbUmgebung::parameter() { return m_dm.Parameter; }

bool DmDbUmgebung::NeueBelegNUMMER(const QString& typ, const QString& art, qint64& nummer)
{
    return m_dm.NeueBelegNUMMER(typ, art, nummer);
}

void DmDbUmgebung::GV_Zuweisen(kh::db::DataSet& parameter) { m_dm.GV_Zuweisen(parameter); }
QString DmDbUmgebung::benutzerName() const { return m_dm.Benutzer.name; }
QString DmDbUmgebung::standardPasswort() const { return defaultPassword(m_dm.ProgrammVerzeichnis); }

} // namespace kh
