#include "documentflow/DocumentPrintContent.h"

namespace kh {

DocumentPrintContent documentPrintContent(const QString& richtung, const QString& art)
{
    DocumentPrintContent c;
    if (richtung == QLatin1String("V") && art == QLatin1String("F")) {
        // An order prints its own header and lines: no deposit lines apart,
        // no open items, no supplements.
        c.source = PrintSource::Order;
        c.partnerArticles = true;
        c.companyData = true;
        c.companyFallback = true;
    } else if (richtung == QLatin1String("V")) {
        c.source = PrintSource::Sales;
        c.archived = art == QLatin1String("L");
        c.depositLines = true;
        c.depositChoice = DepositChoice::Offered;
        c.openItems = true;
        c.partnerArticles = true;
        c.supplements = true;
        c.companyData = true;
    } else if (richtung == QLatin1String("E")) {
        // Purchase documents print no open items, partner articles, deposit account or company data.
        c.source = PrintSource::Purchase;
        c.customer = false;
        c.depositChoice = DepositChoice::Locked;
        c.supplements = true;
    }
    return c;
}

} // namespace kh
