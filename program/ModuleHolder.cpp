/*
 * Turns the global DM_DB into a reference, throwing while it is null.
 */
#include "program/ModuleHolder.h"

#include "core/app/TDM_DB.h"

#include <stdexcept>

namespace kh {

TDM_DB& centralModule()
{
    if (!DM_DB)
        throw std::runtime_error("Das zentrale Datenmodul fehlt.");
    return *DM_DB;
}

} // namespace kh
