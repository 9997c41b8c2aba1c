/*
 * Hands one registry to the price-finding, position and booking groups in turn, so a single call
 * registers all three.
 */
#include "documents/DocumentProcedures.h"

#include "documents/BookingProcedures.h"
#include "documents/PositionProcedures.h"
#include "documents/PriceFinding.h"

namespace kh {

void registerDocumentProcedures(kh::db::ProcedureRegistry& registry)
{
    registerPriceFindingProcedures(registry);
    registerPositionProcedures(registry);
    registerBookingProcedures(registry);
}

} // namespace kh
