/*
 * Keeps the bounds of number ranges for lookup by type and kind, and supplies the default ranges
 * for an empty table. Both read and find go through heldKey, so spelling differences in case or
 * outer blanks do not matter.
 */
#include "core/app/NumberRanges.h"

namespace kh {

QString NumberRangeBounds::heldKey(const QString& typ, const QString& art)
{
    const QString t = typ.trimmed().toUpper();
    const QString a = art.trimmed().toUpper();
    if (t == u"K" || t == u"L" || t == u"P")
        return t;
    // The length test is needed because contains would also accept an empty kind or a run such as
    // "NF". Examples: " v" with "n" gives "V/N", while "V" with "B" gives no key.
    if (t == u"V" && a.size() == 1 && QStringLiteral("NFLRGK").contains(a))
        return t + u'/' + a;
    if (t == u"E" && a.size() == 1 && QStringLiteral("BLRGK").contains(a))
        return t + u'/' + a;
    return {};
}

void NumberRangeBounds::read(const QList<NumberRange>& rows)
{
    // Rows without a key are ignored, a repeated key takes the later row, and bounds from an
    // earlier read stay unless overwritten.
    for (const NumberRange& r : rows) {
        const QString key = heldKey(r.typ, r.art);
        if (!key.isEmpty())
            m_bounds[key] = {r.von, r.bis};
    }
}

const RangeBounds* NumberRangeBounds::find(const QString& typ, const QString& art) const
{
    // An unknown combination gives the empty key, which read never stores, so the answer is null.
    // The pointer refers into m_bounds and should not be kept across another read.
    const auto it = m_bounds.constFind(heldKey(typ, art));
    return it == m_bounds.cend() ? nullptr : &it.value();
}

// The ranges do not overlap. With LFD 0 the first number drawn is VON itself, if free.
QList<NumberRange> standardNumberRanges()
{
    // Six digits at most, so that every number also fits the accounting
    // interfaces; 0 and 1 are never handed out.
    return {
        {QStringLiteral("V"), QStringLiteral("N"), 100000, 149999, 0},
        {QStringLiteral("V"), QStringLiteral("F"), 150000, 199999, 0},
        {QStringLiteral("V"), QStringLiteral("L"), 200000, 299999, 0},
        {QStringLiteral("V"), QStringLiteral("R"), 300000, 399999, 0},
        {QStringLiteral("V"), QStringLiteral("G"), 400000, 449999, 0},
        {QStringLiteral("V"), QStringLiteral("K"), 450000, 499999, 0},
        {QStringLiteral("E"), QStringLiteral("B"), 500000, 549999, 0},
        {QStringLiteral("E"), QStringLiteral("L"), 550000, 599999, 0},
        {QStringLiteral("E"), QStringLiteral("R"), 600000, 699999, 0},
        {QStringLiteral("E"), QStringLiteral("G"), 700000, 749999, 0},
        {QStringLiteral("E"), QStringLiteral("K"), 750000, 799999, 0},
        {QStringLiteral("K"), QString(), 10000, 49999, 0},
        {QStringLiteral("L"), QString(), 50000, 79999, 0},
        {QStringLiteral("P"), QString(), 800000, 999999, 0},
    };
}

} // namespace kh
