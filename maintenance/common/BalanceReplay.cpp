#include "maintenance/common/BalanceReplay.h"

#include "documents/rules/StockSigns.h"

#include "core/db/Connection.h"
#include "core/db/Dialect.h"

#include <algorithm>

namespace kh {

using kh::db::Connection;

namespace {

QString upper(const QVariant& v) { return v.toString().trimmed().toUpper(); }

bool optionSet(const QString& options, int n)
{
    // Options are 1-based characters; a missing one counts as off.
    return n >= 1 && n <= options.size() && options.at(n - 1) != u'0' && options.at(n - 1) != u' ';
}

constexpr int ReplayColumnCount = 16;   // replayColumns()

} // namespace

BookingSwitches replaySwitches(const QString& richtung, const QString& vkOptionen, const QString& ekOptionen)
{
    BookingSwitches s;
    s.stockArticles = true;
    s.lots = false;   // no lot balance is checked here
    if (richtung.trimmed().toUpper() == u"E") {
        s.articleAccounts = optionSet(ekOptionen, 2);
        s.depositStock = optionSet(ekOptionen, 3);
    } else {
        s.articleAccounts = optionSet(vkOptionen, 3);
        s.depositStock = optionSet(vkOptionen, 5);
    }
    return s;
}

BookingSwitches batchReplaySwitches()
{
    // The batch booking books with the defaults; lot and deposit stock are
    // not among the balances replayed here.
    BookingSwitches s;
    s.stockArticles = true;
    s.lots = false;
    return s;
}

const BookingSwitches& switchesOf(const BookingLine& line, const BookingSwitches& sales,
                                  const BookingSwitches& purchase, const BookingSwitches& batch)
{
    const QString r = line.kennzeichen.trimmed().toUpper();
    if (r == u"L")
        return batch;
    return r == u"E" ? purchase : sales;
}

LineEffects lineEffects(const BookingLine& line, const BookingSwitches& switches)
{
    LineEffects out;
    for (const BookingCall& call : planLineBookings(LineMode::Insert, &line, nullptr, switches)) {
        const QVariantMap& p = call.params;
        if (call.procedure == u"SET_ARTIKELBESTAND") {
            const QString r = upper(p.value(QStringLiteral("ITYP")));
            const QString a = upper(p.value(QStringLiteral("IART")));
            if (!movesStock(r, a))
                continue;
            const BookedSide side = bookedSide(r, a, QStringLiteral("A"), 0);
            if (side.sign == 0)
                continue;
            const int s = side.sign;
            ArticleEffect e;
            e.artikel = p.value(QStringLiteral("IARTIKEL")).toString().trimmed();
            const double menge = p.value(QStringLiteral("IMENGE")).toDouble();
            const double kolli = p.value(QStringLiteral("IKOLLI")).toDouble();
            e.bestand = s * menge;
            e.kolli = s * kolli;
            e.sales = side.richtung == u"V";
            if (side.richtung == u"V" || side.richtung == u"E") {
                const double f = e.sales ? -s : s;
                e.menge = f * menge;
                e.kolliMovement = f * kolli;
            }
            out.articles.push_back(e);
        } else if (call.procedure == u"SET_ADRARTBESTAND") {
            const QString r = upper(p.value(QStringLiteral("TYP")));
            const QString a = upper(p.value(QStringLiteral("ART")));
            const QString artart = upper(p.value(QStringLiteral("ARTART")));
            AccountEffect e;
            e.adresse = p.value(QStringLiteral("ADRESSE")).toLongLong();
            e.artikel = p.value(QStringLiteral("ARTIKEL")).toString().trimmed();
            if (!movesStock(r, a))
                continue;
            const BookedSide side = bookedSide(r, a, artart, p.value(QStringLiteral("POSNR")).toInt());
            if ((side.richtung != u"V" && side.richtung != u"E") || e.adresse == 0 || e.artikel.isEmpty())
                continue;
            const int s = side.sign;
            if (s == 0)
                continue;
            e.sales = side.richtung == u"V";
            e.typ = e.sales ? QStringLiteral("K") : QStringLiteral("L");
            e.art = artart.left(1);
            e.menge = (e.sales ? -s : s) * p.value(QStringLiteral("MENGE")).toDouble();
            out.accounts.push_back(e);
        }
    }
    return out;
}

QString replayColumns()
{
    return QStringLiteral("BP_LFDNUMMER, BP_KENNZEICHEN, BP_BELEGART, BP_POSART, BP_HAUPTARTIKEL, BP_ADRESSNR, "
                          "BP_PARTIE, BP_DATUM, BP_KART_ANZAHL, BP_MENGE, BP_LMENGE, BP_MASSE, BP_ST_KG, BP_LAGER, "
                          "BP_ADRART, BP_POSNR");
}

BookingLine replayLine(const QVariant* v)
{
    BookingLine l;
    l.kennzeichen = v[1].toString();
    l.belegart = v[2].toString();
    l.posart = v[3].toString();
    l.hauptartikel = v[4].toString().trimmed();
    l.adressnr = v[5].toLongLong();
    l.partie = v[6].toLongLong();
    l.datum = v[7].toDate();
    l.kartAnzahl = v[8].toDouble();
    l.menge = v[9].toDouble();
    l.lmenge = v[10].toDouble();
    l.masse = v[11].toDouble();
    l.stKg = v[12].toDouble();
    l.lager = v[13].toBool();
    l.adrart = v[14].toBool();
    l.posnr = int(v[15].toLongLong());
    return l;
}

namespace {

constexpr int Page = 20000;

// Reads the pages of a statement that takes the last BP_LFDNUMMER read as
// its first parameter and returns the replay columns in that order.
void walkPages(Connection& conn, const QString& sql, const QVariantList& params,
               const std::function<void(const BookingLine&, qint64)>& fn)
{
    qint64 last = -1;
    QVariant values[ReplayColumnCount];
    for (;;) {
        kh::db::Rows rows = conn.select(sql, QVariantList{last} + params);
        int n = 0;
        std::vector<std::pair<BookingLine, qint64>> page;
        while (rows.next()) {
            for (int c = 0; c < ReplayColumnCount; ++c)
                values[c] = rows.value(c);
            last = values[0].toLongLong();
            page.emplace_back(replayLine(values), last);
            ++n;
        }
        rows = kh::db::Rows();
        // The page is read to its end before the caller works, so that the
        // caller may write to the database meanwhile.
        for (const auto& [line, lfd] : page)
            fn(line, lfd);
        if (n < Page)
            break;
    }
}

} // namespace

void walkLines(Connection& conn, const QString& condition, const QVariantList& params,
               const std::function<void(const BookingLine&, qint64)>& fn)
{
    walkPages(conn,
              QStringLiteral("SELECT %1 FROM BELEGPOS WHERE BP_LFDNUMMER > ?%2 ORDER BY BP_LFDNUMMER%3")
                  .arg(replayColumns(), condition.isEmpty() ? QString() : QStringLiteral(" AND (%1)").arg(condition),
                       conn.dialect().limit(Page)),
              params, fn);
}

void walkListedLines(Connection& conn, const QString& table, const std::function<void(const BookingLine&, qint64)>& fn)
{
    walkPages(conn,
              QStringLiteral("SELECT %1 FROM %2 X JOIN BELEGPOS ON BELEGPOS.BP_LFDNUMMER = X.LFD WHERE X.LFD > ? "
                             "ORDER BY X.LFD%3")
                  .arg(replayColumns(), table, conn.dialect().limit(Page)),
              {}, fn);
}

namespace {

// The cut-offs of the balances: stock articles by trimmed number, accounts
// by accountKey().
struct CutOffs
{
    QHash<QString, QDate> articles;
    QHash<AccountKey, QDate> accounts;
};

CutOffs readCutOffs(Connection& conn)
{
    CutOffs c;
    // A balance without a cut-off is left out: it reads as one without.
    kh::db::Rows r = conn.select(
        QStringLiteral("SELECT AR_ARTIKELNUMMER, AR_INVDATUM FROM ARTIKEL WHERE AR_INVDATUM IS NOT NULL"));
    while (r.next())
        c.articles.insert(r.value(0).toString().trimmed(), r.value(1).toDate());
    r = conn.select(QStringLiteral(
        "SELECT AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_VJDATUM FROM ADRARTIKEL WHERE AA_VJDATUM IS NOT NULL"));
    while (r.next())
        c.accounts.insert(ExpectedBalances::accountKey(r.value(0).toString(), r.value(1).toString(),
                                                       r.value(2).toLongLong(), r.value(3).toString()),
                          r.value(4).toDate());
    return c;
}

// What the rule decides on for a group line besides its switches (see
// replayListedLinesGrouped): direction, type, kind, BP_POSNR, the stock and
// account flags, which of BP_MENGE, BP_LMENGE, BP_KART_ANZAHL are 0, whether
// it names an address and an article; and the switches.
struct LineKind
{
    QString kennzeichen, belegart, posart;
    int posnr = 0;
    int flags = 0;
    const BookingSwitches* switches = nullptr;
    friend bool operator==(const LineKind&, const LineKind&) = default;
};

size_t qHash(const LineKind& k, size_t seed = 0)
{
    return qHashMulti(seed, k.kennzeichen, k.belegart, k.posart, k.posnr, k.flags, quintptr(k.switches));
}

LineKind kindOf(const BookingLine& l, const BookingSwitches& sw)
{
    const bool flags[] = {l.lager, l.adrart, l.menge != 0, l.lmenge != 0, l.kartAnzahl != 0, l.adressnr != 0,
                          l.hauptartikel.trimmed().isEmpty()};
    LineKind k{l.kennzeichen, l.belegart, l.posart, l.posnr, 0, &sw};
    for (bool f : flags)
        k.flags = k.flags << 1 | int(f);
    return k;
}

// The effects of the line per unit: lineEffects of the line with BP_LMENGE
// and BP_KART_ANZAHL 1 where they are not 0, found once per kind; the
// article and address are those of the line.
LineEffects unitEffects(QHash<LineKind, LineEffects>& perUnit, const BookingLine& line, const BookingSwitches& sw)
{
    const LineKind kind = kindOf(line, sw);
    auto it = perUnit.constFind(kind);
    if (it == perUnit.cend()) {
        BookingLine unit = line;
        unit.lmenge = line.lmenge != 0 ? 1 : 0;
        unit.kartAnzahl = line.kartAnzahl != 0 ? 1 : 0;
        it = perUnit.insert(kind, lineEffects(unit, sw));
    }
    LineEffects fx = it.value();
    const QString artikel = line.hauptartikel.trimmed();
    for (ArticleEffect& a : fx.articles)
        a.artikel = artikel;
    for (AccountEffect& a : fx.accounts) {
        a.adresse = line.adressnr;
        a.artikel = artikel;
    }
    return fx;
}

// Per-unit effects times the line's quantity (BP_LMENGE) and colli
// (BP_KART_ANZAHL), which lineEffects takes over as they are.
void scaleEffects(LineEffects& fx, const BookingLine& line)
{
    const double q = line.lmenge != 0 ? line.lmenge : 1, k = line.kartAnzahl != 0 ? line.kartAnzahl : 1;
    for (ArticleEffect& a : fx.articles) {
        a.bestand *= q;
        a.menge *= q;
        a.kolli *= k;
        a.kolliMovement *= k;
    }
    for (AccountEffect& a : fx.accounts)
        a.menge *= q;
}

// What the rule decides on for a line besides its switches, the quantities
// it is linear in and the date: the group of replayListedLinesGrouped.
// span: -1 without a date, else the number of cut-off days before it.
struct GroupKey
{
    qint64 adresse = 0;
    QString artikel;   // trimmed
    QString kennzeichen, belegart, posart;
    int posnr = 0;
    int span = 0;
    bool lager = false, adrart = false, menge = false;
    friend bool operator==(const GroupKey&, const GroupKey&) = default;
};

size_t qHash(const GroupKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.adresse, k.artikel, k.posnr, k.span, k.kennzeichen, k.belegart, k.posart,
                      (int(k.lager) << 2) | (int(k.adrart) << 1) | int(k.menge));
}

} // namespace

void replayListedLinesGrouped(Connection& conn, const QString& table,
                              const std::function<void(const LineEffects&, qint64)>& fn)
{
    QString vk, ek;
    readOptions(conn, vk, ek);
    const BookingSwitches sales = replaySwitches(QStringLiteral("V"), vk, ek);
    const BookingSwitches purchase = replaySwitches(QStringLiteral("E"), vk, ek);
    const BookingSwitches batch = batchReplaySwitches();
    const CutOffs cut = readCutOffs(conn);
    // The lines of a group lie on one side of every cut-off: a line without a
    // date, or one dated in the span after the last cut-off day before it.
    // Any date of the group then stands for all of them.
    std::vector<QDate> days;
    for (const QDate& d : cut.articles)
        if (d.isValid())
            days.push_back(d);
    for (const QDate& d : cut.accounts)
        if (d.isValid())
            days.push_back(d);
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    // The lines are summed per group here rather than by the database: its
    // grouping sorts every line by all the group's columns first, which took
    // most of the replay's time. The list drives the join (CROSS JOIN keeps
    // SQLite from walking BELEGPOS instead); the groups keep the order of
    // their first lines, and each sums its lines in list order.
    struct Group { BookingLine line; qint64 lines; };
    std::vector<Group> groups;
    {
        QHash<GroupKey, size_t> index;
        kh::db::Rows r = conn.select(
            QStringLiteral("SELECT P.BP_ADRESSNR, P.BP_HAUPTARTIKEL, P.BP_KENNZEICHEN, P.BP_BELEGART, P.BP_POSART, "
                           "P.BP_POSNR, P.BP_LAGER, P.BP_ADRART, P.BP_MENGE, P.BP_DATUM, P.BP_LMENGE, P.BP_KART_ANZAHL "
                           "FROM %1 X CROSS JOIN BELEGPOS P WHERE P.BP_LFDNUMMER = X.LFD ORDER BY X.LFD")
                .arg(table));
        while (r.next()) {
            GroupKey k;
            k.adresse = r.value(0).toLongLong();
            k.artikel = r.value(1).toString().trimmed();
            k.kennzeichen = r.value(2).toString();
            k.belegart = r.value(3).toString();
            k.posart = r.value(4).toString();
            k.posnr = int(r.value(5).toLongLong());
            k.lager = r.value(6).toBool();
            k.adrart = r.value(7).toBool();
            k.menge = r.value(8).toDouble() != 0;
            const QDate datum = r.value(9).toDate();
            k.span = datum.isValid() ? int(std::lower_bound(days.begin(), days.end(), datum) - days.begin()) : -1;
            auto at = index.constFind(k);
            if (at == index.cend()) {
                at = index.insert(k, groups.size());
                Group g{};
                g.line.adressnr = k.adresse;
                g.line.hauptartikel = at.key().artikel;
                g.line.kennzeichen = at.key().kennzeichen;
                g.line.belegart = at.key().belegart;
                g.line.posart = at.key().posart;
                g.line.posnr = k.posnr;
                g.line.lager = k.lager;
                g.line.adrart = k.adrart;
                g.line.menge = k.menge ? 1 : 0;
                g.line.datum = datum;
                groups.push_back(std::move(g));
            }
            Group& g = groups[at.value()];
            if (datum.isValid() && datum < g.line.datum)
                g.line.datum = datum;
            ++g.lines;
            g.line.lmenge += r.value(10).toDouble();
            g.line.kartAnzahl += r.value(11).toDouble();
        }
    }
    // The rule decides on what a line is, not on which article or address it
    // names: the effects of the first group of a kind are kept per unit of
    // quantity and colli, and the next group of that kind takes them over with
    // its own article, address and quantities.
    QHash<LineKind, LineEffects> perUnit;
    for (const Group& g : groups) {
        LineEffects fx = unitEffects(perUnit, g.line, switchesOf(g.line, sales, purchase, batch));
        scaleEffects(fx, g.line);
        std::erase_if(fx.articles, [&](const ArticleEffect& a) {
            return !countsAfterCutOff(g.line.datum, cut.articles.value(a.artikel));
        });
        std::erase_if(fx.accounts, [&](const AccountEffect& a) {
            return !countsAfterCutOff(g.line.datum,
                                      cut.accounts.value(ExpectedBalances::accountKey(a.typ, a.art, a.adresse, a.artikel)));
        });
        fn(fx, g.lines);
    }
}

AccountKey ExpectedBalances::accountKey(const QString& typ, const QString& art, qint64 adresse, const QString& artikel)
{
    return {typ.trimmed().toUpper(), art.trimmed().toUpper(), adresse, artikel.trimmed()};
}

size_t qHash(const AccountKey& k, size_t seed)
{
    return qHashMulti(seed, k.adresse, k.artikel, k.typ, k.art);
}

void readOptions(Connection& conn, QString& vk, QString& ek)
{
    kh::db::Rows p = conn.select(QStringLiteral("SELECT PA_VK, PA_EK FROM PARAMETER"));
    if (p.next()) {
        vk = p.value(0).toString();
        ek = p.value(1).toString();
    }
}

ExpectedBalances expectedBalances(Connection& conn)
{
    ExpectedBalances e;
    QHash<QString, QDate> articleCutOff;
    QHash<AccountKey, QDate> accountCutOff;
    {
        kh::db::Rows r = conn.select(QStringLiteral("SELECT AR_ARTIKELNUMMER, AR_VORJAHR, AR_INVENTUR, AR_VJKOLLI, "
                                                    "AR_KOLLIINV, AR_INVDATUM FROM ARTIKEL"));
        while (r.next()) {
            const QString nr = r.value(0).toString().trimmed();
            ExpectedBalances::Article& a = e.articles[nr];
            a.bestand = r.value(1).toDouble() + r.value(2).toDouble();
            a.kolli = r.value(3).toDouble() + r.value(4).toDouble();
            articleCutOff.insert(nr, r.value(5).toDate());
        }
    }
    {
        kh::db::Rows r = conn.select(
            QStringLiteral("SELECT AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_VORJAHR, AA_VJDATUM FROM ADRARTIKEL"));
        while (r.next()) {
            const AccountKey key = ExpectedBalances::accountKey(r.value(0).toString(), r.value(1).toString(),
                                                                r.value(2).toLongLong(), r.value(3).toString());
            e.accounts[key] += r.value(4).toDouble();
            accountCutOff.insert(key, r.value(5).toDate());
        }
    }
    QString vk, ek;
    readOptions(conn, vk, ek);
    const BookingSwitches sales = replaySwitches(QStringLiteral("V"), vk, ek);
    const BookingSwitches purchase = replaySwitches(QStringLiteral("E"), vk, ek);
    const BookingSwitches batch = batchReplaySwitches();
    walkLines(conn, QString(), {}, [&](const BookingLine& line, qint64) {
        const LineEffects fx = lineEffects(line, switchesOf(line, sales, purchase, batch));
        for (const ArticleEffect& a : fx.articles) {
            if (!countsAfterCutOff(line.datum, articleCutOff.value(a.artikel)))
                continue;
            ExpectedBalances::Article& x = e.articles[a.artikel];
            x.bestand += a.bestand;
            x.kolli += a.kolli;
        }
        for (const AccountEffect& a : fx.accounts) {
            const AccountKey key = ExpectedBalances::accountKey(a.typ, a.art, a.adresse, a.artikel);
            if (countsAfterCutOff(line.datum, accountCutOff.value(key)))
                e.accounts[key] += a.menge;
        }
    });
    return e;
}

} // namespace kh
