/*
 * Turns the insert, edit or delete of one document line into balance bookings and runs them. The
 * bookingLineOf overloads read a dataset row, a row snapshot or a value map into a BookingLine.
 * From the new and old state planLineBookings builds a list of procedure calls without touching
 * the database, and runLineBookings then executes that list in order; bookLine joins the two
 * steps. Amounts are planned without regard to direction: the procedures apply the sign for
 * direction and type, so a minus here only takes an earlier contribution back or lowers it.
 */
#include "documents/Bookings.h"

#include "documents/StockArticleRows.h"
#include "documents/rules/StockSigns.h"

#include "core/db/Connection.h"
#include "core/db/DataSet.h"
#include "core/db/DbError.h"
#include "core/db/Field.h"
#include "core/db/StoredProc.h"

#include <functional>
#include <optional>

namespace kh {

namespace {

// The booking procedures trim and upper-case direction and type in the same way, so " e" and "E"
// are planned and booked alike.
QString upper(const QString& s) { return s.trimmed().toUpper(); }

// The quantities a booking moves.
struct Amounts
{
    double kolli = 0, lmenge = 0, masse = 0;
    kh::Currency lwert;
    // The braces fill the members by position, so their order must stay the same as in the
    // declaration and in both operators.
    static Amounts of(const BookingLine& l) { return {l.kartAnzahl, l.lmenge, l.masse, l.lwert}; }
    Amounts operator-(const Amounts& o) const { return {kolli - o.kolli, lmenge - o.lmenge, masse - o.masse, lwert - o.lwert}; }
    Amounts operator-() const { return {-kolli, -lmenge, -masse, -lwert}; }
};

// Both account targets end in SET_ADRARTBESTAND; they are kept apart because different conditions
// decide whether a line reaches them.
enum class Target { ArticleStock, ArticleAccount, Lot, DepositStock, DepositAccount };

bool isPurchase(const BookingLine& l) { return upper(l.kennzeichen) == u"E"; }

// Whether the line books into the target at all.
bool applies(Target t, const BookingLine& l, const BookingSwitches& sw)
{
    // The procedures are not called at all for a target refused here. On an edit this is asked
    // separately for the old and the new state, so a line that loses its stock flag still has its
    // old contribution taken back.
    const QString kind = upper(l.posart);
    const QString r = upper(l.kennzeichen);
    const QString a = upper(l.belegart);
    if (r == u"V" && (a == u"N" || a == u"F"))
        return false;   // offers and sales orders book nothing
    // On the purchase side the account and deposit bookings also need the stock flag; on other
    // lines the account flag or the colli count is enough.
    const bool purchase = r == u"E";
    switch (t) {
    case Target::ArticleStock:
        return kind == u"A" && l.lager && l.menge != 0 && sw.stockArticles;
    case Target::ArticleAccount:
        return kind == u"A" && l.adrart && sw.articleAccounts && (!purchase || l.lager);
    case Target::Lot:
        // Purchase lines of type B stay out of the lots: SET_PARTIEBESTAND has no branch for
        // ordered goods, while SET_ARTIKELBESTAND has one.
        return kind == u"A" && l.lager && l.partie != 0 && sw.lots && !(purchase && a == u"B");
    case Target::DepositStock:
        return kind == u"P" && l.kartAnzahl != 0 && sw.depositStock && (!purchase || l.lager);
    case Target::DepositAccount:
        return kind == u"P" && l.adrart && (!purchase || l.lager);
    }
    return false;
}

// What identifies the balance the line books into.
QString keyOf(Target t, const BookingLine& l)
{
    // Direction and type belong to the key because the procedure derives the sign from them. If
    // either changes, the old amount must be taken back under the old pair, not offset by a
    // difference under the new one.
    QString k = upper(l.kennzeichen) + u'|' + upper(l.belegart) + u'|';
    // A batch deposit row's number says whose account it is.
    if (upper(l.kennzeichen) == u"L" && upper(l.posart) == u"P")
        k += QString::number(l.posnr) + u'|';
    switch (t) {
    case Target::ArticleStock: return k + l.hauptartikel.trimmed();
    case Target::Lot: return k + QString::number(l.partie);
    case Target::DepositStock: return k + l.hauptartikel.trimmed();
    case Target::ArticleAccount:
    case Target::DepositAccount: return k + QString::number(l.adressnr) + u'|' + l.hauptartikel.trimmed();
    }
    return k;
}

// Balances with a date cut-off (see the header).
bool hasCutOff(Target t)
{
    return t == Target::ArticleStock || t == Target::ArticleAccount || t == Target::DepositAccount;
}

// On edit: whether the booking has anything to do.
bool changed(Target t, const BookingLine& now, const BookingLine& before)
{
    // SET_PFANDBESTAND takes no value, so a changed value alone gives it nothing to book.
    if (t == Target::DepositStock)
        return now.lmenge != before.lmenge;
    return now.lmenge != before.lmenge || now.lwert != before.lwert;
}

QVariant cur(kh::Currency c) { return QVariant::fromValue(c); }
// An invalid date is passed as null; the article booking then skips its cut-off check.
QVariant dateOf(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }

// One call: ref is the line whose keys, prices and dates go with it; reversal
// is true when it takes back a whole contribution.
BookingCall callFor(Target t, const BookingLine& ref, const Amounts& v, bool reversal)
{
    BookingCall c;
    // The parameter names must match those the procedure reads from its context, and they differ
    // between procedures (IMENGE here, MENGE there).
    QVariantMap& p = c.params;
    switch (t) {
    case Target::ArticleStock:
        c.procedure = QStringLiteral("SET_ARTIKELBESTAND");
        // Prices and date go along even with a reversal: bookArticle stores them only for a
        // quantity above 0, so taking back 10 as -10 leaves the last price alone.
        p = {{QStringLiteral("ITYP"), ref.kennzeichen},     {QStringLiteral("IART"), ref.belegart},
             {QStringLiteral("IARTIKEL"), ref.hauptartikel}, {QStringLiteral("IKOLLI"), v.kolli},
             {QStringLiteral("IMENGE"), v.lmenge},          {QStringLiteral("IMASSE"), v.masse},
             {QStringLiteral("IWERT"), cur(v.lwert)},       {QStringLiteral("IPREIS"), cur(ref.lpreis)},
             {QStringLiteral("IEKPREIS"), cur(ref.ekpreis)}, {QStringLiteral("IKOLLIPREIS"), cur(ref.kollipreis)},
             {QStringLiteral("IDATUM"), dateOf(ref.datum)}};
        break;
    case Target::Lot:
        c.procedure = QStringLiteral("SET_PARTIEBESTAND");
        // A zero price or ISTKG tells SET_PARTIEBESTAND to keep what the lot holds. A reversal
        // therefore moves only the sums, and only a purchase can set PA_ST_KG.
        p = {{QStringLiteral("ITYP"), ref.kennzeichen},
             {QStringLiteral("IART"), ref.belegart},
             {QStringLiteral("IPARTIE"), ref.partie},
             {QStringLiteral("IKOLLI"), v.kolli},
             {QStringLiteral("IMENGE"), v.lmenge},
             {QStringLiteral("IWERT"), cur(v.lwert)},
             {QStringLiteral("IPREIS"), cur(reversal ? kh::Currency() : ref.lpreis)},
             {QStringLiteral("ISTKG"), (reversal || !isPurchase(ref)) ? 0.0 : ref.stKg}};
        break;
    case Target::DepositStock:
        c.procedure = QStringLiteral("SET_PFANDBESTAND");
        p = {{QStringLiteral("TYP"), ref.kennzeichen},
             {QStringLiteral("ART"), ref.belegart},
             {QStringLiteral("PFAND"), ref.hauptartikel.trimmed()},
             {QStringLiteral("MENGE"), v.lmenge},
             {QStringLiteral("POSNR"), ref.posnr}};
        break;
    case Target::ArticleAccount:
    case Target::DepositAccount:
        c.procedure = QStringLiteral("SET_ADRARTBESTAND");
        // KOLLI is the line's full count, not the difference in v, because the account stores it
        // as the last delivery or order instead of adding it up.
        p = {{QStringLiteral("TYP"), ref.kennzeichen},     {QStringLiteral("ART"), ref.belegart},
             {QStringLiteral("ARTART"), ref.posart},       {QStringLiteral("ADRESSE"), ref.adressnr},
             {QStringLiteral("ARTIKEL"), ref.hauptartikel}, {QStringLiteral("DATUM"), dateOf(ref.datum)},
             {QStringLiteral("PREIS"), cur(ref.lpreis)},   {QStringLiteral("KOLLI"), ref.kartAnzahl},
             {QStringLiteral("MENGE"), v.lmenge},          {QStringLiteral("WERT"), cur(v.lwert)},
             {QStringLiteral("POSNR"), ref.posnr}};
        break;
    }
    return c;
}

void plan(Target t, LineMode mode, const BookingLine* now, const BookingLine* before, const BookingSwitches& sw,
          std::vector<BookingCall>& out)
{
    // A missing state counts as not booking. The lotOnInsert switch holds back a purchase's lot
    // booking on insert only; edits and deletes do not ask it.
    const bool nowOn = now && applies(t, *now, sw) &&
                       !(t == Target::Lot && mode == LineMode::Insert && isPurchase(*now) && !sw.lotOnInsert);
    const bool beforeOn = before && applies(t, *before, sw);
    switch (mode) {
    case LineMode::Insert:
        if (nowOn)
            out.push_back(callFor(t, *now, Amounts::of(*now), false));
        return;
    case LineMode::Delete:
        if (beforeOn)
            out.push_back(callFor(t, *before, -Amounts::of(*before), true));
        return;
    case LineMode::Edit:
        // One difference is enough only while both states hit the same balance: 10 changed to 12
        // books 2. With a cut-off the date must be unchanged too. If an article was counted on 10
        // March and a line of 10 moves from 5 to 12 March, the difference would be 0, yet the line
        // now counts in full. Booked separately, the reversal dated 5 March is held by the count
        // and the new 10 goes in.
        if (nowOn && beforeOn && keyOf(t, *now) == keyOf(t, *before) &&
            !(hasCutOff(t) && now->datum != before->datum)) {
            if (changed(t, *now, *before))
                out.push_back(callFor(t, *now, Amounts::of(*now) - Amounts::of(*before), false));
            return;
        }
        // Each side is booked under its own keys and date. Moving 10 from article X to Y gives -10
        // on X, then 10 on Y; if only one state applies, only its call is made.
        if (beforeOn)
            out.push_back(callFor(t, *before, -Amounts::of(*before), true));
        if (nowOn)
            out.push_back(callFor(t, *now, Amounts::of(*now), false));
        return;
    }
}

// The getter hides where the values come from. It returns a null variant for an absent column,
// which leaves texts empty, numbers 0 and flags false.
template <typename Get>
BookingLine readLine(Get get)
{
    BookingLine l;
    l.kennzeichen = get("BP_KENNZEICHEN").toString();
    l.belegart = get("BP_BELEGART").toString();
    l.posart = get("BP_POSART").toString();
    l.hauptartikel = get("BP_HAUPTARTIKEL").toString();
    l.adressnr = get("BP_ADRESSNR").toLongLong();
    l.partie = get("BP_PARTIE").toLongLong();
    l.posnr = int(get("BP_POSNR").toLongLong());
    l.datum = get("BP_DATUM").toDate();
    l.kartAnzahl = get("BP_KART_ANZAHL").toDouble();
    l.menge = get("BP_MENGE").toDouble();
    l.lmenge = get("BP_LMENGE").toDouble();
    l.masse = get("BP_MASSE").toDouble();
    l.stKg = get("BP_ST_KG").toDouble();
    l.lwert = kh::Currency::fromVariant(get("BP_LWERT"));
    l.lpreis = kh::Currency::fromVariant(get("BP_LPREIS"));
    l.ekpreis = kh::Currency::fromVariant(get("BP_EKPREIS"));
    l.kollipreis = kh::Currency::fromVariant(get("BP_KOLLIPREIS"));
    l.lager = get("BP_LAGER").toBool();
    l.adrart = get("BP_ADRART").toBool();
    // The map is keyed by the stock article's column names, while the values are read through the
    // line's column names.
    for (const auto& [ar, bp] : stockArticleFromLine())
        l.stockArticle.insert(QLatin1String(ar), get(bp));
    return l;
}

} // namespace

BookingLine bookingLineOf(kh::db::DataSet& line)
{
    return readLine([&line](const char* name) {
        kh::db::Field* f = line.FindField(QLatin1String(name));
        return f ? f->value() : QVariant();
    });
}

BookingLine bookingLineOf(const QVariantMap& values)
{
    return readLine([&values](const char* name) {
        const QString key = QLatin1String(name);
        // The map's own lookup is case-sensitive, so the keys are compared one by one.
        for (auto it = values.begin(); it != values.end(); ++it)
            if (it.key().compare(key, Qt::CaseInsensitive) == 0)
                return it.value();
        return QVariant();
    });
}

BookingLine bookingLineOf(kh::db::DataSet& line, const QVariantList& snapshot)
{
    return readLine([&](const char* name) {
        // Snapshot values are matched to fields by position, so the snapshot must follow the
        // dataset's field order; columns beyond its end read as null.
        for (int i = 0; i < line.fieldCount() && i < snapshot.size(); ++i)
            if (line.fields(i).name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return snapshot.at(i);
        return QVariant();
    });
}

std::vector<BookingCall> planLineBookings(LineMode mode, const BookingLine* now, const BookingLine* before,
                                          const BookingSwitches& switches)
{
    std::vector<BookingCall> calls;
    // Each target is planned on its own, so one edit may book a difference in one balance and a
    // reversal plus a new booking in another.
    for (Target t : {Target::ArticleStock, Target::ArticleAccount, Target::Lot, Target::DepositStock,
                     Target::DepositAccount})
        plan(t, mode, now, before, switches, calls);
    return calls;
}

void runLineBookings(kh::db::Connection& conn, const std::vector<BookingCall>& calls, const BookingLine* now)
{
    if (calls.empty())
        return;
    // The bookings run in the post's transaction, which undoes the line and
    // every booking when one of them fails (the caller rolls back, as it must
    // for the line anyway); called outside one, they get one of their own.
    // The procedures are found by name in the registry and run directly in it.
    std::optional<kh::db::Transaction> tx;
    if (!conn.inTransaction())
        tx.emplace(conn, true);
    for (const BookingCall& call : calls) {
        // An unknown name raises only when its turn comes, after earlier calls have already
        // changed balances; the rollback has to undo those.
        const kh::db::ProcedureFn* fn = kh::db::ProcedureRegistry::global().find(call.procedure);
        if (!fn)
            throw kh::db::DbError(kh::db::ErrorCode::ProcedureNotFound,
                                  QStringLiteral("Prozedur %1 nicht gefunden").arg(call.procedure));
        // The context is new for each call, so ANGELEGT never carries over from the one before.
        // The article numbers are compared because a reversal may create the old line's article,
        // which must not receive the new line's data.
        kh::db::ProcedureContext ctx(conn, call.params);
        (*fn)(ctx);
        // A stock article the booking had to create gets the line's data.
        if (now && ctx.outputs().value(QStringLiteral("ANGELEGT")).toBool() &&
            call.params.value(QStringLiteral("IARTIKEL")).toString().trimmed() == now->hauptartikel.trimmed())
            fillStockArticle(conn, *now);
    }
    // Only a transaction opened here is committed; one that was already running stays open for the
    // caller to finish.
    if (tx)
        tx->commit();
}

void bookLine(kh::db::Connection& conn, LineMode mode, const BookingLine* now, const BookingLine* before,
              const BookingSwitches& switches)
{
    // On a delete without a new state, now is null and no created article is filled.
    runLineBookings(conn, planLineBookings(mode, now, before, switches), now);
}

} // namespace kh
