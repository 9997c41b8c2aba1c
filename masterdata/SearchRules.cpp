/*
 * Holds the decisions behind searching and filtering, apart from the windows that use them. A
 * prefix search exists in two forms: one walks the rows of an open dataset, the other builds an
 * SQL condition for the database. The condition builders return text and values separately and
 * escape LIKE wildcards, so typed characters match literally. The lot selection works directly on
 * a query and reopens it, while the remaining functions only compute a result from their
 * arguments.
 */
#include "masterdata/SearchRules.h"

#include "core/db/DataSet.h"
#include "core/db/Query.h"

#include <QLocale>
#include <QRegularExpression>

namespace kh {

namespace {

QString alsText(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide binary noise, so 0.1 reads "0.1". The decimal sign is a
        // point whatever the locale, so a search for "12,5" does not find 12.5.
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

} // namespace

// A null value turns into an empty string and therefore matches no non-empty text.
bool beginntMit(const QVariant& value, const QString& text)
{
    return alsText(value).startsWith(text, Qt::CaseInsensitive);
}

// Scans from row 0 on every call, so repeating a search finds the same first match again. On false
// the current row has not been moved.
bool LocateBeginntMit(kh::db::DataSet& dataset, const QString& field, const QString& text)
{
    if (text.isEmpty() || !dataset.Active())
        return false;
    const kh::db::Field* f = dataset.FindField(field);
    if (!f)
        return false;
    // valueAt takes a column number, so the field found by name is looked up again by its address.
    int index = -1;
    for (int i = 0; i < dataset.fieldCount(); ++i)
        if (&dataset.fields(i) == f)
            index = i;
    // Rows are read as the search reaches them; the dataset's own order
    // decides which match is first.
    for (int row = 0;; ++row) {
        // More rows are requested only once the scan has used up those already read, so an early
        // match leaves the rest unread. A false from fetchMore ends the search.
        if (row >= dataset.fetchedRowCount() && !dataset.fetchMore(256))
            return false;
        if (beginntMit(dataset.valueAt(row, index), text)) {
            // Moving is skipped when the match is already the current row.
            if (dataset.currentRow() != row)
                dataset.moveTo(row);
            return true;
        }
    }
}

// Positions count from 1, and characters missing at the end count as off: with "010", option 2 is
// on, options 3 and 4 are off.
bool optionAn(const QString& options, int n)
{
    return n >= 1 && n <= options.size() && options.at(n - 1) == QLatin1Char('1');
}

bool partieGridSichtbar(bool partieverwaltung, QChar richtung, QChar art, bool vkOption50, bool vkOption70)
{
    // These exclusions win over both options. Past them, kind 'N' needs options 50 and 70
    // together, the other kinds only 50.
    if (!partieverwaltung || art == QLatin1Char('F') || richtung == QLatin1Char('E'))
        return false;
    if (art == QLatin1Char('N') && !vkOption70)
        return false;
    return vkOption50;
}

bool setzePartieAuswahl(kh::db::Query& lots, PartieAuswahl auswahl, qint64 lieferant)
{
    // The wide default range leaves stock practically unrestricted; a selection narrows just one
    // end of it.
    double von = -999999, bis = 999999;
    bool erledigt = true, offen = false;   // the two done values accepted
    switch (auswahl) {
    case PartieAuswahl::AlleArtikel:
        // Returns before the query is touched, so without a supplier number the lots stay as they
        // were. The number is only tested here, not bound.
        if (lieferant == 0)
            return false;
        erledigt = true;
        offen = false;
        break;
    case PartieAuswahl::MitBestand:
        von = 0;
        // The pair lists the accepted done values: false/false admits open lots only, true/true
        // done lots only, true/false both.
        erledigt = offen = false;
        break;
    case PartieAuswahl::OhneBestand:
        bis = 0;
        erledigt = offen = false;
        break;
    case PartieAuswahl::Erledigt:
        erledigt = offen = true;
        break;
    }
    // The query is closed before its parameters change and reopened only if it was open. A closed
    // query keeps the new values for its next Open.
    const bool warOffen = lots.Active();
    lots.Close();
    lots.ParamByName(QStringLiteral("VBESTAND")).setAsFloat(von);
    lots.ParamByName(QStringLiteral("BBESTAND")).setAsFloat(bis);
    lots.ParamByName(QStringLiteral("VERLEDIGT")).setAsBoolean(erledigt);
    lots.ParamByName(QStringLiteral("BERLEDIGT")).setAsBoolean(offen);
    if (warOffen)
        lots.Open();
    return true;
}

QString belegInfoCaption(const QString& richtung, const QString& art)
{
    static const struct
    {
        char richtung, art;
        const char* caption;
    } kCaptions[] = {
        {'E', 'B', "Einkauf / Bestellung"}, {'E', 'G', "Einkauf / Gutschrift"}, {'E', 'L', "Einkauf / Lieferschein"},
        {'E', 'R', "Einkauf / Rechnung"},   {'V', 'F', "Verkauf/Auftrag"},      {'V', 'G', "Verkauf/Gutschrift"},
        {'V', 'K', "Verkauf/Reklamation"},  {'V', 'L', "Verkauf/Lieferschein"}, {'V', 'N', "Verkauf/Angebot"},
        {'V', 'R', "Verkauf/Rechnung"},
    };
    // Both arguments must be exactly one letter in the same case as the table; a pair not listed,
    // such as 'E' with 'F', gets the general caption.
    for (const auto& c : kCaptions)
        if (richtung == QLatin1Char(c.richtung) && art == QLatin1Char(c.art))
            return QString::fromUtf8(c.caption);
    return QStringLiteral("Beleginfo");
}

Bedingung beginntMitBedingung(const QString& feld, const QString& text)
{
    QString muster = text.toUpper();
    // The backslash goes first; otherwise the escapes added for % and _ would be doubled. "a_5%"
    // becomes "A\_5\%" plus the closing wildcard. feld enters the SQL text as it stands, so it
    // must be a column name.
    muster.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return {QStringLiteral("UPPER(%1) LIKE ? ESCAPE '\\'").arg(feld), {muster + QLatin1Char('%')}};
}

QDate deutschesDatum(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})\\s*$"));
    const auto m = form.match(text);
    if (!m.hasMatch())
        return {};
    int jahr = m.captured(3).toInt();
    // Two-digit years below 50 belong to 2000, the others to 1900: 49 gives 2049, 50 gives 1950.
    // Four-digit years are taken as typed.
    if (m.captured(3).size() == 2)
        jahr += jahr < 50 ? 2000 : 1900;
    // An impossible day such as 31.02.2024 passes the pattern but yields an invalid QDate, so
    // callers have to test isValid().
    return QDate(jahr, m.captured(2).toInt(), m.captured(1).toInt());
}

// There are three outcomes: a condition with its value, an error text without a condition, or, for
// a column not handled here, neither. The condition starts with AND and so must follow an existing
// WHERE condition.
BelegSpaltenFilter belegSpaltenFilter(const QString& feld, const QString& antwort)
{
    BelegSpaltenFilter f;
    const QString name = feld.toUpper();
    const QString wert = antwort.trimmed();
    if (name == QLatin1String("BE_NAME1") || name == QLatin1String("BE_NUMMER_LIEFERANT")) {
        // Contains, case ignored; % and _ of the answer are plain characters.
        QString muster = wert.toLower();
        muster.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('%'), QStringLiteral("\\%"))
            .replace(QLatin1Char('_'), QStringLiteral("\\_"));
        f.bedingung = QStringLiteral("AND LOWER(%1) LIKE :FilterWert ESCAPE '\\'").arg(name);
        f.werte << QStringLiteral("%") + muster + QStringLiteral("%");
    } else if (name == QLatin1String("BE_DATUM")) {
        const QDate d = deutschesDatum(wert);
        if (!d.isValid()) {
            f.fehler = QStringLiteral("ungültiges Datum");
            return f;
        }
        f.bedingung = QStringLiteral("AND BE_DATUM = :FilterWert");
        f.werte << d;
    } else if (name == QLatin1String("BE_NETTO") || name == QLatin1String("BE_BRUTTO")) {
        // Digits are required on both sides of the separator, and thousands separators are
        // refused: "12,5" passes, "1.234,50" does not.
        static const QRegularExpression zahl(QStringLiteral("^-?\\d+([.,]\\d+)?$"));
        if (!zahl.match(wert).hasMatch()) {
            f.fehler = QStringLiteral("ungültige Eingabe");
            return f;
        }
        f.bedingung = QStringLiteral("AND %1 >= :FilterWert").arg(name);
        f.werte << QString(wert).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    } else if (name == QLatin1String("BE_NUMMER") || name == QLatin1String("BE_URBELEG")
               || name == QLatin1String("BE_ADRESSNR")) {
        bool ok = false;
        // The whole answer must be an integer; "12a" or an empty answer gives the error.
        const qint64 n = wert.toLongLong(&ok);
        if (!ok) {
            f.fehler = QStringLiteral("ungültige Eingabe");
            return f;
        }
        f.bedingung = QStringLiteral("AND %1 = :FilterWert").arg(name);
        f.werte << n;
    }
    return f;
}

} // namespace kh
