#include "documents/DocumentProcedures.h"

#include "documents/PriceFinding.h"

namespace kh {

void registerDocumentProcedures(kh::db::ProcedureRegistry& registry)
{
    registerPriceProcedures(registry);
}

} // namespace kh
