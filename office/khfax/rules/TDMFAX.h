#pragma once
// The fax data module: the customers who take part in the price-list fax,
// the recipients of one price list, and the edits of the customer grid.

#include "office/khfax/rules/FaxRecipients.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kh::db { class Connection; }

namespace kh::khfax {

struct FaxCustomer
{
    qint64 nummer = 0;
    bool faxVersand = false;
    int preisliste = 0;
    QString name, plz, ort, land, vorwahl, fax;
};

class TDMFAX
{
public:
    explicit TDMFAX(kh::db::Connection& conn) : m_conn(conn) {}

    // Qy_Kunden: every customer with the fax columns, by number.
    QList<FaxCustomer> kunden();
    // The customers of price list n with the fax flag set, as recipients.
    QList<Empfaenger_Rec> empfaengerFuerListe(int n);
    // An edit of the grid: "FaxOK", "Land", "Vorwahl" or "Faxnummer" of a customer.
    void aendern(qint64 nummer, const QString& spalte, const QVariant& wert);

    // The last "FritzFax" run's subject, printer and driver key.
    QString FritzSubject, FritzPrinter, FritzKey;

private:
    kh::db::Connection& m_conn;
};

} // namespace kh::khfax
