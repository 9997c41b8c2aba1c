#include "documents/BookingProcedures.h"

#include "documents/StockArticleRows.h"
#include "documents/rules/StockSigns.h"

#include "core/base/GlobalRounding.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/StoredProc.h"

#include <QVariantList>

namespace kh {

using kh::db::Connection;
using kh::db::DbError;
using kh::db::ProcedureContext;

namespace {

QString upperTrim(const QString& s) { return s.trimmed().toUpper(); }

// Column additions of one UPDATE; every balance is "col = COALESCE(col, 0) + ?".
struct Update
{
    QStringList sets;
    QVariantList params;
    void add(const char* column, const QVariant& delta)
    {
        sets << QStringLiteral("%1 = COALESCE(%1, 0) + ?").arg(QLatin1String(column));
        params << delta;
    }
    void set(const char* column, const QVariant& value)
    {
        sets << QStringLiteral("%1 = ?").arg(QLatin1String(column));
        params << value;
    }
    // column := (value column + dv) / (quantity column + dq) when that quantity is not 0.
    void average(const char* column, const char* value, const char* quantity, const QVariant& dv, double dq)
    {
        sets << QStringLiteral("%1 = CASE WHEN COALESCE(%3, 0) + ? <> 0 THEN (COALESCE(%2, 0) + ?) / "
                               "(COALESCE(%3, 0) + ?) ELSE %1 END")
                    .arg(QLatin1String(column), QLatin1String(value), QLatin1String(quantity));
        params << dq << dv << dq;
    }
    qint64 run(Connection& conn, const QString& table, const QString& where, const QVariantList& keys)
    {
        if (sets.isEmpty())
            return 0;
        return conn.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")), where),
                         params + keys);
    }
    // As run, for an update whose last addition is set(column, value) on an
    // indexed column that mostly keeps its value. SQLite rewrites the index
    // entries of every column an UPDATE names, even when the value stays:
    // the other columns are updated first, and the column is written by a
    // second update only in the rows that hold another value (the value
    // taken as the column takes what is stored into it, texts compared byte
    // for byte). Returns the rows found.
    qint64 runSettingLastWhenChanged(Connection& conn, const QString& table, const char* column, const QString& where,
                                     const QVariantList& keys)
    {
        if (sets.size() < 2)
            return run(conn, table, where, keys);
        const QLatin1String col(column);
        const QVariant value = params.last();
        const QString others = QStringList(sets.mid(0, sets.size() - 1)).join(QStringLiteral(", "));
        const QString differs = QStringLiteral("%1 IS NOT (? COLLATE BINARY)").arg(col);
        kh::db::Rows rows =
            conn.select(QStringLiteral("UPDATE %1 SET %2 WHERE %3 RETURNING %4").arg(table, others, where, differs),
                        params.mid(0, params.size() - 1) + keys + QVariantList{value});
        qint64 found = 0;
        bool changes = false;
        while (rows.next()) {
            ++found;
            changes = changes || rows.value(0).toBool();
        }
        rows = kh::db::Rows();
        if (changes)
            conn.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 AND %4").arg(table, col, where, differs),
                      QVariantList{value} + keys + QVariantList{value});
        return found;
    }
};

QVariant money(kh::Currency v) { return QVariant::fromValue(v); }
QVariant dateOrNull(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }

// What moves a stock article.
struct ArticleMove
{
    QString richtung;
    int sign = 0;
    QString artikel;
    double kolli = 0, menge = 0, masse = 0;
    kh::Currency wert;
    QVariant preis, kollipreis;   // null: not set
    QDate datum;
    // Batch rows carry no purchase or sale: no last or average price.
    bool prices = true;
};

// Runs the update on the stock article; a missing article is created and
// booked. False when the article exists but the date lies on or before its cut-off.
bool updateArticle(Connection& conn, Update& u, const QString& artikel, const QDate& datum, bool* created)
{
    // The cut-off: a line dated on or before the article's AR_INVDATUM is held
    // by the stocktaking count. A line without a date always counts.
    const bool dated = datum.isValid();
    const QString where = dated ? QStringLiteral("AR_ARTIKELNUMMER = ? AND (AR_INVDATUM IS NULL OR AR_INVDATUM < ?)")
                                : QStringLiteral("AR_ARTIKELNUMMER = ?");
    const QVariantList keys = dated ? QVariantList{artikel, datum} : QVariantList{artikel};
    if (dated && !u.sets.isEmpty() && conn.engine() == kh::db::Engine::PostgreSQL) {
        // One round trip for both usual outcomes: the update, and when it
        // found nothing, whether the row is there and its count holds the
        // line (both seen in the statement's one snapshot). Anything else
        // (no row, or one changed meanwhile) goes the long way below.
        // (The row is looked for only when the update found nothing.)
        const qint64 outcome =
            conn.selectValue(QStringLiteral("WITH U AS (UPDATE ARTIKEL SET %1 WHERE %2 RETURNING 1) "
                                            "SELECT CASE WHEN EXISTS (SELECT 1 FROM U) THEN 1 WHEN EXISTS (SELECT 1 "
                                            "FROM ARTIKEL WHERE AR_ARTIKELNUMMER = ? AND AR_INVDATUM >= ?) THEN 0 "
                                            "ELSE -1 END")
                                 .arg(u.sets.join(QStringLiteral(", ")), where),
                             u.params + keys + keys)
                .toLongLong();
        if (outcome == 1)
            return true;
        if (outcome == 0)
            return false;
    } else if (u.run(conn, QStringLiteral("ARTIKEL"), where, keys) > 0) {
        return true;
    }
    if (const ArticleUpdateMissedHook& hook = articleUpdateMissedHook())
        hook(conn, artikel);
    if (conn.selectValue(QStringLiteral("SELECT 1 FROM ARTIKEL WHERE AR_ARTIKELNUMMER = ?"), {artikel}).isValid()) {
        // The row is there: either the count holds the line, or another booking
        // created the row after the update above looked. Asking again tells them
        // apart (the line must not be lost to a row made a moment ago).
        return u.run(conn, QStringLiteral("ARTIKEL"), where, keys) > 0;
    }
    ensureStockArticleRow(conn, artikel);
    if (u.run(conn, QStringLiteral("ARTIKEL"), QStringLiteral("AR_ARTIKELNUMMER = ?"), {artikel}) < 1)
        throw DbError(kh::db::ErrorCode::FileNotFound,
                      QStringLiteral("Lagerartikel %1 konnte nicht gebucht werden").arg(artikel));
    if (created)
        *created = true;
    return true;
}

// True when the stock article had to be created.
bool bookArticle(Connection& conn, const ArticleMove& m)
{
    const double s = m.sign;
    Update u;
    u.add("AR_BESTAND", s * m.menge);
    u.add("AR_KOLLIBESTAND", s * m.kolli);
    u.add("AR_MASSE", s * m.masse);
    const bool sales = m.richtung == u"V";
    const bool purchase = m.richtung == u"E";
    if (sales || purchase) {
        // Sales columns count what went out (-s), purchase columns what came in (+s).
        const double f = sales ? -s : s;
        const QVariant wert = money(m.wert * std::int64_t(f));
        u.add(sales ? "AR_VKMENGE" : "AR_EKMENGE", f * m.menge);
        u.add(sales ? "AR_KOLLIVK" : "AR_KOLLIEK", f * m.kolli);
        u.add(sales ? "AR_VKWERT" : "AR_EKWERT", wert);
        if (m.prices) {
            u.average(sales ? "AR_DVKPREIS" : "AR_DEKPREIS", sales ? "AR_VKWERT" : "AR_EKWERT",
                      sales ? "AR_VKMENGE" : "AR_EKMENGE", wert, f * m.menge);
            if (m.menge > 0 && !m.preis.isNull())
                u.set(sales ? "AR_VKPREIS" : "AR_EKPREIS", m.preis);
        }
    }
    if (m.menge > 0) {
        if (m.prices && !m.kollipreis.isNull())
            u.set("AR_KOLLIPREIS", m.kollipreis);
        if (m.datum.isValid())
            u.set("AR_BELEGDATUM", m.datum);
    }
    bool created = false;
    updateArticle(conn, u, m.artikel, m.datum, &created);
    return created;
}

void bookOrdered(Connection& conn, const QString& artikel, double menge, kh::Currency wert, const QDate& datum)
{
    Update u;
    u.add("AR_BEMENGE", menge);
    u.add("AR_BEWERT", money(wert));
    updateArticle(conn, u, artikel, datum, nullptr);
}

void bookDeposit(Connection& conn, const QString& richtung, int sign, qint64 pfand, double menge)
{
    Update u;
    if (richtung == u"V")
        u.add("PF_VKMENGE", -sign * menge);
    else
        u.add("PF_EKMENGE", sign * menge);
    if (u.run(conn, QStringLiteral("PFANDART"), QStringLiteral("PF_NUMMER = ?"), {pfand}) < 1)
        throw DbError(kh::db::ErrorCode::FileNotFound, QStringLiteral("Pfandart %1 nicht vorhanden").arg(pfand));
}

qint64 depositNumber(ProcedureContext& ctx, const char* name)
{
    const QString text = ctx.inString(QLatin1String(name)).trimmed();
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok) {
        // Numbers passed as numbers come as "3" or "3,0".
        const double d = ctx.inFloat(QLatin1String(name));
        if (d == double(qint64(d)) && !text.isEmpty())
            return qint64(d);
        throw DbError(kh::db::ErrorCode::InvalidState, QStringLiteral("Pfandart \"%1\" ist keine Nummer").arg(text));
    }
    return n;
}

} // namespace

ArticleUpdateMissedHook& articleUpdateMissedHook()
{
    static ArticleUpdateMissedHook hook;
    return hook;
}

void SET_ARTIKELBESTAND(ProcedureContext& ctx)
{
    ctx.setOut(QStringLiteral("ERROR"), 0);
    const QString r = upperTrim(ctx.inString(QStringLiteral("ITYP")));
    const QString a = upperTrim(ctx.inString(QStringLiteral("IART")));
    const QString artikel = ctx.inString(QStringLiteral("IARTIKEL")).trimmed();
    if (artikel.isEmpty())
        throw DbError(kh::db::ErrorCode::InvalidState, QStringLiteral("SET_ARTIKELBESTAND ohne Artikelnummer"));
    Connection& conn = ctx.connection();
    if (!movesStock(r, a)) {
        // A purchase order books what is on order; offers and sales orders nothing.
        if (r == u"E")
            bookOrdered(conn, artikel, ctx.inFloat(QStringLiteral("IMENGE")), ctx.inCurrency(QStringLiteral("IWERT")),
                        ctx.inDate(QStringLiteral("IDATUM")));
        return;
    }
    ArticleMove m;
    const BookedSide side = bookedSide(r, a, QStringLiteral("A"), 0);
    m.richtung = side.richtung;
    m.sign = side.sign;
    m.prices = r != u"L";
    if (m.sign == 0)
        return;
    m.artikel = artikel;
    m.kolli = ctx.inFloat(QStringLiteral("IKOLLI"));
    m.menge = ctx.inFloat(QStringLiteral("IMENGE"));
    m.masse = ctx.inFloat(QStringLiteral("IMASSE"));
    m.wert = ctx.inCurrency(QStringLiteral("IWERT"));
    m.preis = money(ctx.inCurrency(QStringLiteral("IPREIS")));
    m.kollipreis = money(ctx.inCurrency(QStringLiteral("IKOLLIPREIS")));
    m.datum = ctx.inDate(QStringLiteral("IDATUM"));
    // Whoever books a line fills a stock article created here from the line.
    ctx.setOut(QStringLiteral("ANGELEGT"), bookArticle(conn, m));
}

void SET_PARTIEBESTAND(ProcedureContext& ctx)
{
    ctx.setOut(QStringLiteral("ERROR"), 0);
    const qint64 partie = ctx.inInteger(QStringLiteral("IPARTIE"));
    if (partie == 0)
        return;
    const QString r = upperTrim(ctx.inString(QStringLiteral("ITYP")));
    const QString a = upperTrim(ctx.inString(QStringLiteral("IART")));
    const BookedSide side = bookedSide(r, a, QStringLiteral("A"), 0);
    const int s = side.sign;
    if (s == 0 || (side.richtung != u"V" && side.richtung != u"E"))
        return;
    const bool sales = side.richtung == u"V";
    const double f = sales ? -s : s;
    Update u;
    u.add(sales ? "PA_VKMENGE" : "PA_EKMENGE", f * ctx.inFloat(QStringLiteral("IMENGE")));
    u.add(sales ? "PA_VKKOLLI" : "PA_EKKOLLI", f * ctx.inFloat(QStringLiteral("IKOLLI")));
    u.add(sales ? "PA_VKWERT" : "PA_EKWERT", money(ctx.inCurrency(QStringLiteral("IWERT")) * std::int64_t(f)));
    const kh::Currency preis = r == u"L" ? kh::Currency() : ctx.inCurrency(QStringLiteral("IPREIS"));
    if (!preis.isZero())
        u.set(sales ? "PA_VKPREIS" : "PA_EKPREIS", money(preis));
    const double stkg = ctx.inFloat(QStringLiteral("ISTKG"));
    if (stkg != 0)
        u.set("PA_ST_KG", stkg);
    Connection& conn = ctx.connection();
    // The new balances come back from the update itself; the derived ones follow.
    kh::db::Rows row = conn.select(QStringLiteral("UPDATE PARTIE SET %1 WHERE PA_NUMMER = ? RETURNING PA_EKMENGE, "
                                                  "PA_VKMENGE, PA_EKKOLLI, PA_VKKOLLI, PA_EKWERT, PA_VKWERT")
                                       .arg(u.sets.join(QStringLiteral(", "))),
                                   u.params + QVariantList{partie});
    if (!row.next())
        return;   // the lot is gone: nothing to book
    const LotBalances b = lotBalances(row.value(0).toDouble(), row.value(1).toDouble(), row.value(2).toDouble(),
                                      row.value(3).toDouble(), kh::Currency::fromVariant(row.value(4)),
                                      kh::Currency::fromVariant(row.value(5)));
    row = kh::db::Rows();
    Update d;
    d.set("PA_BESTAND", b.bestand);
    d.set("PA_KOLLI", b.kolli);
    d.set("PA_ERLOES", money(b.erloes));
    if (b.hasErlproz)
        d.set("PA_ERLPROZ", b.erlproz);
    d.run(conn, QStringLiteral("PARTIE"), QStringLiteral("PA_NUMMER = ?"), {partie});
}

void SET_PFANDBESTAND(ProcedureContext& ctx)
{
    ctx.setOut(QStringLiteral("ERROR"), 0);
    const QString r = upperTrim(ctx.inString(QStringLiteral("TYP")));
    const QString a = upperTrim(ctx.inString(QStringLiteral("ART")));
    const qint64 pfand = depositNumber(ctx, "PFAND");
    if (!movesStock(r, a))
        return;
    const BookedSide side = bookedSide(r, a, QStringLiteral("P"), int(ctx.inInteger(QStringLiteral("POSNR"))));
    if (side.sign == 0)
        return;
    bookDeposit(ctx.connection(), side.richtung, side.sign, pfand, ctx.inFloat(QStringLiteral("MENGE")));
}

void SET_ADRARTBESTAND(ProcedureContext& ctx)
{
    ctx.setOut(QStringLiteral("ERROR"), 0);
    const QString r = upperTrim(ctx.inString(QStringLiteral("TYP")));
    const QString a = upperTrim(ctx.inString(QStringLiteral("ART")));
    const QString artart = upperTrim(ctx.inString(QStringLiteral("ARTART")));
    const qint64 adresse = ctx.inInteger(QStringLiteral("ADRESSE"));
    const QString artikel = ctx.inString(QStringLiteral("ARTIKEL")).trimmed();
    // Batch rows book on the side bookedSide gives them.
    const BookedSide side = bookedSide(r, a, artart, int(ctx.inInteger(QStringLiteral("POSNR"))));
    const QString seite = side.richtung;
    if ((seite != u"V" && seite != u"E") || adresse == 0 || artikel.isEmpty())
        return;   // no address account to book to
    const QString typ = seite == u"V" ? QStringLiteral("K") : QStringLiteral("L");
    const QString aaArt = artart.left(1);
    Connection& conn = ctx.connection();

    const QVariantList key{typ, aaArt, adresse, artikel};
    const double menge = ctx.inFloat(QStringLiteral("MENGE"));
    const kh::Currency wert = ctx.inCurrency(QStringLiteral("WERT"));
    const QVariant kolli = ctx.inFloat(QStringLiteral("KOLLI"));
    const QVariant preis = money(ctx.inCurrency(QStringLiteral("PREIS")));
    const QDate tag = ctx.inDate(QStringLiteral("DATUM"));
    const QVariant datum = dateOrNull(tag);
    Update u;
    bool deliveryDate = false;   // the last addition sets AA_LDATUM
    if (!movesStock(r, a)) {
        // An order is remembered as the last order; it moves no balance.
        if (menge > 0) {
            u.set("AA_BMENGE", kolli);
            u.set("AA_BPREIS", preis);
            u.set("AA_BDATUM", datum);
        }
    } else {
        const int s = side.sign;
        if (s == 0)
            return;
        const double f = seite == u"V" ? -s : s;
        const char* since = seite == u"V" ? "AA_VKMENGE" : "AA_EKMENGE";
        // The cut-off: a movement dated on or before the account's AA_VJDATUM
        // belongs to the carried-forward balance, one after it to the
        // movements since. Either way the balance of GB_SETAABESTAND moves:
        // carried-over balance plus what the customer took (customer) or the
        // supplier delivered (supplier).
        const QString before = tag.isValid() ? QStringLiteral("(AA_VJDATUM IS NOT NULL AND ? <= AA_VJDATUM)")
                                             : QStringLiteral("(1 = 0)");
        // A typed parameter: a CASE with 0 would make PostgreSQL read it as integer.
        static const QString Param = QStringLiteral("CAST(? AS DOUBLE PRECISION)");
        const auto split = [&](const char* column, bool carried) {
            u.sets << QStringLiteral("%1 = COALESCE(%1, 0) + CASE WHEN %2 THEN %3 ELSE %4 END")
                          .arg(QLatin1String(column), before, carried ? Param : QStringLiteral("0"),
                               carried ? QStringLiteral("0") : Param);
            if (tag.isValid())
                u.params << tag;
            u.params << f * menge;
        };
        split(since, false);
        split("AA_VORJAHR", true);
        u.add(seite == u"V" ? "AA_VKWERT" : "AA_EKWERT", money(wert * std::int64_t(f)));
        u.sets << QStringLiteral("AA_BESTAND = COALESCE(AA_VORJAHR, 0) + COALESCE(%1, 0) + ?").arg(QLatin1String(since));
        u.params << f * menge;
        // The colli of the line are the last delivery, not a sum.
        if (menge > 0) {
            u.set("AA_LMENGE", kolli);
            u.set("AA_LPREIS", preis);
            u.set("AA_LDATUM", datum);
            deliveryDate = true;
        }
    }
    // The account row normally exists; a missing one is created once (under
    // the key lock) and booked.
    static const QString where = QStringLiteral("AA_TYP = ? AND AA_ART = ? AND AA_ADRNR = ? AND AA_HARTNR = ?");
    if (u.sets.isEmpty())
        return;
    // The date of the last delivery is in two indexes of the account rows and
    // mostly the date of the line before.
    const qint64 found = deliveryDate && conn.engine() == kh::db::Engine::SQLite
                             ? u.runSettingLastWhenChanged(conn, QStringLiteral("ADRARTIKEL"), "AA_LDATUM", where, key)
                             : u.run(conn, QStringLiteral("ADRARTIKEL"), where, key);
    if (found > 0)
        return;
    lockBalanceKey(conn, QStringLiteral("ADRARTIKEL|%1|%2|%3|%4").arg(typ, aaArt).arg(adresse).arg(artikel));
    if (!conn.selectValue(QStringLiteral("SELECT 1 FROM ADRARTIKEL WHERE ") + where, key).isValid())
        conn.exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_EKMENGE, AA_EKWERT, "
                                 "AA_VKMENGE, AA_VKWERT, AA_VORJAHR, AA_BESTAND) VALUES (?, ?, ?, ?, 0, 0, 0, 0, 0, 0)"),
                  key);
    u.run(conn, QStringLiteral("ADRARTIKEL"), where, key);
}

void SET_UPDATEBESTAND(ProcedureContext& ctx)
{
    ctx.setOut(QStringLiteral("ERROR"), 0);
    const QString r = upperTrim(ctx.inString(QStringLiteral("TYP")));
    const QString a = upperTrim(ctx.inString(QStringLiteral("ART")));
    const QString artart = upperTrim(ctx.inString(QStringLiteral("ARTART")));
    const int s = stockSign(r, a, artart);
    if (s == 0)
        return;
    const QString artikel = ctx.inString(QStringLiteral("ARTIKEL")).trimmed();
    const double menge = ctx.inFloat(QStringLiteral("MENGE"));
    const kh::Currency wert = ctx.inCurrency(QStringLiteral("WERT"));
    Connection& conn = ctx.connection();
    if (artart == u"A") {
        if (artikel.isEmpty())
            throw DbError(kh::db::ErrorCode::InvalidState, QStringLiteral("SET_UPDATEBESTAND ohne Artikelnummer"));
        ArticleMove m;
        m.richtung = r;
        m.sign = s;
        m.artikel = artikel;
        m.kolli = ctx.inFloat(QStringLiteral("KOLLI"));
        m.menge = menge;
        m.wert = wert;
        m.preis = money(ctx.inCurrency(QStringLiteral("PREIS")));
        m.datum = ctx.inDate(QStringLiteral("DATUM"));
        bookArticle(conn, m);
        if (r == u"E" && a == u"B")
            bookOrdered(conn, artikel, -menge, -wert, m.datum);   // delivered: no longer on order
    } else if (artart == u"P") {
        bookDeposit(conn, r, s, depositNumber(ctx, "ARTIKEL"), menge);
    }
}

void registerBookingProcedures(kh::db::ProcedureRegistry& registry)
{
    const auto s = [](const char* n) { return QString::fromLatin1(n); };
    registry.add(s("SET_ARTIKELBESTAND"), SET_ARTIKELBESTAND,
                 {s("ITYP"), s("IART"), s("IARTIKEL"), s("IKOLLI"), s("IMENGE"), s("IMASSE"), s("IPREIS"),
                  s("IEKPREIS"), s("IKOLLIPREIS"), s("IWERT"), s("IDATUM")});
    registry.add(s("SET_PARTIEBESTAND"), SET_PARTIEBESTAND,
                 {s("ITYP"), s("IART"), s("IPARTIE"), s("IKOLLI"), s("IMENGE"), s("IPREIS"), s("IWERT"), s("ISTKG")});
    registry.add(s("SET_PFANDBESTAND"), SET_PFANDBESTAND, {s("TYP"), s("ART"), s("PFAND"), s("MENGE"), s("POSNR")});
    const QStringList account{s("TYP"), s("ART"), s("ARTART"), s("ADRESSE"), s("ARTIKEL"), s("DATUM"),
                              s("KOLLI"), s("MENGE"), s("PREIS"), s("WERT"), s("POSNR")};
    registry.add(s("SET_ADRARTBESTAND"), SET_ADRARTBESTAND, account);
    registry.add(s("SET_UPDATEBESTAND"), SET_UPDATEBESTAND, account);
}

} // namespace kh
