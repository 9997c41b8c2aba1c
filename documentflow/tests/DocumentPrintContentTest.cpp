// What the print of each direction and type carries.
#include "documentflow/DocumentPrintContent.h"

#include <gtest/gtest.h>

using namespace kh;

namespace {

// Table test: a row gives a direction, a type and the full expected result, so a changed rule
// shows up as the exact field that moved. Sales type F breaks the sales pattern: it reads from
// Order, drops deposit lines, open items and supplements, and turns on the company fallback.
TEST(DocumentPrintContent, EachDirectionAndTypeCarriesItsOwnSideData)
{
    using S = PrintSource;
    using D = DepositChoice;
    // Rows are filled by position and most columns are bool, so two swapped values still compile.
    // Keep the field order in step with the column heading above the rows.
    const struct
    {
        const char* richtung;
        const char* art;
        S source;
        bool customer, archived, depositLines;
        D depositChoice;
        bool openItems, partnerArticles, supplements, companyData, companyFallback;
    } cases[] = {
        // direction, type  source        cust   arch   dep    choice      open   art    supp   firm   fallback
        {"V", "N", S::Sales,    true,  false, true,  D::Offered, true,  true,  true,  true,  false},
        {"V", "L", S::Sales,    true,  true,  true,  D::Offered, true,  true,  true,  true,  false},
        {"V", "R", S::Sales,    true,  false, true,  D::Offered, true,  true,  true,  true,  false},
        {"V", "G", S::Sales,    true,  false, true,  D::Offered, true,  true,  true,  true,  false},
        {"V", "K", S::Sales,    true,  false, true,  D::Offered, true,  true,  true,  true,  false},
        {"V", "F", S::Order,    true,  false, false, D::Off,     false, true,  false, true,  true},
        {"E", "B", S::Purchase, false, false, false, D::Locked,  false, false, true,  false, false},
        {"E", "L", S::Purchase, false, false, false, D::Locked,  false, false, true,  false, false},
        {"E", "R", S::Purchase, false, false, false, D::Locked,  false, false, true,  false, false},
        {"E", "K", S::Purchase, false, false, false, D::Locked,  false, false, true,  false, false},
        {"A", "L", S::None,     true,  false, false, D::Off,     false, false, false, false, false},
        {"", "", S::None,       true,  false, false, D::Off,     false, false, false, false, false},
    };
    for (const auto& c : cases) {
        // Puts the pair, such as "VL", into each failure message of the row; the row with two
        // empty strings adds an empty label.
        SCOPED_TRACE(std::string(c.richtung) + c.art);
        // The last two rows show that a pair outside sales and purchase still gets an answer:
        // source None, with the customer as the one flag set.
        const DocumentPrintContent p = documentPrintContent(QString::fromLatin1(c.richtung), QString::fromLatin1(c.art));
        EXPECT_EQ(p.source, c.source);
        EXPECT_EQ(p.customer, c.customer);
        // True in the V/L row alone.
        EXPECT_EQ(p.archived, c.archived);
        EXPECT_EQ(p.depositLines, c.depositLines);
        EXPECT_EQ(p.depositChoice, c.depositChoice);
        EXPECT_EQ(p.openItems, c.openItems);
        EXPECT_EQ(p.partnerArticles, c.partnerArticles);
        EXPECT_EQ(p.supplements, c.supplements);
        EXPECT_EQ(p.companyData, c.companyData);
        EXPECT_EQ(p.companyFallback, c.companyFallback);
    }
}

} // namespace
