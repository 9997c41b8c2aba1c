// The stored codes of documents and lines read and written as types, and the
// stored numbers of the header changes the lines follow.
#include "documents/rules/DocumentCodes.h"
#include "documents/LineWalk.h"

#include <gtest/gtest.h>

using namespace kh;

namespace {

// Round-trips the code types through toStored and fromStored: each listed value must give its
// letter and the letter must give the value back. A second test feeds fromStored padded,
// lower-case, longer and foreign texts, where a text that names no code gives nullopt instead of a
// default. The header changes go through toStored and headerChangeFromStored in the same way, but
// as numbers. No database is involved, so the tests depend on nothing but the conversion
// functions.
TEST(DocumentCodes, EveryCodeIsWrittenAsItsLetterAndReadBack)
{
    const std::pair<Posart, const char*> posarten[] = {
        {Posart::Article, "A"}, {Posart::Deposit, "P"}, {Posart::Text, "T"}, {Posart::Inactive, "U"}};
    for (const auto& [code, letter] : posarten) {
        EXPECT_EQ(toStored(code), QLatin1String(letter));
        EXPECT_EQ(fromStored<Posart>(QLatin1String(letter)), code);
    }
    const std::pair<DocumentType, const char*> types[] = {
        {DocumentType::Offer, "N"},   {DocumentType::Order, "F"},      {DocumentType::DeliveryNote, "L"},
        {DocumentType::Invoice, "R"}, {DocumentType::CreditNote, "G"}, {DocumentType::Complaint, "K"},
        {DocumentType::PurchaseOrder, "B"}};
    for (const auto& [code, letter] : types) {
        EXPECT_EQ(toStored(code), QLatin1String(letter));
        EXPECT_EQ(fromStored<DocumentType>(QLatin1String(letter)), code);
    }
    EXPECT_EQ(toStored(Direction::Sales), QStringLiteral("V"));
    EXPECT_EQ(toStored(Direction::Purchase), QStringLiteral("E"));
    EXPECT_EQ(fromStored<Direction>(QStringLiteral("e")), Direction::Purchase);
}

TEST(DocumentCodes, AStoredCodeIsReadByItsFirstLetterInAnyCase)
{
    // Blanks around the text are dropped and only the first remaining letter counts, so " P " is a
    // deposit line and "Text" is read by its T. An empty or blank text leaves no letter and gives
    // nullopt.
    const struct
    {
        const char* stored;
        std::optional<Posart> posart;
    } cases[] = {
        {"a", Posart::Article}, {" P ", Posart::Deposit}, {"Text", Posart::Text}, {"u", Posart::Inactive},
        {"", std::nullopt},     {"  ", std::nullopt},     {"X", std::nullopt},    {"R", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(fromStored<Posart>(QString::fromLatin1(c.stored)), c.posart);
    }
    // The letters of one code are no letters of another.
    EXPECT_EQ(fromStored<DocumentType>(QStringLiteral("A")), std::nullopt);
    // R is the invoice letter among the document types, while a direction knows only V and E.
    EXPECT_EQ(fromStored<Direction>(QStringLiteral("R")), std::nullopt);
}

TEST(HeaderChange, TheStoredNumbersAreKept)
{
    // The numbers stand written out here, so that reordering or inserting enumerators cannot shift
    // the meaning of stored rows unnoticed.
    const std::pair<HeaderChange, int> numbers[] = {
        {HeaderChange::Address, 0},      {HeaderChange::Date, 1},           {HeaderChange::Currency, 2},
        {HeaderChange::DeliveryDate, 3}, {HeaderChange::SupplierNumber, 4}, {HeaderChange::Discount, 5},
        {HeaderChange::Disposal, 6},     {HeaderChange::Compensation, 7},   {HeaderChange::Commission, 8},
        {HeaderChange::StockPrice, 9},   {HeaderChange::StockFlag, 10},     {HeaderChange::NetOnly, 99}};
    for (const auto& [change, stored] : numbers) {
        EXPECT_EQ(toStored(change), stored);
        EXPECT_EQ(headerChangeFromStored(stored), change);
    }
    // The stored numbers run from 0 to 10 and then jump to 99. 11 and 98 therefore probe the two
    // ends of the gap, -1 and 100 the outer edges.
    for (int unknown : {-1, 11, 98, 100})
        EXPECT_EQ(headerChangeFromStored(unknown), std::nullopt) << unknown;
}

} // namespace
