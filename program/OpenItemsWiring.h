#pragma once
// The open-items window as the document forms open it ("&OP's"): kind 0
// sales, 1 purchases, and the address number of the current document. A
// document form carries a hook of this type; its wiring sets it to the
// routine here, so the form needs no link to the document-flow windows.

#include <QtGlobal>

#include <functional>

namespace kh {

using OPFormRoutine = std::function<void(int art, qint64 adressNr)>;

// ShowOPForm on the program's query module.
OPFormRoutine openItemsRoutine();

} // namespace kh
