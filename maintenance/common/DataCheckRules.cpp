/*
 * Judges a single document or line by its field values. The two findings functions append one
 * slash-led label per failed check and return them behind "=>", or an empty string when nothing
 * failed; stockFactorOk answers only yes or no for a stored stock factor.
 */
#include "maintenance/common/DataCheckRules.h"

#include "documents/rules/DocumentLocks.h"
#include "documents/rules/StockSigns.h"

#include <cmath>

namespace kh {

namespace {

QString up(const QString& s) { return s.trimmed().toUpper(); }
bool emptyValue(const QVariant& v) { return v.isNull() || v.toString().trimmed().isEmpty(); }
// Text that is not a number converts to 0 and so counts as missing too.
bool emptyOrZero(const QVariant& v) { return emptyValue(v) || v.toLongLong() == 0; }
QString prefixed(const QString& f) { return f.isEmpty() ? f : QStringLiteral("=>") + f; }

} // namespace

bool stockFactorOk(const QString& kennzeichen, const QString& belegart, const QString& posart, const QVariant& lagfakt)
{
    const QString kind = up(posart);
    if (kind.isEmpty() || kind == u"T")
        return true;
    const QString r = up(kennzeichen);
    // Only the first letter decides here, whereas documentFindings compares the whole type.
    const QString a = up(belegart).left(1);
    static const QString sales = QStringLiteral("NFLRGK"), purchase = QStringLiteral("BLRGK"), batch = QStringLiteral("AZ");
    // The empty test is needed because contains() is true for an empty string, which would make a
    // blank type known.
    const bool known = !a.isEmpty()
                       && ((r == u"V" && sales.contains(a)) || (r == u"E" && purchase.contains(a))
                           || (r == u"L" && batch.contains(a)));
    if (!known || emptyValue(lagfakt))
        return false;
    bool ok = false;
    // Without ok, unreadable text would pass as factor 0 and could match a sign of 0.
    const int factor = lagfakt.toString().trimmed().toInt(&ok);
    return ok && factor == stockSign(r, a, kind);
}

QString documentFindings(const CheckedDocument& d)
{
    QString f;
    if (d.netto.isZero())
        f += QStringLiteral("/Nullbeleg");
    if (emptyOrZero(d.adressnr))
        f += QStringLiteral("/Adresse");
    if (emptyValue(d.nummer))
        f += QStringLiteral("/Belegnummer");
    const QString a = up(d.belegart);
    if (a == u"R" || a == u"G" || a == u"K") {
        const kh::Currency soll = openAmountOf(a, d.brutto, d.zahlbetrag, d.skbetrag);
        // The tolerance absorbs rounding in the double: a difference of 0.0005 passes, 0.01 is
        // reported.
        if (std::fabs((d.op - soll).toDouble()) > 0.001)
            f += QStringLiteral("/Offener Posten");
    }
    return prefixed(f);
}

QString lineFindings(const CheckedLine& l)
{
    if (up(l.posart) == u"T")
        return {};
    QString f;
    if (emptyValue(l.lagfakt))
        f += QStringLiteral("/Lagerfaktor");
    const QString r = up(l.kennzeichen);
    // Direction L skips these three checks but still needs a stock factor and a document date.
    if (r != u"L") {
        if (emptyOrZero(l.adressnr))
            f += QStringLiteral("/Adresse");
        if (emptyValue(l.belegnummer))
            f += QStringLiteral("/Belegnummer");
        if (emptyValue(l.liefdat))
            f += QStringLiteral("/Lieferdatum");
    }
    if (emptyValue(l.datum))
        f += QStringLiteral("/Belegdatum");
    if ((r == u"V" || r == u"E") && l.headerMissing)
        f += QStringLiteral("/Belegkopf");
    return prefixed(f);
}

} // namespace kh
