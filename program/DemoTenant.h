#pragma once
// A first tenant for a fresh installation: when the tenant register is
// empty, the SQLite tenant "Demo" is created in the given directory with the
// new-tenant creation (structure file, procedure script, templates) and
// entered in the register, and filled with a small sample (company, tax keys,
// currency, payment terms, deposit types, articles, customers, suppliers and
// the lots of one supplier's articles), so that a newcomer can type a
// delivery note at once.

#include <QString>
#include <QStringList>
#include <QtGlobal>

class TDM_DB;
class TDMREORG;

namespace kh {

enum class DemoTenantResult { Created, AlreadyThere, Failed };

// What the sample holds; tests and the README name the same numbers.
namespace demo {
inline constexpr qint64 ErsterKunde = 10000;     // customers 10000 .. 10004
inline constexpr qint64 ErsterLieferant = 50000; // suppliers 50000 .. 50002
inline constexpr qint64 PartieLieferant = 50000; // delivers the lot articles
inline constexpr int Kiste = 1;                  // deposit type "Euro-Kiste"
inline constexpr int Palette = 2;                // deposit type "Europalette"
} // namespace demo

// The creation's questions are answered with yes; its protocol goes to protocol.
DemoTenantResult createDemoTenant(TDM_DB& dm, TDMREORG& reorg, const QString& tenantDirectory,
                                  QStringList* protocol = nullptr);

// Fills the tenant dm is connected to with the sample, through the master-data,
// code-list and lot modules as their windows would (numbers drawn from the
// tenant's ranges, record defaults, follow-up records). Questions are answered
// with yes; messages go to protocol. Throws on a failed post.
void fillDemoSample(TDM_DB& dm, QStringList* protocol = nullptr);

} // namespace kh
