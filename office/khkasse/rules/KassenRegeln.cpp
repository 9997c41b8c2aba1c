/*
 * Computes the cash book's figures and decisions from its arguments alone, without database or
 * window. Text typed by the user or read from a table passes through strict digit checks that
 * return nullopt instead of a guessed number. The drawer count multiplies counts by a fixed table
 * of denominations, whose order is also the order of the counts. The decision for reopening is
 * built on the one for program start, so a change to the start rules affects both.
 */
#include "office/khkasse/rules/KassenRegeln.h"

#include "core/base/GlobalRounding.h"

#include <stdexcept>

namespace kh::kasse {

Currency enthalteneSteuer(Currency brutto, double satz)
{
    if (satz == 0.0)
        return Currency();
    // Written as a negated comparison so that NaN is refused too; −100 itself would make the
    // divisor zero.
    if (!(satz > -100.0))
        throw std::domain_error("Steuersatz nicht zulässig");
    // Four places first, then to the cent as every other amount of the system.
    return Bereinigt2NK(brutto.times(satz / (100.0 + satz), Rounding::HalfAway, 4));
}

// The net amount is the gross less the rounded tax, so both add up to the gross again: 119.00 at
// 19 gives 19.00 tax and 100.00 net.
Buchungsbetraege buchungsbetraege(const QString& art, Currency brutto, double satz)
{
    Buchungsbetraege b;
    b.steuer = enthalteneSteuer(brutto, satz);
    b.netto = brutto - b.steuer;
    if (art == QLatin1String("E"))
        b.ein = brutto;
    else
        b.aus = brutto;
    return b;
}

const std::array<Stueckelung, AnzahlStueckelungen>& stueckelungen()
{
    static const std::array<Stueckelung, AnzahlStueckelungen> table{{
        {"1 er - Stücke", "RxCalcEdit1", "Ed_1PF", Currency::fromRaw(100)},
        {"2 er - Stücke", "RxCalcEdit2", "Ed_2PF", Currency::fromRaw(200)},
        {"5 er - Stücke", "RxCalcEdit4", "Ed_5PF", Currency::fromRaw(500)},
        {"10 er - Stücke", "RxCalcEdit3", "Ed_10PF", Currency::fromRaw(1000)},
        {"20 er - Stücke", "RxCalcEdit5", "ED_20PF", Currency::fromRaw(2000)},
        {"50 er - Stücke", "RxCalcEdit8", "Ed_50PF", Currency::fromRaw(5000)},
        {"1 er  - Stücke", "RxCalcEdit7", "Ed_1DMS", Currency::fromInt(1)},
        {"2 er - Stücke", "RxCalcEdit6", "Ed_2DMS", Currency::fromInt(2)},
        {"5 er - Scheine", "RxCalcEdit16", "Ed_5DMC", Currency::fromInt(5)},
        {"10 er  - Scheine", "RxCalcEdit15", "Ed_10DMC", Currency::fromInt(10)},
        {"20 er - Scheine", "RxCalcEdit14", "Ed_20DMC", Currency::fromInt(20)},
        {"50 er - Scheine", "RxCalcEdit13", "Ed_50DMC", Currency::fromInt(50)},
        {"100 er - Scheine", "RxCalcEdit12", "Ed_100DMC", Currency::fromInt(100)},
        {"200 er  - Scheine", "RxCalcEdit11", "Ed_200DMC", Currency::fromInt(200)},
        {"500  er  - Scheine", "RxCalcEdit10", "Ed_500DMC", Currency::fromInt(500)},
    }};
    return table;
}

std::optional<int> zaehlung(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    // The length limit keeps the result within MaxZaehlung. It counts characters, so "000001" is
    // refused although its value is 1.
    if (t.size() > 5)
        return std::nullopt;
    // Compared with the ASCII digits, as QChar::isDigit would also accept digits of other scripts.
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return t.toInt();
}

Currency zaehlWert(int stueckelung, int anzahl)
{
    // at() throws std::out_of_range for an index outside the table; a negative one becomes a huge
    // size_t and is caught as well.
    return stueckelungen().at(size_t(stueckelung)).wert * anzahl;
}

Currency kassenbestand(const Zaehlungen& zaehlungen)
{
    Currency sum;
    for (int i = 0; i < AnzahlStueckelungen; ++i)
        sum += zaehlWert(i, zaehlungen[size_t(i)]);
    return sum;
}

StartEntscheidung startEntscheidung(const QDate& heute, const std::optional<LetzterTag>& letzter)
{
    if (!letzter)
        return {StartSchritt::NeuerTag, Currency()};
    if (heute < letzter->datum)
        return {StartSchritt::PcDatumFalsch, Currency()};
    if (heute == letzter->datum)
        return {letzter->abgeschlossen ? StartSchritt::SchonAbgeschlossen : StartSchritt::Weiter, Currency()};
    // Past this point the last day is an earlier one. Still open, it hands on its running balance;
    // closed, it hands on the closing amount, which may be lower after a withdrawal.
    if (!letzter->abgeschlossen)
        return {StartSchritt::VortagAbschliessen, letzter->bestand};
    return {StartSchritt::NeuerTag, letzter->ende};
}

OeffnenEntscheidung oeffnenEntscheidung(const QDate& heute, const std::optional<LetzterTag>& letzter)
{
    const StartEntscheidung s = startEntscheidung(heute, letzter);
    switch (s.schritt) {
    case StartSchritt::PcDatumFalsch: return {OeffnenSchritt::PcDatumFalsch, Currency()};
    case StartSchritt::VortagAbschliessen: return {OeffnenSchritt::VortagAbschliessen, s.vortag};
    case StartSchritt::NeuerTag: return {OeffnenSchritt::NeuerTag, s.vortag};
    case StartSchritt::SchonAbgeschlossen:
    case StartSchritt::Weiter: break;
    }
    return {OeffnenSchritt::Wiedereroeffnen, Currency()};
}

std::optional<int> zahlartNummer(const QString& ind1)
{
    const QString t = ind1.trimmed();
    // Nine digits at most fit an int without overflow.
    if (t.isEmpty() || t.size() > 9)
        return std::nullopt;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return t.toInt();
}

QString zahlartEintrag(int nummer, const QString& text)
{
    return QString::number(nummer) + QLatin1Char('-') + text.trimmed();
}

std::optional<int> zahlartAusEintrag(const QString& eintrag)
{
    // Cut at the first dash, so the text may contain more: "3-EC-Karte" gives 3. A leading dash
    // leaves an empty number and thus nullopt.
    const int dash = eintrag.indexOf(QLatin1Char('-'));
    return zahlartNummer(dash < 0 ? QString() : eintrag.left(dash));
}

std::optional<qint64> bereichsWert(const QString& text)
{
    const QString t = text.trimmed();
    // Eighteen digits at most fit a qint64.
    if (t.isEmpty() || t.size() > 18)
        return std::nullopt;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return t.toLongLong();
}

} // namespace kh::kasse
