/*
 * Answers by trying: the table is really opened in exclusive mode, and shared mode is restored
 * before a result or a DbError leaves.
 */
#include "core/db/ExclusiveOpen.h"

#include "core/db/DbError.h"
#include "core/db/Table.h"

namespace kh::db {

bool opensExclusively(Table& table)
{
    table.Close();
    table.setExclusive(true);
    bool ok = true;
    try {
        table.Open();
        table.Close();
    } catch (const DbError& e) {
        table.setExclusive(false);
        if (!e.isLockError())
            throw;
        ok = false;
    }
    table.setExclusive(false);
    return ok;
}

} // namespace kh::db
