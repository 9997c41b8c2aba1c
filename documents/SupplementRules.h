#pragma once
// Rules of the document supplements (BELEGZ) that run whichever window
// edits them.

namespace kh::db { class DataSet; }

namespace kh {

// Before a supplement row is posted: for the extra-cost ("K") and cost ("C")
// rows, BEZ_EO becomes the sum of the ten entries BEZ_W11..15 and
// BEZ_W21..25, each counted negative when its sign BEZ_AZxy is not "0". The
// producer row ("E") keeps its settlement result, whose signs mean something
// else ("1" adds), and the other kinds have no such sum.
void belegZusatzVorPost(kh::db::DataSet& zusatz);

} // namespace kh
