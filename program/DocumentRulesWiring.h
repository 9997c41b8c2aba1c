#pragma once
// What every document module of the main program reads from the central
// module: options, user, the document being worked on, number ranges and the
// home-currency factor of the master data; and the defaults of new records.

#include "documents/rules/DocumentRulesContext.h"
#include "masterdata/RecordDefaults.h"

#include <QStringList>

class TDM_DB;

namespace kh {

DocumentRulesContext documentRulesContext(TDM_DB& dm);
RecordDefaultsContext recordDefaults(TDM_DB& dm);
// The "name=value" lines of the system list "POSARTEN": the line kinds the
// kind columns of the sales and purchase grids offer.
QStringList posArten(TDM_DB& dm);

} // namespace kh
