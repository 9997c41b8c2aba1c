#pragma once
// The test whether a table can be had exclusively, as the programs use it
// before work that must be alone with a table.

namespace kh::db {

class Table;

// Whether the table can be opened exclusively (no other user has it open):
// it is closed, opened exclusively and closed again; the answer comes with
// the table closed and shared again. An error other than a lock goes on.
bool opensExclusively(Table& table);

} // namespace kh::db
