#pragma once
// What the purchase and the sales line entry read from and do to the
// document's header and its current line alike.

#include <QString>

#include <memory>

namespace kh::db { class DataSet; }

namespace kh {

class TDMPROCS;

// The document's type (BE_BELEGART), trimmed and upper case.
QString belegTypDesKopfes(kh::db::DataSet& kopf);

// Puts the current line into edit unless it is already being edited or inserted.
void zeileInBearbeitung(kh::db::DataSet& positionen);

// The kind column takes input only while a line is being inserted; the
// article column only on a new line of kind A, P or U.
bool artSpalteEditierbar(kh::db::DataSet& positionen);
bool artikelSpalteEditierbar(kh::db::DataSet& positionen);

// The stored-procedure module on the lines' connection: the program's where
// it works on that connection, else one of the entry's own (made once, kept in eigenes).
TDMPROCS& prozedurenDerZeilen(kh::db::DataSet& positionen, std::unique_ptr<TDMPROCS>& eigenes);

} // namespace kh
