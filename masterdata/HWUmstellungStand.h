#pragma once
// How far an interrupted home-currency change got. Each step of the change
// writes this mark in its own transaction, so the mark and the step's
// updates are stored together or not at all; a new start reads it and runs
// only the steps that are left, with the currencies of the first start (by
// then the currency table already names the new home currency number 1).

#include "masterdata/HWUmstellung.h"

#include <optional>

namespace kh::db { class Connection; }

namespace kh {

struct HWUmstellungStand
{
    WA_REC Alt;
    WA_REC Neu;
    // Steps finished, counted from the first (the currency table).
    int Erledigt = 0;
};

// The mark of an unfinished change in the tenant; none when no change is pending.
std::optional<HWUmstellungStand> hwumStandLesen(kh::db::Connection& conn);
// Writes the mark (inside the caller's transaction when one is open).
void hwumStandSchreiben(kh::db::Connection& conn, const HWUmstellungStand& stand);
// Removes the mark once the last step is done.
void hwumStandLoeschen(kh::db::Connection& conn);

} // namespace kh
