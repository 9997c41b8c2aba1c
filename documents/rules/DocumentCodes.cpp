/*
 * Translates between enum values and their stored letters through one table per enum, used in both
 * directions. The public overloads and specialisations only pick the table; two templates do the
 * searching. Reading is tolerant and yields an empty optional on failure, while writing yields the
 * table's letter.
 */
#include "documents/rules/DocumentCodes.h"

#include "core/db/DataSet.h"

#include <utility>

namespace kh {

namespace {

template<class Code, size_t N>
QString codeToStored(const std::pair<Code, char16_t> (&table)[N], Code code)
{
    for (const auto& [c, letter] : table)
        if (c == code)
            return QString(QChar(letter));
    // Reached only when an enum value has no table row, so a new enumerator needs its row or it
    // comes out as a null string.
    return QString();
}

template<class Code, size_t N>
std::optional<Code> codeFromStored(const std::pair<Code, char16_t> (&table)[N], const QString& stored)
{
    const QString t = stored.trimmed();
    // at(0) below needs at least one character; a null or all-blank column ends here.
    if (t.isEmpty())
        return std::nullopt;
    const QChar first = t.at(0).toUpper();
    // The table letters must be upper case, since the input was raised to it: " rx" becomes R and
    // finds Invoice.
    for (const auto& [c, letter] : table)
        if (first == QChar(letter))
            return c;
    return std::nullopt;
}

const std::pair<Direction, char16_t> kDirections[] = {{Direction::Sales, u'V'}, {Direction::Purchase, u'E'}};

const std::pair<DocumentType, char16_t> kTypes[] = {
    {DocumentType::Offer, u'N'},      {DocumentType::Order, u'F'},      {DocumentType::DeliveryNote, u'L'},
    {DocumentType::Invoice, u'R'},    {DocumentType::CreditNote, u'G'}, {DocumentType::Complaint, u'K'},
    {DocumentType::PurchaseOrder, u'B'},
};

const std::pair<Posart, char16_t> kPosarten[] = {
    {Posart::Article, u'A'}, {Posart::Deposit, u'P'}, {Posart::Text, u'T'}, {Posart::Inactive, u'U'}};

} // namespace

QString toStored(Direction code)
{
    return codeToStored(kDirections, code);
}

QString toStored(DocumentType code)
{
    return codeToStored(kTypes, code);
}

QString toStored(Posart code)
{
    return codeToStored(kPosarten, code);
}

template<>
std::optional<Direction> fromStored<Direction>(const QString& stored)
{
    return codeFromStored(kDirections, stored);
}

template<>
std::optional<DocumentType> fromStored<DocumentType>(const QString& stored)
{
    return codeFromStored(kTypes, stored);
}

template<>
std::optional<Posart> fromStored<Posart>(const QString& stored)
{
    return codeFromStored(kPosarten, stored);
}

std::optional<Posart> posartOf(kh::db::DataSet& lines)
{
    return fromStored<Posart>(lines.FieldByName(QStringLiteral("BP_POSART")).asString());
}

} // namespace kh
