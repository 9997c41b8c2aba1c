#pragma once
// What the print of a document carries, by its direction and type: the
// module whose datasets it reads, the partner it is addressed to, whether it
// keeps an archive name, and which of the side data (deposit lines and
// account, open items, the partner's articles, supplements, company data)
// go with it; and whether the user may choose the deposit lines apart.

#include <QString>

namespace kh {

// The module whose print datasets a document kind reads.
enum class PrintSource { None, Sales, Order, Purchase };

// The deposit-lines box of the print dialog.
enum class DepositChoice {
    Offered,   // open, ticked as the sales options preset it
    Off,       // unticked
    Locked,    // unticked and closed
};

struct DocumentPrintContent
{
    PrintSource source = PrintSource::None;
    bool customer = true;           // customer pipeline and e-mail; false: the supplier's
    bool archived = false;          // the print keeps an archive name
    bool depositLines = false;      // deposit lines apart and the customer's deposit account
    DepositChoice depositChoice = DepositChoice::Off;
    bool openItems = false;         // the customer's open items
    bool partnerArticles = false;   // the partner's article records
    bool supplements = false;       // the header supplements
    bool companyData = false;       // the company parameters of the source
    bool companyFallback = false;   // the report module's company parameters when the source has none
};

// The content of direction ("V"/"E") and type ("N", "F", "L", "R", "G", "K", "B").
DocumentPrintContent documentPrintContent(const QString& richtung, const QString& art);

} // namespace kh
