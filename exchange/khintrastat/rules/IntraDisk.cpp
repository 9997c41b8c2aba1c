/*
 * Turns the rows of a monthly view into fixed lines of 128 characters, writes one file per
 * direction and copies it to the output directory. ausgabeErzeugen drives both directions; for
 * each, exportRichtung calls vorlage once for the fields that stay the same and zeileBauen per row
 * for the rest. Field texts come mainly from fieldSource and go through FCopyField, which converts
 * by field number and insists on the exact width. The first failure sets fehlerFlag, after which
 * FCopyField, exportRichtung and ausgabeErzeugen refuse to work. PCheckParameter is not part of
 * that run, so its answer counts only if the caller asks beforehand.
 */
#include "exchange/khintrastat/rules/IntraDisk.h"

#include "exchange/khintrastat/rules/IntraDecimal.h"

#include <algorithm>
#include <charconv>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

namespace kh::khintrastat {

namespace {

// Each table covers positions 1 to 128 without gap or overlap, so changing one width moves every
// later position: 1230 at 121 is one wide, 1240 follows at 122 and its 7 characters end at 128.
// Field 1221, the month, stands twice, at 3 and at 117, so a number alone does not identify an
// entry.
const QList<DiskField> kEinkauf = {
    {110, 1, 1},    {120, 2, 1},    {1221, 3, 2},   {132, 5, 2},    {133, 7, 6},    {141, 13, 2},
    {142, 15, 2},   {143, 17, 11},  {144, 28, 3},   {150, 31, 1},   {160, 32, 3},   {170, 35, 2},
    {180, 37, 2},   {190, 39, 2},   {1100, 41, 1},  {1110, 42, 1},  {1120, 43, 6},  {1130, 49, 6},
    {1140, 55, 8},  {1150, 63, 3},  {1160, 66, 5},  {1170, 71, 11}, {1180, 82, 11}, {1190, 93, 2},
    {1200, 95, 11}, {1210, 106, 11}, {1221, 117, 2}, {1222, 119, 2}, {1230, 121, 1}, {1240, 122, 7},
};
// The last entry, 2250 at 124 with width 5, ends at 128 too. The month has two numbers here, 241
// at 4 and 2231 at 119, and zeileBauen fills the second from the first.
const QList<DiskField> kVerkauf = {
    {210, 1, 1},    {220, 2, 1},    {230, 3, 1},    {241, 4, 2},    {242, 6, 2},    {243, 8, 6},
    {251, 14, 2},   {252, 16, 2},   {253, 18, 11},  {254, 29, 3},   {260, 32, 3},   {270, 35, 2},
    {280, 37, 2},   {290, 39, 1},   {2100, 40, 1},  {2110, 41, 6},  {2120, 47, 6},  {2130, 53, 8},
    {2140, 61, 3},  {2150, 64, 2},  {2160, 66, 5},  {2170, 71, 11}, {2180, 82, 11}, {2190, 93, 2},
    {2200, 95, 11}, {2210, 106, 11}, {2220, 117, 2}, {2231, 119, 2}, {2232, 121, 2}, {2240, 123, 1},
    {2250, 124, 5},
};

// Has to equal the end of both tables, because each finished line is measured against it.
constexpr int kLineLength = 128;

// Keeps the order of the table; vorlage relies on that when it pairs field i with layout entry i.
RecordLayout makeLayout(const QList<DiskField>& fields)
{
    QList<LayoutField> list;
    for (const DiskField& f : fields) {
        LayoutField l;
        // The position makes the name unique: the two month fields become 1221@3 and 1221@117,
        // where the bare number would give both the same name.
        l.name = QStringLiteral("%1@%2").arg(f.nr).arg(f.position);
        l.position = f.position;
        l.length = f.width;
        list << l;
    }
    return RecordLayout::fixed(list);
}

// How FCopyField turns a source text into a field. None stands for a number without a rule and
// ends in an error, so a new table entry needs a case in ruleOf as well.
enum class Rule { Copy, Month, Year, Ident, Country, Commodity, Number, None };

Rule ruleOf(int nr)
{
    switch (nr) {
    case 110: case 120: case 132: case 133: case 141: case 142: case 144: case 150: case 170: case 180: case 190:
    case 210: case 220: case 230: case 242: case 243: case 251: case 252: case 254: case 270: case 280: case 290:
    case 1100: case 1110: case 1120: case 1130: case 1160: case 1180: case 1190: case 1230: case 1240: case 2100:
    case 2110: case 2120: case 2140: case 2150: case 2160: case 2180: case 2190: case 2220: case 2240: case 2250:
    // These two stand in neither table: zeileBauen hands over the whole line under them to have
    // its length checked.
    case 1999: case 2999:
        return Rule::Copy;
    case 131: case 241: case 1221: case 2231:
        return Rule::Month;
    case 1222: case 2232:
        return Rule::Year;
    case 143: case 253:
        return Rule::Ident;
    case 160: case 260: case 1150:
        return Rule::Country;
    case 1140: case 2130:
        return Rule::Commodity;
    case 1170: case 1200: case 1210: case 2170: case 2200: case 2210:
        return Rule::Number;
    default:
        return Rule::None;
    }
}

// The fields whose value comes from the row (the others are the same on every line).
bool fromRow(int nr)
{
    // The running number, 133 or 243, belongs here although it comes from lfdNr. A field added to
    // the row part of fieldSource must be listed here too, or vorlage asks for it without a row
    // and gets blanks.
    switch (nr) {
    case 133: case 243: case 160: case 260: case 1140: case 2130: case 1150: case 1170: case 2170: case 1200:
    case 1210: case 2200: case 2210: case 1221: case 241: case 2231: case 1222: case 2232:
        return true;
    default:
        return false;
    }
}

bool isInteger(const QString& s)
{
    // Blank text gives false, so a missing month or year becomes an error and not a zero.
    bool ok = false;
    (void)QStringView(s).trimmed().toLongLong(&ok);
    return ok;
}


// The number right-aligned in width by the fill (a longer number uncut), in one piece.
QString rightAligned(qint64 n, int width, QChar fill)
{
    // A qint64 takes at most 20 characters with its sign, so to_chars always has room here.
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    const qsizetype length = r.ptr - digits;
    // The pad stops at zero, so a number too wide for the field comes out longer than width and a
    // length check can catch it. 1001 in width 6 gets a pad of 2 and, filled with zeros, gives
    // 001001.
    const qsizetype pad = std::max<qsizetype>(0, width - length);
    QString out(pad + length, fill);
    std::copy(digits, r.ptr, out.data() + pad);
    return out;
}

// "%8.2f" of an amount of whole units.
QString format82(const Currency& c) { return QString::asprintf("%8.2f", double(c.raw()) / double(Currency::Scale)); }

} // namespace

// There is no error value: every kind other than Einkauf yields the sales table.
const QList<DiskField>& diskFields(int kind) { return kind == Einkauf ? kEinkauf : kVerkauf; }

const RecordLayout& diskLayout(int kind)
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const RecordLayout ek = makeLayout(kEinkauf);
    static const RecordLayout vk = makeLayout(kVerkauf);
    return kind == Einkauf ? ek : vk;
}

// The flag is set even when no handler is attached, so the run stops either way. Nothing in this
// class clears it again; that is left to the owner before another run. Notices that should not
// stop the run call fehler directly.
void IntraDisk::fail(const QString& text)
{
    fehlerFlag = true;
    if (fehler)
        fehler(text);
}

// A missing parameter leaves fehlerFlag alone, so the same object can be asked again once the
// value is filled in.
bool IntraDisk::PCheckParameter(const IntraParameter& p)
{
    static const struct
    {
        int column;
        const char* name;
    } needed[] = {
        {6, "Materialnummer für den Einkauf"},
        {7, "Materialnummer für den Verkauf"},
        {2, "BUNDESLAND"},
        {9, "Ident-Nummer"},
        {8, "Bestellregion"},
        {1, "Art des Geschäfts"},
        {11, "Verkehrszweig"},
        {4, "Statistesches Verfahren für den Einkauf"},
        {5, "Statistesches Verfahren für den Verkauf"},
    };
    for (const auto& n : needed) {
        // Text made of blanks counts as missing. The nine columns listed are those that
        // fieldSource and the two file names use; columns 3 and 10 are not asked for.
        if (p.A(n.column).trimmed().isEmpty()) {
            if (fehler)
                fehler(QStringLiteral("Es fehlt dem Programm folgender Parameter für die Ausführung:\r\n\r\n\"%1\"\r\n\r\n"
                                      "Bitte tragen Sie diesen Parameter ein, ggf. auch unter Stammdaten/Parameter/Mandant."
                                      "\r\n\r\nDie Bearbeitung wird abgebrochen")
                           .arg(QString::fromUtf8(n.name)));
            return false;
        }
    }
    return true;
}

// Rounds through roundHalfEven to whole units and fills with blanks on the left: 1234,56 in width
// 11 becomes seven blanks and 1235. A number wider than the field still returns true and comes
// back uncut, so the caller has to compare the length. target and value are set only on success.
bool IntraDisk::ReplaceKommaWithPoint(const QString& source, int width, QString& target, qint64* value)
{
    QString text = source.trimmed();
    if (const qsizetype comma = text.indexOf(QLatin1Char(',')); comma >= 0)
        text[comma] = QLatin1Char('.');
    int position = 0;
    const std::optional<qint64> v = roundHalfEven(text, &position);
    if (!v) {
        fail(QStringLiteral("Fehler in ReplaceKommaWithPoint, Wert nicht numerisch.\r\nWert          : %1:\r\nFehlerposition: %2")
                 .arg(source)
                 .arg(position));
        return false;
    }
    if (value)
        *value = *v;
    target = rightAligned(*v, width, QLatin1Char(' '));
    return true;
}

// Works in tmp and moves it to target only after the length check, so target keeps its old content
// on failure. Once the flag is set, later calls return without a further message, and the user
// sees the first cause only.
bool IntraDisk::FCopyField(int nr, const QString& source, int width, QString& target)
{
    if (fehlerFlag)
        return false;
    QString tmp;
    const Rule rule = ruleOf(nr);
    if (rule == Rule::Copy) {
        tmp = source;
    } else if (rule == Rule::Month) {
        if (!isInteger(source)) {
            fail(QStringLiteral("Fehler in FCopyField, Monat nicht numerisch."));
            return false;
        }
        // 5 becomes 05 and 12 stays 12. A number of three digits is not cut; it fails the width
        // check below.
        const int m = QStringView(source).trimmed().toInt();
        tmp = m <= 9 ? QStringLiteral("0") + QString::number(m) : QString::number(m);
    } else if (rule == Rule::Year) {
        if (!isInteger(source)) {
            fail(QStringLiteral("Fehler in FCopyField, Jahr nicht numerisch."));
            return false;
        }
        // Takes the third and fourth characters, so 2024 gives 24. A year of only two digits
        // leaves nothing and is refused by the width check.
        tmp = source.trimmed().mid(2, 2);
    } else if (rule == Rule::Ident) {
        // The zeros go to the right, not the left: 123456789 in width 11 becomes 12345678900. A
        // longer number is left as it is and refused below.
        tmp = source;
        while (tmp.size() < width)
            tmp += QLatin1Char('0');
    } else if (rule == Rule::Country) {
        // Nothing is trimmed here, so a blank would count as a letter; fieldSource trims the
        // country before the call.
        if (source.size() != 2) {
            fail(QStringLiteral("Fehler ID-429: Bei Erzeugung des Länderkennzeichens für Versendungsland/Bestimmungsland:\r\n"
                                "Länderkennzeichen ist nicht zweistellig, muß aber zweistellig sein, z.B. \"DE\" für "
                                "Deutschland.\r\nÄndern Sie das Kennzeichen in den Kunden- bzw. Lieferantendaten\r\n\r\n"
                                "Länderkennzeichen: %1:\r\nLänge: %2\r\nInterne Case-Nummer: %3")
                     .arg(source)
                     .arg(source.size())
                     .arg(nr));
            return false;
        }
        // The field is three wide and the code two, hence the leading blank.
        tmp = QStringLiteral(" ") + source;
    } else if (rule == Rule::Commodity) {
        // A code of the wrong length is neither filled up nor cut, since either would name a
        // different commodity.
        if (source.size() != width) {
            fail(QStringLiteral("Fehler: Die Warennummer muß %1-stellig sein!\r\nDie Warennummer \"%2\" hat aber %3 "
                                "Stellen.\r\n\r\nÄndern Sie die Warennummer im Artikelstamm und führen Sie die "
                                "IntraStat-Ausgabe erneut durch.")
                     .arg(width)
                     .arg(source)
                     .arg(source.size()));
            return false;
        }
        tmp = source;
    } else if (rule == Rule::Number) {
        if (!ReplaceKommaWithPoint(source, width, tmp))
            return false;
    } else {
        fail(QStringLiteral("Fehler in FCopyField: LfdNr nicht in Case-Anweisung.\r\nLfd-Nr: %1\r\nStrQueryResult: %2:\r\n\r\n"
                            "Bitte wenden Sie sich an den Hersteller.")
                 .arg(nr)
                 .arg(source));
        return false;
    }
    // The last gate for every rule, because a value of another length would shift the columns
    // behind it. For Copy it is the only check, so constants and parameters must arrive in the
    // exact width, blanks included.
    if (tmp.size() != width) {
        fail(QStringLiteral("Fehler In FCopyField   : Feldgröße der Ausgabetabelle ist kleiner als die Länge des durch die "
                            "Query gelieferten Wertes.\r\nlfdNummer              : %1\r\nSizeOfField (requiered): %2\r\n"
                            "LengthOfValue (real)   : %3\r\nStrQueryResult         : %4:\r\nTMPField               : %5:\r\n\r\n"
                            "Bitte wenden Sie sich an den Hersteller.")
                 .arg(nr)
                 .arg(width)
                 .arg(tmp.size())
                 .arg(source, tmp));
        return false;
    }
    target = std::move(tmp);
    return true;
}

// A number of more than six digits comes out longer, and FCopyField then refuses it.
QString IntraDisk::PFormatLfdNr(int n) { return rightAligned(n, 6, QLatin1Char('0')); }

namespace {
// The value a field takes from the parameters, the row or the layout itself.
QString fieldSource(int nr, int width, const IntraZeile* row, const IntraParameter& p, int lfdNr)
{
    // These values need no row, so vorlage can fetch them with a null one. Parameters go in
    // untrimmed and have to fit the tables: A(1), A(2) and A(8) with two characters, A(11) with
    // one, A(4) and A(5) with five. Only A(9) may be shorter than its 11, as the Ident rule fills
    // it up.
    switch (nr) {
    case 110: case 120: return QStringLiteral("1");
    case 210: case 220: return QStringLiteral("2");
    case 132: case 242: return QStringLiteral("00");
    case 133: case 243: return IntraDisk::PFormatLfdNr(lfdNr);
    case 142: case 252: case 270: return p.A(2);
    case 143: case 253: return p.A(9);
    case 144: case 254: return QStringLiteral("001");
    case 170: return p.A(8);
    case 190: case 280: return p.A(1);
    case 1100: case 290: return p.A(11);
    case 1110: case 2100: return QStringLiteral("6");
    case 1160: return p.A(4);
    case 2160: return p.A(5);
    case 1230: case 2240: return QStringLiteral("2");
    default: break;
    }
    // Reached from vorlage for fields without a value of their own, such as 1120 or 2110. Blanks
    // of the field's width pass the Copy rule.
    if (!row)
        return QString(width, QLatin1Char(' '));
    switch (nr) {
    case 160: case 260: return row->land.trimmed();
    case 1140: case 2130: return row->warenNummer.trimmed();
    case 1150: {
        const QString uLand = row->uLand.trimmed();
        // An origin that is blank or DE, in either case of letters, gives way to the row's
        // country: land FR with an empty uLand yields FR, with uLand CN it yields CN.
        return uLand.isEmpty() || uLand.compare(QLatin1String("DE"), Qt::CaseInsensitive) == 0 ? row->land.trimmed()
                                                                                               : uLand;
    }
    case 1170: case 2170: return decimalText(row->gewicht);
    case 1200: case 1210: case 2200: case 2210: return decimalText(row->gesamtbetrag);
    case 1221: case 241: case 2231: return row->monat.toString().trimmed();
    case 1222: case 2232: return row->jahr.toString().trimmed();
    default: return QString(width, QLatin1Char(' '));
    }
}
} // namespace

// The fields named by fromRow are collected in zeilenFelder in table order, for zeileBauen to fill
// later. After false, v is only partly set and must not be used.
bool IntraDisk::vorlage(int kind, const IntraParameter& p, Vorlage& v)
{
    // Refused before the tables are read, because diskFields would take an unknown kind for sales.
    if (kind != Einkauf && kind != Verkauf) {
        fail(QStringLiteral("Error in PCreateStrBuffer: TransferKZ muß in [1,2] liegen. Bitte ändern."));
        return false;
    }
    v.kind = kind;
    v.zeilenFelder.clear();
    LayoutRecord record;
    const QList<DiskField>& fields = diskFields(kind);
    const QList<LayoutField>& layout = diskLayout(kind).fields();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const DiskField& f = fields[i];
        QString value;
        if (fromRow(f.nr)) {
            // Blanks hold the place, so the template has its full length and zeileBauen can write
            // at fixed offsets.
            value = QString(f.width, QLatin1Char(' '));
            v.zeilenFelder << f;
        } else if (!FCopyField(f.nr, fieldSource(f.nr, f.width, nullptr, p, 0), f.width, value)) {
            return false;
        }
        record.insert(layout[i].name, value);
    }
    v.zeile = diskLayout(kind).write(record);
    return true;
}

// Overwrites only the row's fields in a copy of the template. m_monat and m_jahr keep this row's
// values, from which the callers form the declaration month. line is set only on success, while
// betrag may already be set when a later field fails.
bool IntraDisk::zeileBauen(const Vorlage& v, const IntraZeile& row, const IntraParameter& p, int lfdNr, QString& line,
                           qint64* betrag)
{
    QString built = v.zeile;
    QString value, amount;
    // Emptied for each line; otherwise the first month field of a purchase line, which is also
    // 1221, would take over the month of the row before.
    m_monatZeile.clear();
    for (const DiskField& f : v.zeilenFelder) {
        const bool isAmount = f.nr == 1200 || f.nr == 1210 || f.nr == 2200 || f.nr == 2210;
        if (isAmount && !amount.isEmpty()) {
            value = amount; // the statistical value is the invoice amount once more
        } else if (isAmount) {
            // ReplaceKommaWithPoint does not look at the flag as FCopyField does, so it is asked
            // here.
            if (FehlerGesetzt())
                return false;
            qint64 v = 0;
            if (!ReplaceKommaWithPoint(decimalText(row.gesamtbetrag), f.width, value, &v))
                return false;
            amount = value;
            // The caller gets the rounded number, so its totals equal the sum of the amounts
            // printed in the file.
            if (betrag)
                *betrag = v;
        } else if ((f.nr == 1221 || f.nr == 2231) && !m_monatZeile.isEmpty()) {
            value = m_monatZeile; // the month once more at the end of the line
        } else if (!FCopyField(f.nr, fieldSource(f.nr, f.width, &row, p, lfdNr), f.width, value)) {
            return false;
        }
        // Positions count from 1, the string from 0. An amount of 12 digits in its field of 11
        // takes the second branch, and as it is written twice the line grows from 128 to 130.
        if (value.size() == f.width) // in place; a longer amount widens the line, which the last check refuses
            std::copy(value.cbegin(), value.cend(), built.data() + (f.position - 1));
        else
            built.replace(f.position - 1, f.width, value);
        if (f.nr == 1221 || f.nr == 2231 || f.nr == 241)
            m_monat = m_monatZeile = value;
        else if (f.nr == 1222 || f.nr == 2232)
            m_jahr = value;
    }
    // The Copy rule changes nothing; the call is there for the length check and its message.
    if (!FCopyField(v.kind == Einkauf ? 1999 : 2999, built, kLineLength, line))
        return false;
    return true;
}

// Makes a template for this one line, where exportRichtung shares one among all rows. Month 05 and
// year 24 give 05.2024.
bool IntraDisk::PCreateStrBuffer(int kind, const IntraZeile& row, const IntraParameter& p, int lfdNr, QString& line)
{
    Vorlage v;
    if (!vorlage(kind, p, v) || !zeileBauen(v, row, p, lfdNr, line))
        return false;
    m_anmeldeMonat = m_monat + QStringLiteral(".20") + m_jahr;
    return true;
}

// Collects all lines in memory and writes only after every row has succeeded. The caller reads the
// outcome from datei and keineGueltigen, and from fehlerFlag when something failed.
IntraDisk::Lauf IntraDisk::exportRichtung(int kind, const QList<IntraZeile>& rows, const IntraParameter& p,
                                          const QString& path)
{
    Lauf lauf;
    if (fehlerFlag)
        return lauf;
    lauf.gelaufen = true;
    // A file of an earlier run never stands in for this one.
    struct DropOnFailure
    {
        // Held by reference, so the destructor sees lauf as it stands at whichever return is
        // taken. The guard is declared after lauf and therefore destroyed before it.
        const QString& path;
        const Lauf& lauf;
        ~DropOnFailure()
        {
            if (!lauf.datei && !lauf.keineGueltigen)
                QFile::remove(path);
        }
    } drop{path, lauf};
    const bool ek = kind == Einkauf;
    // Only the first row is looked at. An empty list passes and ends in an empty file with datei
    // set, which is not the same as keineGueltigen. The notice leaves fehlerFlag alone, so the
    // other direction can still run.
    if (!rows.isEmpty() && rows.first().kz.trimmed().isEmpty()) {
        if (fehler)
            fehler(ek ? QStringLiteral("Für den Einkauf liegen kein gültigen Sätze vor.")
                      : QStringLiteral("Für den Verkauf liegen kein gültigen Sätze vor."));
        lauf.keineGueltigen = true;
        return lauf;
    }
    auto prot = [&](const QString& s) {
        if (protokoll)
            protokoll(s);
    };
    prot(QString(37, QLatin1Char('-')));
    prot(ek ? QStringLiteral("Start Einkauf...") : QStringLiteral("Start Verkauf..."));
    const LayoutFile file; // Windows-1252, CR LF
    Vorlage v;
    // Stands before the loop, so a parameter of the wrong width fails the direction even when
    // there are no rows.
    if (!vorlage(kind, p, v))
        return lauf;
    // Each line goes into the file's bytes as it is made (code page and line end).
    QByteArray bytes;
    bytes.reserve(rows.size() * (kLineLength + file.lineEnd.size()));
    // Raised before use, so the first line of each direction carries 1001, printed as 001001.
    int lfd = 1000;
    QString line;
    for (const IntraZeile& row : rows) {
        ++lfd;
        qint64 value = 0;
        // One bad row ends the direction: nothing collected so far is written, and the guard
        // removes an older file at path.
        if (!zeileBauen(v, row, p, lfd, line, &value))
            return lauf;
        // Both totals add the same amount, since the line shows it in both columns.
        lauf.rechnungswert += Currency::fromInt(value);
        lauf.statWert += Currency::fromInt(value);
        file.appendLine(bytes, line);
        ++lauf.zeilen;
    }
    // Without lines the former value stays, because m_monat and m_jahr would not belong to this
    // run. A second direction with lines replaces the value of the first.
    m_anmeldeMonat = lauf.zeilen > 0 ? m_monat + QStringLiteral(".20") + m_jahr : m_anmeldeMonat;
    // QSaveFile writes to a temporary file and puts it in place on commit, so a half-written file
    // never appears under path.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        fail(QStringLiteral("Error in PCreateFile: Erstellen der Datei:\r\n%1\r\nfehlgeschlagen.\r\nIOResult: %2")
                 .arg(QDir::toNativeSeparators(path), out.errorString()));
        // The lines were built but stand in no file, so the count goes back to zero.
        lauf.zeilen = 0;
        return lauf;
    }
    lauf.datei = true;
    prot(QStringLiteral("Rechnungswert     : ") + format82(lauf.rechnungswert));
    prot(QStringLiteral("Statistischer Wert: ") + format82(lauf.statWert));
    prot(QStringLiteral("%1 Positionen geschrieben").arg(lauf.zeilen));
    prot(QString(ek ? 37 : 36, QLatin1Char('-')));
    return lauf;
}

// Failures are shown but do not set fehlerFlag, so a failed copy of purchases does not keep sales
// from running.
bool IntraDisk::PCopyToDisk(const QString& sourceDir, const QString& targetDir, const QString& materialNr,
                            const QString& label)
{
    auto failed = [&]() {
        if (fehler)
            fehler(QStringLiteral("Dateiausgabe für %1 schlug fehl.").arg(label));
        return false;
    };
    // cleanPath evens out doubled and trailing slashes, so a file is not copied onto itself under
    // another spelling. The caller counts this as copied.
    if (QDir::cleanPath(sourceDir) == QDir::cleanPath(targetDir) || sourceDir == targetDir)
        return true;
    const QString name = materialNr + QStringLiteral(".ASC");
    const QString source = QDir(sourceDir).filePath(name);
    const QFileInfo info(source);
    if (!info.exists())
        return failed();
    const qint64 size = info.size();
    // A negative figure means the space is unknown, and the copy is then tried. A file that fits
    // exactly passes.
    const qint64 free = freierPlatz ? freierPlatz(targetDir) : QStorageInfo(targetDir).bytesAvailable();
    if (free >= 0 && free < size) {
        if (fehler)
            fehler(QStringLiteral("Die IntraStat-Datei für den %1:\r\n%2\r\nist zu groß für die Diskette. Sie müssen doe o.g. "
                                  "ggf. manuell zippen,\r\nauf einen anderen Datenträger kopieren, oder per Mail "
                                  "versenden.\r\nDateiGröße: %3\r\nDiskGröße: %4")
                       .arg(label, QDir::toNativeSeparators(source))
                       .arg(size)
                       .arg(QStorageInfo(targetDir).bytesTotal()));
        // The general notice follows the size message, so the user sees two.
        return failed();
    }
    QFile in(source);
    QSaveFile out(QDir(targetDir).filePath(name));
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return failed();
    const QByteArray bytes = in.readAll();
    if (out.write(bytes) != bytes.size() || !out.commit())
        return failed();
    return true;
}

// Purchases run first, and an error there returns before sales are begun. When files were written
// but no copy succeeded, status stays empty, as PCopyToDisk has already shown its message.
IntraDisk::Ausgabe IntraDisk::ausgabeErzeugen(bool mitEinkauf, bool mitVerkauf, const QList<IntraZeile>* einkauf,
                                              const QList<IntraZeile>* verkauf, const IntraParameter& p,
                                              const QString& dataDir, const QString& outDir)
{
    Ausgabe a;
    if (fehlerFlag)
        return a;
    // Set before any work, so it also holds when a direction fails later.
    a.erzeugt = true;
    auto prot = [&](const QString& s) {
        if (protokoll)
            protokoll(s);
    };
    prot(QStringLiteral("Daten werden aufbereitet !"));
    const QString fehlerText = QStringLiteral("Datenaufbereitung endete mit Fehlern!\r\n\r\nAusgabedateien wurden NICHT erzeugt!");
    bool kopiert = false;
    if (mitEinkauf && einkauf) {
        a.einkauf = exportRichtung(Einkauf, *einkauf, p, QDir(dataDir).filePath(p.A(6) + QStringLiteral(".ASC")));
        if (fehlerFlag) {
            a.status = fehlerText + QStringLiteral("\r\nWenden Sie sich bitte an den Hersteller!");
            return a;
        }
        if (!a.einkauf.keineGueltigen)
            kopiert = PCopyToDisk(dataDir, outDir, p.A(6), QStringLiteral("Einkauf")) || kopiert;
    }
    if (mitVerkauf && verkauf) {
        a.verkauf = exportRichtung(Verkauf, *verkauf, p, QDir(dataDir).filePath(p.A(7) + QStringLiteral(".ASC")));
        if (fehlerFlag) {
            a.status = fehlerText;
            return a;
        }
        // The call stands left of the ||, so sales are copied even when purchases already were.
        // One good copy is enough for the closing text.
        if (!a.verkauf.keineGueltigen)
            kopiert = PCopyToDisk(dataDir, outDir, p.A(7), QStringLiteral("Verkauf")) || kopiert;
    }
    // An empty file counts as valid here. The notice is for the case that each direction was
    // unwanted, had no list or began with an invalid row.
    const bool gueltigEk = mitEinkauf && a.einkauf.datei;
    const bool gueltigVk = mitVerkauf && a.verkauf.datei;
    if (!gueltigEk && !gueltigVk) {
        if (fehler)
            fehler(QStringLiteral("Es liegen keine gültigen Sätze für die Intrastat-Meldung vor."));
        a.status = QStringLiteral("Datenaufbereitung beendet.\r\n\r\nEs liegen keine Datensätze vor!\r\nAusgabedateien wurden "
                                  "NICHT erzeugt!");
    } else if (kopiert) {
        prot(QStringLiteral("Datenaufbereitung beendet !"));
        a.status = QStringLiteral("Datenaufbereitung abgeschlossen!\r\n\r\nWenn Sie die Begleitzettel bereits gedruckt "
                                  "haben,\r\nkönnen Sie dieses Fenster verlassen.");
    }
    return a;
}

// The month is handed in because a Lauf does not carry one, and anmeldeMonat() knows only the
// latest.
IntraDisk::Begleitzettel IntraDisk::begleitzettel(const QString& label, const QString& monat, const QString& materialNr,
                                                  const Lauf& lauf)
{
    Begleitzettel b;
    b.EKoderVK = label;
    b.GesamtREWert = lauf.rechnungswert.toGermanString(0);
    b.GesamtStatWert = lauf.statWert.toGermanString(0);
    b.MaterialNummer = materialNr;
    b.AnmeldeMonat = monat;
    b.AnzahlSaetze = QString::number(lauf.zeilen);
    return b;
}

} // namespace kh::khintrastat
