#pragma once
// The function-key text templates of the document line grids. The texts come
// with the code list "TM", which only the article window opened so far; the
// entry windows' F-keys found no texts before it.

namespace kh::db { class DataSet; }

namespace kh {

class TDMBASIS;

// Reads the templates when the list is not open yet, then TextVorlage on the
// lines with the virtual key code.
void textVorlageEinfuegen(TDMBASIS& basis, kh::db::DataSet& zeilen, int key);

} // namespace kh
