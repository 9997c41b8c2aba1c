/*
 * Books one imported document line by planning the calls of a newly inserted line and adjusting
 * them before they run. The option string and the line's kind set the switches, planLineBookings
 * turns line and switches into calls, and the price in the stock article calls is then replaced.
 * runLineBookings carries out the result, and a last UPDATE marks the customer's deposit record.
 */
#include "exchange/common/LineBooking.h"

#include "documents/Bookings.h"

#include "core/base/Currency.h"
#include "core/db/Connection.h"

namespace kh::exchange {

QChar optionAt(const QString& options, int n)
{
    return n >= 1 && n <= options.size() ? options.at(n - 1) : QChar(u'0');
}

namespace {

QVariant valueOf(const QVariantMap& line, const char* name)
{
    const QString key = QLatin1String(name);
    // A plain lookup in the map is case-sensitive, so the keys are compared one by one. A column
    // that is not there gives a null value.
    for (auto it = line.begin(); it != line.end(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return it.value();
    return QVariant();
}

} // namespace

void bookImportedLine(kh::db::Connection& conn, const QVariantMap& line, const QString& salesOptions)
{
    kh::BookingLine l = kh::bookingLineOf(line);
    const QString kind = l.posart.trimmed().toUpper();
    if (kind != u"A" && kind != u"P")
        return;   // text and ineffective lines book nothing
    kh::BookingSwitches s;
    s.stockArticles = true;
    s.lots = false;
    // Anything but "0" switches this on: "001" does, while "00" is too short and reads as "0".
    s.articleAccounts = optionAt(salesOptions, 3) != u'0';
    s.depositStock = false;
    if (kind == u"P" && l.lager && optionAt(salesOptions, 5) != u'0') {
        bool ok = false;
        const qint64 pfand = l.hauptartikel.trimmed().toLongLong(&ok);
        // An article number that is not a whole number cannot be a PF_NUMMER, so the deposit stock
        // stays off.
        if (ok) {
            const QVariant kept = conn.selectValue(QStringLiteral("SELECT PF_PFANDOK FROM PFANDART WHERE PF_NUMMER = ?"), {pfand});
            s.depositStock = kept.isValid() && kept.toBool();
        }
    }
    // The sales posting gives the article the line's price as its sales
    // price; here sales option 17 decides: "1" the line's unit price, else
    // an existing article keeps its price (a new one has the line's).
    std::vector<kh::BookingCall> calls = kh::planLineBookings(kh::LineMode::Insert, &l, nullptr, s);
    for (kh::BookingCall& call : calls) {
        if (call.procedure != u"SET_ARTIKELBESTAND")
            continue;
        // The price is changed after planning and before running, in the call's parameters and in
        // the line itself, because runLineBookings is given both.
        if (optionAt(salesOptions, 17) == u'1') {
            const QVariant preis = QVariant::fromValue(kh::Currency::fromVariant(valueOf(line, "BP_EINZELPREIS")));
            call.params.insert(QStringLiteral("IPREIS"), preis);
            l.stockArticle.insert(QStringLiteral("AR_VKPREIS"), preis);   // a new article as well
        } else {
            const QVariant old = conn.selectValue(QStringLiteral("SELECT AR_VKPREIS FROM ARTIKEL WHERE AR_ARTIKELNUMMER = ?"),
                                                  {l.hauptartikel.trimmed()});
            // Without an article row the planned price stays in the call.
            if (old.isValid())
                call.params.insert(QStringLiteral("IPREIS"), QVariant::fromValue(kh::Currency::fromVariant(old)));
        }
    }
    kh::runLineBookings(conn, calls, &l);
    // Runs after the bookings, so that a record they create is reached as well; if there is none,
    // the UPDATE changes nothing.
    if (kind == u"P" && l.adrart && l.adressnr != 0) {
        conn.exec(QStringLiteral("UPDATE ADRARTIKEL SET AA_TAUSCHOK = ? WHERE AA_TYP = 'K' AND AA_ART = 'P' AND AA_ADRNR = ? "
                                 "AND AA_HARTNR = ?"),
                  {valueOf(line, "BP_PFART").toBool(), l.adressnr, l.hauptartikel.trimmed()});
    }
}

} // namespace kh::exchange
