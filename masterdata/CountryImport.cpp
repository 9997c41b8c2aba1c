/*
 * Turns the text of a country file into posted rows, one line at a time. importCountries decodes
 * the bytes, drops the heading line and passes each remaining line to splitCountryLine, whose
 * fields it stores by position. Rows are posted one by one, so an error leaves the earlier ones in
 * place.
 */
#include "masterdata/CountryImport.h"

#include "core/base/Codepage.h"
#include "core/db/DataSet.h"
#include "core/db/DbError.h"
#include "core/db/Field.h"

namespace kh {

// Walks the line with a single in-quotes flag. A quote may also open in the middle of a field: a"b
// c"d gives the one field ab cd. The last field is added after the loop, so even an empty line
// yields one field.
QStringList splitCountryLine(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < line.size() && line.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',' || c == u' ') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

int importCountries(kh::db::DataSet& countries, const QByteArray& file)
{
    const bool bom = file.startsWith("\xEF\xBB\xBF");
    const QString text = bom ? QString::fromUtf8(file.mid(3)) : decode(file, Codepage::Windows1252);
    QStringList lines = text.split(u'\n');
    int appended = 0;
    for (int n = 1; n < lines.size(); ++n) {
        QString line = lines.at(n);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() && n == lines.size() - 1)
            break;   // the line end of the last line
        const QStringList f = splitCountryLine(line);
        // Checked before Append, so a short line leaves no half-filled row. An empty line before
        // the end has one field and stops here too.
        if (f.size() < 7)
            throw kh::db::DbError(0, QStringLiteral("BAD-(24) ")
                                         + QStringLiteral("Zeile %1: %2 statt 7 Felder").arg(n + 1).arg(f.size()));
        countries.Append();
        const auto set = [&](const char* column, const QString& value) {
            countries.FieldByName(QString::fromLatin1(column)).setValue(value);
        };
        set("KH_IND2", f.at(0));
        set("KH_A1", f.at(1));
        set("KH_A2", f.at(2));
        set("KH_A3", f.at(3));
        set("KH_A4", f.at(4));
        set("KH_A5", f.at(5));
        set("KH_IND1", f.at(6));
        countries.Post();
        ++appended;
    }
    return appended;
}

} // namespace kh
