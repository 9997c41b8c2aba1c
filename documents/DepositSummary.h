#pragma once
// The deposit summary a document print shows beside its lines: the deposit
// lines (kind P) of one document copied into a memory table, sorted by main
// article. The sales document and the collective invoice print it alike.

namespace kh::db { class DataSet; class MemTable; }

namespace kh {

// Empties mt, gives it the stored columns of lines, and appends every P line
// of lines (all of them, whatever filter lines has on; the filter is restored)
// with kind, main article, EAN, text, packages, unit price, net, tax key and
// rate; finally sorts by BP_HAUPTARTIKEL ascending.
void CopyBelegPosPFToMT(kh::db::DataSet& lines, kh::db::MemTable& mt);

} // namespace kh
