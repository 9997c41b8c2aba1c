/*
 * Reads the markups from the parameter row, lets vkPreiseRechnen turn the new purchase price into
 * the list prices, and writes all of them to the article in one UPDATE. The procedure is reached
 * through the registry, which gets its name, function and parameter names together.
 */
#include "masterdata/PriceProcedures.h"

#include "masterdata/PriceCalculation.h"

#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/db/StoredProc.h"

namespace kh {

namespace {

QString preisSpalten()
{
    // The column order is a contract with the parameter list below: purchase price first, then
    // prices 1 to 10.
    QStringList set{QStringLiteral("HA_EKPREIS = ?")};
    for (int n = 1; n <= PreislistenAnzahl; ++n)
        set << QStringLiteral("HA_PREIS%1 = ?").arg(n);
    return set.join(QStringLiteral(", "));
}

} // namespace

void SET_EKPREISINHA(kh::db::ProcedureContext& ctx)
{
    kh::db::Connection& conn = ctx.connection();
    const QString artikel = ctx.inString(QStringLiteral("ARTIKEL"));
    const Currency ekPreis = ctx.inCurrency(QStringLiteral("PREIS"));

    Preiskalkulation kalk;
    kalk.prozentModus = ctx.inString(QStringLiteral("ART")).trimmed() == u"1";
    QStringList markups;
    // Percent and amount alternate, so list index n finds its pair in columns 2n and 2n+1.
    for (int n = 1; n <= PreislistenAnzahl; ++n)
        markups << QStringLiteral("PA_FAKTOR%1").arg(n) << QStringLiteral("PA_AUFSCHLAG%1").arg(n);
    kh::db::Rows parameter =
        conn.select(QStringLiteral("SELECT ") + markups.join(QStringLiteral(", ")) + QStringLiteral(" FROM PARAMETER")
                    + ctx.dialect().limit(1));
    // Without a parameter row both markups stay zero, and each sales price becomes the purchase
    // price rounded to cents.
    if (parameter.next())
        for (int n = 0; n < PreislistenAnzahl; ++n) {
            kalk.prozent[size_t(n)] = Currency::fromVariant(parameter.value(2 * n));
            kalk.betrag[size_t(n)] = Currency::fromVariant(parameter.value(2 * n + 1));
        }
    // Drops the finished result before the UPDATE runs on the same connection.
    parameter = kh::db::Rows();

    std::array<Currency, PreislistenAnzahl> preise{};
    vkPreiseRechnen(ekPreis, kalk, preise);
    QVariantList params{QVariant::fromValue(ekPreis)};
    for (const Currency& p : preise)
        params << QVariant::fromValue(p);
    params << artikel;
    conn.exec(QStringLiteral("UPDATE HAUPTARTIKEL SET ") + preisSpalten() + QStringLiteral(" WHERE HA_ARTIKELNUMMER = ?"),
              params);
}

void registerArticlePriceProcedures(kh::db::ProcedureRegistry& registry)
{
    registry.add(QStringLiteral("SET_EKPREISINHA"), SET_EKPREISINHA,
                 {QStringLiteral("ARTIKEL"), QStringLiteral("PREIS"), QStringLiteral("ART")});
}

} // namespace kh
