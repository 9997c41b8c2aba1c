/*
 * Finds sales, graduated, purchase and deposit prices for an article and an address. Each
 * procedure tries the most specific source first and falls back to the master data: rows of
 * ADRARTIKEL or PREISE for the address, then a general list or the price on the article or deposit
 * type itself. Small helpers read the rows into plain structs and pick the one that applies, and
 * the answer helpers write the result both as outputs and as a result row. The procedures share no
 * state and change no data; each works only on its context and connection.
 */
#include "documents/PriceFinding.h"

#include "core/base/GlobalRounding.h"
#include "core/db/Connection.h"
#include "core/db/Field.h"
#include "core/db/SelectAhead.h"
#include "core/db/StoredProc.h"

#include <QDate>

#include <cmath>
#include <optional>

namespace kh {

namespace {

using kh::db::Connection;
using kh::db::FieldType;
using kh::db::ProcedureContext;

// A stored number as a double, whether the column holds floats or money.
double num(const QVariant& v)
{
    // NULL counts as 0, so an unset percentage is no percentage and a graduated price without
    // MENGE applies from quantity 0.
    return v.isNull() ? 0.0 : kh::db::convertToFieldType(v, FieldType::Float).toDouble();
}

// A stored price; NULL is 0.
Currency price(const QVariant& v)
{
    return v.isNull() ? Currency() : kh::db::convertToFieldType(v, FieldType::Currency).value<Currency>();
}

// What a price procedure answers; names as the callers read them.
struct PriceAnswer
{
    // The zeros matter: when the price comes from a list or the main article, the percentages are
    // never assigned and go out as they stand here.
    Currency preis;
    double rabatt = 0;
    double provision = 0;
    double entsorgung = 0;
    double verguetung = 0;
    QString artikel;
    QString ean;
};

// The column names, their types and the values of the row are matched by position, so the three
// lists must be changed together.
void answerAll(ProcedureContext& ctx, const PriceAnswer& a)
{
    ctx.setOut(QStringLiteral("OPREIS"), QVariant::fromValue(a.preis));
    ctx.setOut(QStringLiteral("ORAB"), a.rabatt);
    ctx.setOut(QStringLiteral("OPROV"), a.provision);
    ctx.setOut(QStringLiteral("OENTS"), a.entsorgung);
    ctx.setOut(QStringLiteral("OVERG"), a.verguetung);
    ctx.setOut(QStringLiteral("OARTIKEL"), a.artikel);
    ctx.setOut(QStringLiteral("OEAN"), a.ean);
    ctx.setResultColumns({QStringLiteral("OPREIS"), QStringLiteral("ORAB"), QStringLiteral("OPROV"),
                          QStringLiteral("OENTS"), QStringLiteral("OVERG"), QStringLiteral("OARTIKEL"),
                          QStringLiteral("OEAN")},
                         {FieldType::Currency, FieldType::Float, FieldType::Float, FieldType::Float, FieldType::Float,
                          FieldType::String, FieldType::String});
    ctx.addResultRow({QVariant::fromValue(a.preis), a.rabatt, a.provision, a.entsorgung, a.verguetung, a.artikel, a.ean});
}

// Answer of the procedures that return nothing but a price.
void answerPrice(ProcedureContext& ctx, Currency preis)
{
    ctx.setOut(QStringLiteral("OPREIS"), QVariant::fromValue(preis));
    ctx.setResultColumns({QStringLiteral("OPREIS")}, {FieldType::Currency});
    ctx.addResultRow({QVariant::fromValue(preis)});
}

// A date range with open ends holds the day; without a day only a range open
// at both ends does.
bool holds(const QDate& von, const QDate& bis, const QDate& tag)
{
    if (!tag.isValid())
        return !von.isValid() && !bis.isValid();
    // Both ends belong to the range: one from the 5th to the 9th holds the 5th and the 9th. A
    // missing end does not limit.
    return (!von.isValid() || von <= tag) && (!bis.isValid() || tag <= bis);
}

// The sales price lists are 1..10; anything else (a customer without a list)
// is list 1.
int effectiveList(qint64 liste)
{
    // The range is tested on the 64-bit number before the cast, so a huge value cannot be cut down
    // to a valid list. 0 and 11 both give 1.
    return liste >= 1 && liste <= 10 ? int(liste) : 1;
}

// liste must already have passed effectiveList, since it becomes part of the column name.
Currency priceLevel(Connection& conn, const QString& artikel, int liste)
{
    // The column name comes from a number 1..10, never from the caller's text.
    return price(conn.selectValue(QStringLiteral("SELECT HA_PREIS%1 FROM HAUPTARTIKEL WHERE HA_ARTIKELNUMMER = ?").arg(liste),
                                {artikel}));
}

// What the sales price finding reads of the main article.
struct MainArticle
{
    // Tells an unknown article from a known one whose price is 0 or unset.
    bool found = false;
    Currency preis;     // HA_PREIS<list>
    QString ean;        // HA_EANCODE
};

// Kept apart from its execution because GET_VKPREIS hands the text to selectAhead. As in
// priceLevel, liste must be 1..10.
QString mainArticleSql(int liste)
{
    return QStringLiteral("SELECT HA_PREIS%1, HA_EANCODE FROM HAUPTARTIKEL WHERE HA_ARTIKELNUMMER = ?").arg(liste);
}

// Reads the first row only. Without a row the struct keeps its defaults: not found, price 0 and an
// empty EAN.
MainArticle mainArticleOf(kh::db::Rows& row)
{
    MainArticle ha;
    if (row.next()) {
        ha.found = true;
        ha.preis = price(row.value(0));
        ha.ean = row.value(1).toString().trimmed();
    }
    return ha;
}

// An address's article or deposit row as price finding reads it.
struct AddressRow
{
    Currency adPreis;     // AA_ADPREIS: the customer's price
    Currency preis;       // AA_PREIS: the supplier's price
    double rabatt = 0, provision = 0, entsorgung = 0, verguetung = 0;
    QString artikel, ean;
    QDate von, bis;
};

// typ is "K" for customer or "L" for supplier rows, art "A" for articles or "P" for deposits. The
// order by AA_NR is part of the result: the pickers below take the first row that fits, so it
// decides between several.
std::vector<AddressRow> addressRows(Connection& conn, const char* typ, const char* art, qint64 adresse,
                                    const QString& artikel)
{
    kh::db::Rows rows = conn.select(
        QStringLiteral("SELECT AA_ADPREIS, AA_PREIS, AA_RABATT, AA_PROVISION, AA_ENTSORGUNG, AA_VERGUETUNG, "
                       "AA_ARTIKEL, AA_EAN, AA_VONDATUM, AA_BISDATUM FROM ADRARTIKEL "
                       "WHERE AA_TYP = ? AND AA_ART = ? AND AA_ADRNR = ? AND AA_HARTNR = ? ORDER BY AA_NR"),
        {QString::fromLatin1(typ), QString::fromLatin1(art), adresse, artikel});
    std::vector<AddressRow> out;
    while (rows.next()) {
        AddressRow r;
        // The indexes follow the order of the SELECT list, so a column inserted there shifts those
        // after it.
        r.adPreis = price(rows.value(0));
        r.preis = price(rows.value(1));
        r.rabatt = num(rows.value(2));
        r.provision = num(rows.value(3));
        r.entsorgung = num(rows.value(4));
        r.verguetung = num(rows.value(5));
        r.artikel = rows.value(6).toString().trimmed();
        r.ean = rows.value(7).toString().trimmed();
        // A NULL date turns into an invalid QDate, which holds() reads as an open end.
        r.von = rows.value(8).toDate();
        r.bis = rows.value(9).toDate();
        out.push_back(r);
    }
    return out;
}

// The customer's row whose own price is set and in force on the day.
const AddressRow* customerPriceRow(const std::vector<AddressRow>& rows, const QDate& tag)
{
    // The first fitting row in AA_NR order wins. The pointer leads into the caller's vector and is
    // valid only while that vector lives unchanged.
    for (const AddressRow& r : rows)
        if (r.adPreis > Currency() && holds(r.von, r.bis, tag))
            return &r;
    return nullptr;
}

// Like customerPriceRow, but on the supplier's price and without looking at the row's dates.
// nullptr means no row has a price above 0.
const AddressRow* supplierPriceRow(const std::vector<AddressRow>& rows)
{
    for (const AddressRow& r : rows)
        if (r.preis > Currency())
            return &r;
    return nullptr;
}

// The weekly price list in force on the day; of several the one that began last.
std::optional<Currency> weeklyPrice(Connection& conn, const QString& artikel, int liste, const QDate& tag)
{
    if (!tag.isValid())
        return std::nullopt;
    // Rows with an address number are graduated prices of that address and belong to GET_STPREIS,
    // so they are kept out here.
    kh::db::Rows rows = conn.select(QStringLiteral("SELECT PREIS, VONDATUM, BISDATUM FROM PREISE "
                                                   "WHERE ARTIKELNR = ? AND LISTE = ? "
                                                   "AND (ADRESSNR = 0 OR ADRESSNR IS NULL)"),
                                    {artikel, liste});
    std::optional<Currency> found;
    QDate foundVon;
    while (rows.next()) {
        const Currency preis = price(rows.value(0));
        const QDate von = rows.value(1).toDate();
        const QDate bis = rows.value(2).toDate();
        // Unlike holds(), an open end does not count here: both dates must be present, and both
        // days are included.
        if (preis <= Currency() || !von.isValid() || !bis.isValid() || tag < von || tag > bis)
            continue;
        // With one list from the 1st to the 31st and another from the 10th to the 16th, the 12th
        // takes the second because it began later, and the 20th takes the first. If two began on
        // the same day, the one read first stays.
        if (!found || von > foundVon) {
            found = preis;
            foundVon = von;
        }
    }
    return found;
}

QString articleIn(ProcedureContext& ctx)
{
    return ctx.inString(QStringLiteral("IARTIKEL")).trimmed();
}

// A deposit type's number as ADRARTIKEL keeps it in AA_HARTNR (the deposit
// line's main-article text); empty when it is no whole number.
std::optional<qint64> depositNumber(const QString& text)
{
    // Surrounding blanks are ignored. Empty text fails the conversion too and so gives no number.
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

// Gathers the main article and the customer's rows first, then settles article number and EAN
// separately from the price. The two can come from different sources: a customer row without a
// price in force still supplies its number and EAN while the price comes from a list.
void GET_VKPREIS(ProcedureContext& ctx)
{
    Connection& conn = ctx.connection();
    const QString artikel = articleIn(ctx);
    const qint64 adresse = ctx.inInteger(QStringLiteral("IADRESSE"));
    const int liste = effectiveList(ctx.inInteger(QStringLiteral("IPL")));
    const QDate tag = ctx.inDate(QStringLiteral("IDATUM"));

    PriceAnswer a;
    // The main article and the customer's rows in one round trip.
    std::vector<AddressRow> rows;
    // The callback fills rows by reference, so rows has to be declared before this call and is
    // used only after it.
    kh::db::Rows mainRow = kh::db::selectAhead(conn, mainArticleSql(liste), {artikel},
                                                    [&] { rows = addressRows(conn, "K", "A", adresse, artikel); });
    const MainArticle ha = mainArticleOf(mainRow);
    if (ha.found) {
        a.artikel = artikel;   // the stock article has the main article's number
        a.ean = ha.ean;
    }
    // Points into rows, which stays unchanged until the answer has been sent.
    const AddressRow* eigener = customerPriceRow(rows, tag);
    // The customer's own article number and EAN: of the row whose price
    // applies, else of his row for the article.
    if (const AddressRow* r = eigener ? eigener : (rows.empty() ? nullptr : &rows.front())) {
        // An empty field of the customer's row must not wipe out the main article's value set
        // above.
        if (!r->artikel.isEmpty())
            a.artikel = r->artikel;
        if (!r->ean.isEmpty())
            a.ean = r->ean;
    }
    // The percentages belong to the customer's row and are taken only together with its price. The
    // weekly list is queried only when there is no such row.
    if (eigener) {
        a.preis = eigener->adPreis;
        a.rabatt = eigener->rabatt;
        a.provision = eigener->provision;
        a.entsorgung = eigener->entsorgung;
        a.verguetung = eigener->verguetung;
    } else if (const std::optional<Currency> woche = weeklyPrice(conn, artikel, liste, tag)) {
        a.preis = *woche;
    } else {
        // For an unknown article this is 0, the default in MainArticle.
        a.preis = ha.preis;
    }
    answerAll(ctx, a);
}

// Looks for the best quantity level of this address and falls back to the price level of the
// customer's list.
void GET_STPREIS(ProcedureContext& ctx)
{
    Connection& conn = ctx.connection();
    const qint64 adresse = ctx.inInteger(QStringLiteral("IADRESSE"));
    const QString artikel = articleIn(ctx);
    // The sign is dropped, so a credit of -12 is looked up as 12.
    const double menge = std::fabs(ctx.inFloat(QStringLiteral("IMENGE")));

    // Address 0 holds the weekly lists, which are no graduated prices.
    if (adresse != 0) {
        kh::db::Rows rows = conn.select(QStringLiteral("SELECT PREIS, MENGE, LISTE FROM PREISE "
                                                       "WHERE ADRESSNR = ? AND ARTIKELNR = ?"),
                                        {adresse, artikel});
        std::optional<Currency> preis;
        double bestMenge = 0;
        qint64 bestListe = 0;
        while (rows.next()) {
            const Currency p = price(rows.value(0));
            const double ab = num(rows.value(1));
            const qint64 l = rows.value(2).toLongLong();
            // Levels without a price and levels above the quantity are passed over.
            if (p <= Currency() || ab > menge)
                continue;
            // With levels at 1, 10 and 50, a quantity of 12 takes the one at 10. The rows come
            // unordered, hence the comparison with the best so far; for equal quantities the lower
            // LISTE wins.
            if (!preis || ab > bestMenge || (ab == bestMenge && l < bestListe)) {
                preis = p;
                bestMenge = ab;
                bestListe = l;
            }
        }
        if (preis) {
            answerPrice(ctx, *preis);
            return;
        }
    }
    // A missing or empty KD_PREISLISTE reads as 0, which effectiveList turns into list 1.
    const qint64 liste =
        conn.selectValue(QStringLiteral("SELECT KD_PREISLISTE FROM KUNDEN WHERE KD_NUMMER = ?"), {adresse}).toLongLong();
    answerPrice(ctx, priceLevel(conn, artikel, effectiveList(liste)));
}

// Takes no day as input, so the validity dates of the supplier's row play no part. The main
// article is read only when no supplier row has a price, and the percentages then stay 0.
void GET_EKPREIS(ProcedureContext& ctx)
{
    Connection& conn = ctx.connection();
    const QString artikel = articleIn(ctx);
    const qint64 adresse = ctx.inInteger(QStringLiteral("IADRESSE"));

    PriceAnswer a;
    const std::vector<AddressRow> rows = addressRows(conn, "L", "A", adresse, artikel);
    if (const AddressRow* r = supplierPriceRow(rows)) {
        a.preis = r->preis;
        a.rabatt = r->rabatt;
        a.provision = r->provision;
        a.entsorgung = r->entsorgung;
        a.verguetung = r->verguetung;
    } else {
        a.preis = price(conn.selectValue(
            QStringLiteral("SELECT HA_EKPREIS FROM HAUPTARTIKEL WHERE HA_ARTIKELNUMMER = ?"), {artikel}));
    }
    // The purchase outputs carry two decimals.
    a.preis = Bereinigt2NK(a.preis);
    a.rabatt = Bereinigt2NK(a.rabatt);
    a.provision = Bereinigt2NK(a.provision);
    a.entsorgung = Bereinigt2NK(a.entsorgung);
    a.verguetung = Bereinigt2NK(a.verguetung);
    // Written out here instead of through answerAll, because the columns come in another order and
    // without article number and EAN. The row below has to follow that order.
    ctx.setOut(QStringLiteral("OPREIS"), QVariant::fromValue(a.preis));
    ctx.setOut(QStringLiteral("ORAB"), a.rabatt);
    ctx.setOut(QStringLiteral("OVERG"), a.verguetung);
    ctx.setOut(QStringLiteral("OENTS"), a.entsorgung);
    ctx.setOut(QStringLiteral("OPROV"), a.provision);
    ctx.setResultColumns({QStringLiteral("OPREIS"), QStringLiteral("ORAB"), QStringLiteral("OVERG"),
                          QStringLiteral("OENTS"), QStringLiteral("OPROV")},
                         {FieldType::Currency, FieldType::Float, FieldType::Float, FieldType::Float, FieldType::Float});
    ctx.addResultRow({QVariant::fromValue(a.preis), a.rabatt, a.verguetung, a.entsorgung, a.provision});
}

// Customer rows are picked by price and day, supplier rows by price alone. A direction other than
// V or E goes straight to the price of the deposit type.
void GET_PFANDPREIS(ProcedureContext& ctx)
{
    Connection& conn = ctx.connection();
    const QString richtung = ctx.inString(QStringLiteral("IART")).trimmed().toUpper();
    const std::optional<qint64> pfand = depositNumber(ctx.inString(QStringLiteral("IARTIKEL")));
    const qint64 adresse = ctx.inInteger(QStringLiteral("IADRESSE"));
    const QDate tag = ctx.inDate(QStringLiteral("IDATUM"));
    // Text that is no whole number cannot name a deposit type, so the answer is 0 without a query.
    if (!pfand) {
        answerPrice(ctx, Currency());
        return;
    }
    // Writing the number back normalises the text: "007" is looked up as "7".
    const QString hartnr = QString::number(*pfand);
    if (richtung == u"V") {
        const std::vector<AddressRow> rows = addressRows(conn, "K", "P", adresse, hartnr);
        if (const AddressRow* r = customerPriceRow(rows, tag)) {
            answerPrice(ctx, r->adPreis);
            return;
        }
    } else if (richtung == u"E") {
        const std::vector<AddressRow> rows = addressRows(conn, "L", "P", adresse, hartnr);
        if (const AddressRow* r = supplierPriceRow(rows)) {
            answerPrice(ctx, r->preis);
            return;
        }
    }
    // PF_NUMMER is compared with the number itself, while the address rows above needed it as
    // text.
    answerPrice(ctx, price(conn.selectValue(QStringLiteral("SELECT PF_PREIS FROM PFANDART WHERE PF_NUMMER = ?"),
                                          {*pfand})));
}

void registerPriceFindingProcedures(kh::db::ProcedureRegistry& registry)
{
    // Price finding only reads: a typed line's kind column takes no write
    // lock and, on PostgreSQL, costs no commit round trip.
    constexpr auto reads = kh::db::ProcedureRegistry::Atomicity::Reads;
    // The list fixes the order of the inputs, and its names must match those read from the
    // context.
    registry.add(QStringLiteral("GET_VKPREIS"), GET_VKPREIS,
                 {QStringLiteral("IARTIKEL"), QStringLiteral("IADRESSE"), QStringLiteral("IPL"), QStringLiteral("IDATUM")},
                 reads);
    // Here the address comes before the article, the reverse of GET_VKPREIS and GET_EKPREIS.
    registry.add(QStringLiteral("GET_STPREIS"), GET_STPREIS,
                 {QStringLiteral("IADRESSE"), QStringLiteral("IARTIKEL"), QStringLiteral("IMENGE")}, reads);
    registry.add(QStringLiteral("GET_EKPREIS"), GET_EKPREIS, {QStringLiteral("IARTIKEL"), QStringLiteral("IADRESSE")},
                 reads);
    registry.add(QStringLiteral("GET_PFANDPREIS"), GET_PFANDPREIS,
                 {QStringLiteral("IART"), QStringLiteral("IARTIKEL"), QStringLiteral("IADRESSE"), QStringLiteral("IDATUM")},
                 reads);
}

} // namespace kh
