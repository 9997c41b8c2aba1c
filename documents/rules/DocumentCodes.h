#pragma once
// The one-letter codes documents and their lines store, as types: the
// direction (BE_KENNZEICHEN, BP_KENNZEICHEN), the document type
// (BE_BELEGART, BP_BELEGART) and the line kind (BP_POSART). A stored code is
// read by its first character in any case, blanks around it ignored; a code
// the type does not know reads as none. Written, each is its upper-case letter.

#include <QString>

#include <optional>

namespace kh::db { class DataSet; }

namespace kh {

enum class Direction {
    Sales,      // V
    Purchase,   // E
};

enum class DocumentType {
    Offer,           // N
    Order,           // F
    DeliveryNote,    // L
    Invoice,         // R
    CreditNote,      // G
    Complaint,       // K
    PurchaseOrder,   // B
};

// BP_POSART
enum class Posart {
    Article,    // A
    Deposit,    // P
    Text,       // T
    Inactive,   // U: an article line that neither books nor is charged
};

QString toStored(Direction code);
QString toStored(DocumentType code);
QString toStored(Posart code);

template<class Code>
std::optional<Code> fromStored(const QString& stored);
template<>
std::optional<Direction> fromStored<Direction>(const QString& stored);
template<>
std::optional<DocumentType> fromStored<DocumentType>(const QString& stored);
template<>
std::optional<Posart> fromStored<Posart>(const QString& stored);

// The kind of the line on which lines stands (BP_POSART); none for an unknown kind.
std::optional<Posart> posartOf(kh::db::DataSet& lines);

} // namespace kh
