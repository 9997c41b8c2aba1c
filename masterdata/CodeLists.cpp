/*
 * Supplies the built-in rows for code tables, splits the text formats in which lists are stored,
 * and holds the SQL for changing the home currency. memoLines is the common base for reading
 * memos: functionKeyTexts and parseEzBlock both work on its lines. The "key=text" seeds have the
 * form splitValueList takes apart, and formatEzLine writes the semicolon lines that parseEzBlock
 * reads, so each such pair must change together. Malformed numbers raise a TaggedError, whereas a
 * wrong line count is reported by a false result.
 */
#include "masterdata/CodeLists.h"

#include "core/app/ErrorTags.h"

#include <QRegularExpression>
#include <QVariant>

namespace kh {

// The first number is the group that formularGroupCaption names, the second counts from 1 within
// the group. The FO_ key is unique in the table; the last string is not, as VKLieferschein occurs
// in groups 1, 4 and 5, so it cannot identify a row.
const QList<FormularSeed>& formularSeeds()
{
    static const QList<FormularSeed> seeds{
        {0, 1, QStringLiteral("FO_EKBE"), QStringLiteral("Bestellung"), QStringLiteral("EKBestellung")},
        {0, 2, QStringLiteral("FO_EKLI"), QStringLiteral("Lieferschein"), QStringLiteral("EKLieferschein")},
        {0, 3, QStringLiteral("FO_EKRE"), QStringLiteral("Rechnung"), QStringLiteral("EKRechnung")},
        {0, 4, QStringLiteral("FO_EKGU"), QStringLiteral("Gutschrift"), QStringLiteral("EKGutschrift")},
        {0, 5, QStringLiteral("FO_EKRK"), QStringLiteral("Reklamation"), QStringLiteral("EKReklamation")},
        {1, 1, QStringLiteral("FO_VKAU"), QStringLiteral("Auftrag"), QStringLiteral("VKAuftrag")},
        {1, 2, QStringLiteral("FO_VKLI"), QStringLiteral("Lieferschein"), QStringLiteral("VKLieferschein")},
        {1, 3, QStringLiteral("FO_VKRE"), QStringLiteral("Rechnung"), QStringLiteral("VKRechnung")},
        {1, 4, QStringLiteral("FO_VKGU"), QStringLiteral("Gutschrift"), QStringLiteral("VKGutschrift")},
        {1, 5, QStringLiteral("FO_VKAN"), QStringLiteral("Angebot"), QStringLiteral("VKAngebot")},
        {1, 6, QStringLiteral("FO_VKRK"), QStringLiteral("Reklamation"), QStringLiteral("VKReklamation")},
        {2, 1, QStringLiteral("FO_SRGE"), QStringLiteral("SR-Gesamtdruck"), QStringLiteral("VKGesamtdruck")},
        {2, 2, QStringLiteral("FO_SRKO"), QStringLiteral("SR-Nur Kopfpositionen"), QStringLiteral("VKKopfpositionen")},
        {2, 3, QStringLiteral("FO_SRPF"), QStringLiteral("SR-Pfandrechnung"), QStringLiteral("VKPfandrechnung")},
        {3, 1, QStringLiteral("FO_BDEB"), QStringLiteral("EK-Bestellung"), QStringLiteral("EKBestellung")},
        {3, 2, QStringLiteral("FO_BDEL"), QStringLiteral("EK-Lieferschein"), QStringLiteral("EKLieferschein")},
        {3, 3, QStringLiteral("FO_BDER"), QStringLiteral("EK-Rechnung"), QStringLiteral("EKRechnung")},
        {3, 4, QStringLiteral("FO_BDEG"), QStringLiteral("EK-Gutschrift"), QStringLiteral("EKGutschrift")},
        {3, 5, QStringLiteral("FO_BDEK"), QStringLiteral("EK-Reklamation"), QStringLiteral("EKReklamation")},
        {4, 1, QStringLiteral("FO_BDVA"), QStringLiteral("VK-Auftrag"), QStringLiteral("VKAuftrag")},
        {4, 2, QStringLiteral("FO_BDVL"), QStringLiteral("VK-Lieferschein"), QStringLiteral("VKLieferschein")},
        {4, 3, QStringLiteral("FO_BDVR"), QStringLiteral("VK-Rechnung"), QStringLiteral("VKRechnung")},
        {4, 4, QStringLiteral("FO_BDVG"), QStringLiteral("VK-Gutschrift"), QStringLiteral("VKGutschrift")},
        {4, 5, QStringLiteral("FO_BDVN"), QStringLiteral("VK-Angebot"), QStringLiteral("VKNAngebot")},
        {4, 6, QStringLiteral("FO_BDVK"), QStringLiteral("VK-Reklamation"), QStringLiteral("VKReklamation")},
        {5, 1, QStringLiteral("FO_AUVK"), QStringLiteral("Auftrag-VK-Beleg"), QStringLiteral("VKLieferschein")},
        {5, 2, QStringLiteral("FO_AUEK"), QStringLiteral("Auftrag-EK-Beleg"), QStringLiteral("EKLieferschein")},
    };
    return seeds;
}

// Covers the same groups 0 to 5 as formularSeeds; other numbers give an empty caption.
// vorlagenBaum takes its group titles from here, so a new group needs changes in all three places.
QString formularGroupCaption(int group)
{
    switch (group) {
    case 0: return QStringLiteral("Einkauf");
    case 1: return QStringLiteral("Verkauf");
    case 2: return QStringLiteral("Sammelrechnung");
    case 3: return QStringLiteral("Belegdruck-Einkauf");
    case 4: return QStringLiteral("Belegdruck-Verkauf");
    case 5: return QStringLiteral("Auftrag auslösen");
    default: return {};
    }
}

// Returns a copy of the first record with exactly this key, case included. Without a match the
// result is a default record, which the caller has to recognise by its contents.
DruckFormularRecord findDruckFormular(const std::vector<DruckFormularRecord>& list, const QString& key)
{
    for (const DruckFormularRecord& r : list)
        if (r.key == key)
            return r;
    return {};
}

// The numbers are text to keep their leading zeros, and they have gaps: after 006 comes 008. A
// row's position therefore says nothing about its number.
const QList<CountrySeed>& countrySeeds()
{
    static const QList<CountrySeed> seeds{
        {QStringLiteral("001"), QStringLiteral("FR"), QStringLiteral("Frankreich")},
        {QStringLiteral("002"), QStringLiteral("BE"), QStringLiteral("Belgien")},
        {QStringLiteral("003"), QStringLiteral("NL"), QStringLiteral("Niederlande")},
        {QStringLiteral("004"), QStringLiteral("DE"), QStringLiteral("Deutschland")},
        {QStringLiteral("005"), QStringLiteral("IT"), QStringLiteral("Italien")},
        {QStringLiteral("006"), QStringLiteral("GB"), QStringLiteral("Großbritanien")},
        {QStringLiteral("008"), QStringLiteral("DK"), QStringLiteral("Dänemark")},
        {QStringLiteral("009"), QStringLiteral("GR"), QStringLiteral("Griechenland")},
        {QStringLiteral("011"), QStringLiteral("ES"), QStringLiteral("Spanien")},
        {QStringLiteral("052"), QStringLiteral("TU"), QStringLiteral("Türkei")},
    };
    return seeds;
}

// The last column has two or three letters (DE, but PLK), so code that reads it must not assume a
// fixed length.
const QList<LanguageSeed>& languageSeeds()
{
    static const QList<LanguageSeed> seeds{
        {QStringLiteral("1"), QStringLiteral("Deutsch"), QStringLiteral("DE")},
        {QStringLiteral("2"), QStringLiteral("Englisch"), QStringLiteral("EN")},
        {QStringLiteral("3"), QStringLiteral("Polnisch"), QStringLiteral("PLK")},
        {QStringLiteral("4"), QStringLiteral("Rumänisch"), QStringLiteral("ROM")},
        {QStringLiteral("5"), QStringLiteral("Türkisch"), QStringLiteral("TRK")},
    };
    return seeds;
}

// Entries are "key=text" as splitValueList expects: "09=Bayern" gives the value "09" and the item
// "Bayern". The leading zero is part of the key.
QStringList seedBundeslaender()
{
    return {QStringLiteral("01=Schleswig-Holstein"), QStringLiteral("02=Hamburg"), QStringLiteral("03=Niedersachsen"),
            QStringLiteral("04=Bremen"), QStringLiteral("05=Nordrhein-Westfalen"), QStringLiteral("06=Hesse"),
            QStringLiteral("07=Rheinland-Pfalz"), QStringLiteral("08=Baden-Württemberg"), QStringLiteral("09=Bayern"),
            QStringLiteral("10=Saarland"), QStringLiteral("11=Berlin"), QStringLiteral("12=Brandenburg"),
            QStringLiteral("13=Mecklenburg-Vorpommern"), QStringLiteral("14=Sachsen"),
            QStringLiteral("15=Sachsen-Anhalt"), QStringLiteral("16=Thüringen"), QStringLiteral("99=Ausland")};
}

QStringList seedPosarten()
{
    return {QStringLiteral("S=Sonstige"), QStringLiteral("N=Nichtvertragsprodukt"), QStringLiteral("V=Vertragsprodukt"),
            QStringLiteral("Z=Zukaufsware"), QStringLiteral("K=Nebenkosten")};
}

// Key and text are the same here, yet both are written out: an entry without "=" would reach only
// the values in splitValueList and would have no item to show.
QStringList seedMengeneinheiten()
{
    return {QStringLiteral("Kolli=Kolli"), QStringLiteral("Stck=Stck"), QStringLiteral("kg=kg"),
            QStringLiteral("Schal=Schal"), QStringLiteral("Beut.=Beut."), QStringLiteral("Sack=Sack"),
            QStringLiteral("Fla.=Fla."), QStringLiteral("Kopf=Kopf"), QStringLiteral("Bund=Bund")};
}

QStringList seedReklamationen()
{
    return {QStringLiteral("VD=Verderb"), QStringLiteral("VS=Verschmutzt")};
}

QStringList memoLines(const QString& memo)
{
    if (memo.isEmpty())
        return {};
    // "\r\n" must stand first in the pattern; otherwise its two characters would match as two
    // breaks and every Windows line would be followed by an empty one. Only one closing empty line
    // is dropped below, so "A\r\n\r\n" gives "A" and an empty line.
    QStringList lines = memo.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // A closing line break ends the last line; it opens no empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Items and values are filled independently and share their indexes only when every entry has a
// non-empty key and text. The outputs are cleared first, so neither may be the same object as
// entries.
void splitValueList(const QStringList& entries, QStringList& items, QStringList& values)
{
    items.clear();
    values.clear();
    for (const QString& entry : entries) {
        // Splits at the first "=", so "a=b=c" gives the key "a" and the text "b=c".
        const qsizetype eq = entry.indexOf(u'=');
        const QString key = eq < 0 ? entry : entry.left(eq);
        const QString text = eq < 0 ? QString() : entry.mid(eq + 1);
        if (!text.isEmpty())
            items << text;
        if (!key.isEmpty())
            values << key;
    }
}

// Line n of the memo fills slot n, counted from 0. Missing lines leave their slots empty and
// surplus lines are ignored, so a short or empty memo is valid input.
std::array<QString, FunctionKeySlots> functionKeyTexts(const QString& memo)
{
    std::array<QString, FunctionKeySlots> texts;
    const QStringList lines = memoLines(memo);
    for (int i = 0; i < FunctionKeySlots && i < lines.size(); ++i)
        texts[size_t(i)] = lines.at(i);
    return texts;
}

// Windows virtual-key codes 113 to 123 are F2 to F12 and give 1 to 11; F1 (112) and other keys
// give 0. The result counts from 1 because 0 means no slot, while the array of functionKeyTexts
// counts from 0.
int functionKeySlot(int virtualKey)
{
    return (virtualKey >= 113 && virtualKey <= 123) ? virtualKey - 112 : 0;
}

// Both fields must be filled. The text is not trimmed, so a single blank counts as filled, and
// which letter the marker holds is not checked here.
bool paymentMethodValid(const QVariant& name, const QVariant& marker)
{
    return !name.isNull() && !name.toString().isEmpty() && !marker.isNull() && !marker.toString().isEmpty();
}

// Blocks count from 1. The constructor of EzStruktur and parseEzBlock both take their row count
// from here, so stored memos must match a changed number.
int ezBlockRows(int block)
{
    return block == 4 ? 3 : 5;
}

// Fills the blocks with default rows, five each for 1 to 3 and three for 4, so that the rows can
// be accessed by index before anything has been parsed.
EzStruktur::EzStruktur()
{
    for (int b = 1; b <= 4; ++b)
        for (int r = 0; r < ezBlockRows(b); ++r)
            blocks[size_t(b - 1)].append(EzZeile{});
}

namespace {

// Takes comma or point as decimal separator: "2,5" and "2.5" both give 2.5. Thousands separators
// fail, since "1.234,5" turns into "1.234.5" and throws. The message quotes the word as it was
// entered.
double ezNumber(const QString& word)
{
    QString w = word.trimmed();
    w.replace(u',', u'.');
    bool ok = false;
    const double v = w.toDouble(&ok);
    if (!ok)
        throw TaggedError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(word));
    return v;
}

// An empty word, a decimal number or a value beyond the range of int fails the conversion and
// throws.
int ezInteger(const QString& word)
{
    bool ok = false;
    const int v = word.trimmed().toInt(&ok);
    if (!ok)
        throw TaggedError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(word));
    return v;
}

} // namespace

// Reads lines such as "Rabatt;-1;T;2,5;F;0": text, sign, factor flag, factor, value flag, value.
// There are two kinds of failure: false for a wrong number of lines, TaggedError for a bad number.
bool parseEzBlock(int block, const QString& memo, QList<EzZeile>& rows)
{
    const QStringList lines = memoLines(memo);
    if (lines.size() != ezBlockRows(block))
        return false;
    QList<EzZeile> parsed;
    for (const QString& line : lines) {
        // Empty parts are dropped and later words move left, so an empty field in the middle would
        // shift the rest; formatEzLine therefore writes a blank for an empty text. Words missing
        // at the end leave the defaults of EzZeile.
        const QStringList words = line.split(u';', Qt::SkipEmptyParts);
        EzZeile z;
        if (words.size() > 0) z.text = words.at(0);
        if (words.size() > 1) z.sign = ezInteger(words.at(1));
        // Only a capital "T" counts as set; any other word means not set.
        if (words.size() > 2) z.factorUsed = words.at(2) == u"T";
        if (words.size() > 3) z.factor = ezNumber(words.at(3));
        if (words.size() > 4) z.valueUsed = words.at(4) == u"T";
        if (words.size() > 5) z.value = ezNumber(words.at(5));
        parsed.append(z);
    }
    // Assigned only after the last line has parsed, so rows keeps its old contents on a false
    // result as well as on an exception.
    rows = parsed;
    return true;
}

// The counterpart of parseEzBlock. text must contain no semicolon or line break, and signText is
// passed through unchecked: it has to be a whole number, because an empty one would be dropped on
// reading and the next field taken for the sign.
QString formatEzLine(const QString& text, const QString& signText, bool factorUsed, double factor, bool valueUsed,
                     double value, QChar decimalSeparator)
{
    const auto number = [decimalSeparator](double v) {
        // Fifteen significant digits keep 0.1 as "0.1", where seventeen would show binary
        // rounding. The separator must be comma or point, the two that ezNumber understands.
        QString s = QString::number(v, 'g', 15);
        s.replace(u'.', decimalSeparator);
        return s;
    };
    // An empty text with sign 1, factor 2.5 in use, value 0 not in use and a comma as separator
    // gives " ;1;T;2,5;F;0".
    return QStringList{text.isEmpty() ? QStringLiteral(" ") : text, signText,
                       factorUsed ? QStringLiteral("T") : QStringLiteral("F"), number(factor),
                       valueUsed ? QStringLiteral("T") : QStringLiteral("F"), number(value)}
        .join(u';');
}

// This statement and the next four replace the currency marker only where it equals the old one;
// rows with another currency or NULL stay as they are. A second run with the same, differing
// markers finds no rows left.
const QString HomeCurrencyStatements::SQL_KD =
    QStringLiteral("UPDATE KUNDEN SET KD_WAEHRUNG = :NEUEWA WHERE KD_WAEHRUNG = :ALTEWA");
const QString HomeCurrencyStatements::SQL_LF =
    QStringLiteral("UPDATE LIEFER SET LI_WAEHRUNG = :NEUEWA WHERE LI_WAEHRUNG = :ALTEWA");
const QString HomeCurrencyStatements::SQL_BE =
    QStringLiteral("UPDATE BELEG SET BE_WAEHRKZ = :NEUEWA WHERE BE_WAEHRKZ = :ALTEWA");
const QString HomeCurrencyStatements::SQL_ZAHL =
    QStringLiteral("UPDATE ZAHLUNGEN SET ZA_WAEHRUNG = :NEUEWA WHERE ZA_WAEHRUNG = :ALTEWA");
const QString HomeCurrencyStatements::SQL_KASSE =
    QStringLiteral("UPDATE KASSENTAGE SET KT_WAEHRUNG = :NEUEWA WHERE KT_WAEHRUNG = :ALTEWA");
// From here on the statements divide amounts by :KURS, so a rate of 2 turns 10 into 5. They have
// no currency condition and leave no trace of having run: a second run divides again. :KURS must
// not be 0, and NULL prices remain NULL.
const QString HomeCurrencyStatements::SQL_HA = QStringLiteral(
    "UPDATE HAUPTARTIKEL SET HA_EKPREIS = HA_EKPREIS / :KURS, HA_PREIS1 = HA_PREIS1 / :KURS, "
    "HA_PREIS2 = HA_PREIS2 / :KURS, HA_PREIS3 = HA_PREIS3 / :KURS, HA_PREIS4 = HA_PREIS4 / :KURS, "
    "HA_PREIS5 = HA_PREIS5 / :KURS, HA_PREIS6 = HA_PREIS6 / :KURS, HA_PREIS7 = HA_PREIS7 / :KURS, "
    "HA_PREIS8 = HA_PREIS8 / :KURS, HA_PREIS9 = HA_PREIS9 / :KURS, HA_PREIS10 = HA_PREIS10 / :KURS");
// All five amounts, prices and valuations alike, use the same rate; leaving one out would mix two
// currencies within a row.
const QString HomeCurrencyStatements::SQL_ART = QStringLiteral(
    "UPDATE ARTIKEL SET AR_EKPREIS = AR_EKPREIS / :KURS, AR_VKPREIS = AR_VKPREIS / :KURS, "
    "AR_BEWERT = AR_BEWERT / :KURS, AR_EKWERT = AR_EKWERT / :KURS, AR_VKWERT = AR_VKWERT / :KURS");
const QString HomeCurrencyStatements::SQL_PF = QStringLiteral("UPDATE PFANDART SET PF_PREIS = PF_PREIS / :KURS");
const QString HomeCurrencyStatements::SQL_GP = QStringLiteral("UPDATE GRUENERPUNKT SET GP_DMKG = GP_DMKG / :KURS");
// Dividing NULL gives NULL anyway, so the condition does not change the result; it only keeps rows
// without a price from being updated.
const QString HomeCurrencyStatements::SQL_BPOS =
    QStringLiteral("UPDATE BELEGPOS SET BP_LPREIS = BP_LPREIS / :KURS WHERE BP_LPREIS IS NOT NULL");
const QString HomeCurrencyStatements::SQL_AA = QStringLiteral(
    "UPDATE ADRARTIKEL SET AA_PREIS = AA_PREIS / :KURS, AA_BPREIS = AA_BPREIS / :KURS, "
    "AA_LPREIS = AA_LPREIS / :KURS, AA_EKWERT = AA_EKWERT / :KURS, AA_VKWERT = AA_VKWERT / :KURS");

} // namespace kh
