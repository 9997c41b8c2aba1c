/*
 * Gathers condition fragments and their bound values side by side, so the nth "?" of the joined
 * text belongs to the nth entry of params. A criterion with typed input adds its text and its
 * values in the same step, or neither. With no criterion active the condition text is empty, which
 * a caller must allow for before putting WHERE or AND in front.
 */
#include "masterdata/PriceFilter.h"

#include "core/app/ErrorTags.h"
#include "core/db/Dialect.h"

#include <QStringList>

namespace kh {

namespace {

bool blank(const QString& s)
{
    return s.trimmed().isEmpty();
}

qint64 ganzeZahl(const QString& text)
{
    // Only whole numbers pass: " 12 " gives 12, while "12,5" ends in the error, which quotes the
    // text untrimmed.
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw TaggedError(QStringLiteral("ARP-(16)'%1' ist kein gültiger ganzzahliger Wert").arg(text));
    return v;
}

} // namespace

FilterBedingung filterBedingung(const ArtikelpreisFilter& f, const kh::db::Dialect& dialect)
{
    FilterBedingung out;
    QStringList parts;
    if (!blank(f.wgrVon) && !blank(f.wgrBis)) {
        parts << QStringLiteral("(HA_WGR >= ? AND HA_WGR <= ?)");
        out.params << ganzeZahl(f.wgrVon) << ganzeZahl(f.wgrBis);
    }
    if (!blank(f.artikelVon) && !blank(f.artikelBis)) {
        parts << QStringLiteral("(HA_ARTIKELNUMMER >= ? AND HA_ARTIKELNUMMER <= ?)");
        out.params << f.artikelVon << f.artikelBis;
    }
    const auto gleich = [&](const QString& value, const char* column) {
        if (blank(value))
            return;
        parts << QStringLiteral("(%1 = ?)").arg(QLatin1String(column));
        out.params << value;
    };
    gleich(f.ursprungsland, "HA_ULAND");
    gleich(f.versandland, "HA_VERSLAND");
    gleich(f.herkunft, "HA_HERKUNFT");
    // An article whose lock flag was never set is not locked.
    if (f.ohneGesperrte)
        parts << QStringLiteral("(HA_SPERRE IS NULL OR HA_SPERRE = %1)").arg(dialect.booleanLiteral(false));
    out.sql = parts.join(QStringLiteral(" AND "));
    return out;
}

} // namespace kh
