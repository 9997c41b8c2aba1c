#pragma once
// A first tenant for a fresh installation: when the tenant register is
// empty, the SQLite tenant "Demo" is created in the given directory with the
// new-tenant creation (structure file, procedure script, templates) and
// entered in the register, so that a newcomer reaches the login at once.

#include <QString>
#include <QStringList>

class TDM_DB;
class TDMREORG;

namespace kh {

enum class DemoTenantResult { Created, AlreadyThere, Failed };

// The creation's questions are answered with yes; its protocol goes to protocol.
DemoTenantResult createDemoTenant(TDM_DB& dm, TDMREORG& reorg, const QString& tenantDirectory,
                                  QStringList* protocol = nullptr);

} // namespace kh
