/*
 * Carries a query result into a file, from the extension and target path through the checks to the
 * writing. A caller builds the path with dateiEndung and zielPfad, asks exportPruefen, shows
 * pruefungsText on a refusal and otherwise calls exportieren. There the way splits: dBASE goes
 * through dbfSpalten and dbfSchreiben, which walk the dataset themselves, while the other formats
 * are handed to exportGridRows through a DataSetModel. Both ways count records into an
 * ExportErgebnis, from which abschlussText makes the closing message.
 */
#include "exchange/khexport/rules/ExportSchritt.h"

#include "core/base/Codepage.h"
#include "core/base/Currency.h"
#include "core/base/DbfWriter.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <stdexcept>

namespace kh::khexport {

namespace {

// The widest text column of a dBASE III table.
constexpr int MaxText = 254;
// Shared by Integer, Float and Currency columns. In a DBF the width includes sign, decimal point
// and decimals, so a column with 6 decimals has 12 places left in front of the point.
constexpr int NumberWidth = 19;

} // namespace

QString dateiEndung(const ExportOptionen& o)
{
    switch (o.typ) {
    case ExportTyp::DBase: return QStringLiteral(".DBF");
    // Only the extension depends on textTyp; the content of the file is set by the separator,
    // quoting and header options in exportieren.
    case ExportTyp::Text: return o.textTyp == 1 ? QStringLiteral(".CSV") : QStringLiteral(".TXT");
    // Both types are written as the current formats, under their own extension.
    case ExportTyp::Excel: return QStringLiteral(".XLSX");
    case ExportTyp::Word: return QStringLiteral(".DOCX");
    case ExportTyp::Html: return QStringLiteral(".HTM");
    case ExportTyp::Xml: return QStringLiteral(".XML");
    }
    return {};
}

QChar trennzeichen(int trenn)
{
    switch (trenn) {
    case 0: return QLatin1Char(',');
    case 2: return QLatin1Char(';');
    case 3: return QLatin1Char(' ');
    case 4: return QLatin1Char('\t');
    // Reached for 1, for -1 (nothing chosen) and for any unknown number.
    default: return QLatin1Char('|');
    }
}

QString zielPfad(const QString& verzeichnis, const QString& dateiname, const QString& endung)
{
    QString dir = QDir::fromNativeSeparators(verzeichnis);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    // The name and the extension are trimmed one by one, so " a " and ".CSV " give a.CSV without a
    // gap in the middle.
    return dir + dateiname.trimmed() + endung.trimmed();
}

ExportPruefung exportPruefen(db::DataSet& ergebnis, const QString& dateiname, const QString& ziel)
{
    // The open state comes first because the emptiness test needs an open result. The first check
    // that fails decides, so a blank name is reported even if the target exists as well.
    if (!ergebnis.Active())
        return ExportPruefung::NichtOffen;
    if (ergebnis.IsEmpty())
        return ExportPruefung::KeineDaten;
    if (dateiname.trimmed().isEmpty())
        return ExportPruefung::KeinName;
    if (QFileInfo::exists(ziel))
        return ExportPruefung::Vorhanden;
    return ExportPruefung::Ok;
}

QString pruefungsText(ExportPruefung p)
{
    switch (p) {
    case ExportPruefung::NichtOffen: return QStringLiteral("Starten Sie erst die Datenaufbereitung !");
    case ExportPruefung::KeineDaten: return QStringLiteral("keine Daten vorhanden !");
    case ExportPruefung::KeinName: return QStringLiteral("Geben Sie einen Dateinamen ein ! !");
    case ExportPruefung::Vorhanden: return QStringLiteral("Zieltabelle schon vorhanden - Abbruch !");
    case ExportPruefung::Ok: break;
    }
    return {};
}

std::vector<DbfSpalte> dbfSpalten(db::DataSet& ergebnis)
{
    std::vector<DbfSpalte> spalten;
    QStringList names;
    for (int i = 0; i < ergebnis.fieldCount(); ++i) {
        const db::Field& f = ergebnis.fields(i);
        DbfSpalte s;
        // Blob fields get no column, so from the first Blob on column position and field index
        // differ; dbfSchreiben must fetch the value through feld.
        s.feld = i;
        switch (f.type()) {
        case db::FieldType::Integer:
            s.type = 'N';
            s.width = NumberWidth;
            break;
        case db::FieldType::Float:
            s.type = 'N';
            s.width = NumberWidth;
            // A field that reports no decimals gets 6 for Float. Currency below gets 4 in that
            // case and is also limited to 4.
            s.decimals = f.decimals() > 0 ? f.decimals() : 6;
            break;
        case db::FieldType::Currency:
            s.type = 'N';
            s.width = NumberWidth;
            s.decimals = f.decimals() > 0 ? std::min(f.decimals(), 4) : 4;
            break;
        case db::FieldType::Boolean: s.type = 'L'; s.width = 1; break;
        case db::FieldType::Date: s.type = 'D'; s.width = 8; break;
        // dBASE III has no time of day: date and time as text.
        case db::FieldType::DateTime: s.type = 'C'; s.width = 19; break;
        case db::FieldType::Time: s.type = 'C'; s.width = 8; break;
        case db::FieldType::Blob: continue;   // no column for raw bytes
        case db::FieldType::String:
            // type keeps its default 'C' here and in the default branch. A String field without a
            // size gets the full 254.
            s.width = f.size() > 0 ? std::min(f.size(), MaxText) : MaxText;
            break;
        default: s.width = MaxText; break;
        }
        // Ten characters at most, unique in the table (any case).
        const QString full = f.name().toUpper();
        QString name = full.left(10);
        // The suffix is put on a shortened full name until it is free, and the result stays within
        // ten characters. NO_REFERENZ takes NO_REFEREN; NO_REFERENZ1 would be cut to the same and
        // becomes NO_REFER_1. The upper case above makes the comparison ignore case.
        for (int n = 1; names.contains(name); ++n) {
            const QString suffix = QStringLiteral("_%1").arg(n);
            name = full.left(10 - suffix.size()) + suffix;
        }
        names << name;
        s.name = name;
        spalten.push_back(s);
    }
    return spalten;
}

namespace {

ExportErgebnis dbfSchreiben(db::DataSet& ergebnis, const QString& ziel, const std::function<void(int)>& step)
{
    const std::vector<DbfSpalte> spalten = dbfSpalten(ergebnis);
    QList<DbfColumn> columns;
    for (const DbfSpalte& s : spalten)
        columns << DbfColumn{s.name, s.type, s.width, s.decimals};
    DbfWriter dbf(ziel, columns, Codepage::Windows1252);
    ExportErgebnis e;
    QStringList values;
    ergebnis.First();
    while (!ergebnis.Eof()) {
        values.clear();
        for (const DbfSpalte& s : spalten) {
            const db::Field& f = ergebnis.fields(s.feld);
            // A null of any type becomes an empty text, but it still needs its place: values must
            // line up with columns.
            if (f.isNull()) {
                values << QString();
                continue;
            }
            switch (f.type()) {
            case db::FieldType::Integer: values << QString::number(f.asInteger()); break;
            case db::FieldType::Float: values << DbfWriter::number(f.asFloat(), s.decimals); break;
            case db::FieldType::Currency:
                values << DbfWriter::number(Currency::fromVariant(f.value()), s.decimals);
                break;
            case db::FieldType::Boolean: values << (f.asBoolean() ? QStringLiteral("T") : QStringLiteral("F")); break;
            case db::FieldType::Date: {
                // Eight digits, year first, fill the width of 8 of a 'D' column: 15.03.2024
                // becomes 20240315.
                const QDate d = f.asDate();
                char text[16];
                std::snprintf(text, sizeof text, "%04d%02d%02d", d.year(), d.month(), d.day());
                values << QString::fromLatin1(text);
                break;
            }
            case db::FieldType::DateTime:
                values << f.asDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
                break;
            case db::FieldType::Time: values << f.value().toTime().toString(QStringLiteral("hh:mm:ss")); break;
            default: {
                QString text = f.type() == db::FieldType::String || f.type() == db::FieldType::Memo ? f.asString()
                                                                                                     : f.value().toString();
                // One byte per character in Windows-1252: the column's width in characters.
                if (text.size() > s.width) {
                    text.truncate(s.width);
                    // Counts texts, not records: a row with two long texts adds 2.
                    ++e.gekuerzt;
                }
                values << text;
            }
            }
        }
        dbf.append(values);
        ++e.saetze;
        if (step)
            step(e.saetze);
        ergebnis.Next();
    }
    dbf.commit();
    // The loop leaves the result behind its last row; this puts it back on the first.
    ergebnis.First();
    return e;
}

} // namespace

ExportErgebnis exportieren(db::DataSet& ergebnis, const ExportOptionen& o, const QString& ziel,
                           const std::function<void(int)>& step)
{
    // Only the open state is checked again here. The other refusals are left to exportPruefen,
    // which has to run before.
    if (!ergebnis.Active())
        throw std::logic_error("Das Ergebnis ist nicht geöffnet");
    if (o.typ == ExportTyp::DBase)
        return dbfSchreiben(ergebnis, ziel, step);

    db::DataSetModel model(ergebnis);
    model.setReadOnly(true);
    GridExportOptions options;
    // Xml is the preset because that type has no case of its own and takes no options; it passes
    // through default. DBase has already returned above.
    GridExportFormat format = GridExportFormat::Xml;
    switch (o.typ) {
    case ExportTyp::Text:
        format = GridExportFormat::Csv;
        // Applies to .CSV and .TXT alike; with no choice made both get the pipe.
        options.separator = trennzeichen(o.trenn);
        options.quoteAll = o.textQuoted;
        options.header = o.textColumn;
        break;
    case ExportTyp::Excel:
        format = GridExportFormat::Excel;
        options.landscape = o.excelQuer;
        break;
    case ExportTyp::Word:
        format = GridExportFormat::Word;
        options.landscape = o.wordQuer;
        break;
    case ExportTyp::Html:
        format = GridExportFormat::Html;
        options.htmlTitle = o.htmlTitel;
        options.header = o.htmlColumn;
        break;
    default: break;
    }
    ExportErgebnis e;
    // Keeps the last record number as the count, so saetze stays 0 if no row is reported. step has
    // no result, so the answer is true each time.
    const auto counting = [&](int record) {
        e.saetze = record;
        if (step)
            step(record);
        return true;
    };
    exportGridRows(model, allColumns(model), format, ziel, counting, options);
    return e;
}

QString abschlussText(const ExportErgebnis& e)
{
    QString text = QStringLiteral("Export beendet !");
    if (e.gekuerzt > 0)
        text += QStringLiteral("\n%1 Texte auf ihre Spaltenbreite gekürzt").arg(e.gekuerzt);
    return text;
}

} // namespace kh::khexport
