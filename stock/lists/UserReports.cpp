/*
 * Reads report scripts from disk, finds the named parameters in SQL text, turns entered texts into
 * values and loads a statement's result into a memory table. ParseSQLScript splits a file into
 * description, report name and SQL. ParameterLesen lists parameter names in order of first use,
 * and parameterValues pairs such a list with the texts by position, so both lists must keep the
 * same order. The functions share no changing state.
 */
#include "stock/lists/UserReports.h"

#include "core/base/Codepage.h"
#include "core/base/Currency.h"
#include "core/db/MemTable.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace kh {

// A file that cannot be opened gives an empty script, just as an empty file does.
SqlScript ParseSQLScript(const QString& path)
{
    SqlScript s;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return s;
    // Read as the statement editor writes them: Windows-1252, UTF-8 after a byte-order mark.
    const QByteArray bytes = f.readAll();
    const QString text = bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.mid(3)) : fromAnsi(bytes);
    for (const QString& raw : text.split(u'\n')) {
        // Trimming also removes the carriage return of Windows line ends and lets an indented * or
        // # still count as a marker.
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // Description lines keep their star, while the report name loses its #; with several #
        // lines the last one wins.
        if (line.startsWith(u'*'))
            s.beschreibung << line;
        else if (line.startsWith(u'#'))
            s.report = line.mid(1).trimmed();
        else
            s.sql << line;
    }
    return s;
}

QString reportLabel(const SqlScript& script)
{
    return QStringLiteral("REPORT : ") + (script.report.isEmpty() ? QStringLiteral("***") : script.report);
}

QString reportMask(const SqlScript& script)
{
    return script.report.isEmpty() ? QStringLiteral("*.rtm") : script.report;
}

// Names differing only in case count once, in their first spelling: "A >= :Von AND B <= :Bis AND C
// > :von" gives Von, Bis.
QStringList ParameterLesen(const QString& sql)
{
    QStringList names;
    QStringList upper;
    const int n = int(sql.size());
    const auto nameStart = [](QChar c) { return c.isLetter() || c == u'_'; };
    const auto nameChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    for (int i = 0; i < n;) {
        const QChar c = sql[i];
        // Colons inside quotes are text. A doubled quote stays inside, so 'it''s :x' is skipped
        // whole; an unclosed quote runs to the end.
        if (c == u'\'' || c == u'"') {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            i = j + 1;
            continue;
        }
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n') ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const int j = sql.indexOf(QLatin1String("*/"), i + 2);
            i = j < 0 ? n : j + 2;
            continue;
        }
        if (c == u':') {
            // Both colons and the type name are skipped together, else x::date would yield a
            // parameter "date".
            if (i + 1 < n && sql[i + 1] == u':') {   // a cast
                i += 2;
                while (i < n && nameChar(sql[i])) ++i;
                continue;
            }
            // A digit after the colon starts no name, so 12:30 is passed over.
            if (i + 1 < n && nameStart(sql[i + 1])) {
                int j = i + 1;
                while (j < n && nameChar(sql[j])) ++j;
                const QString name = sql.mid(i + 1, j - i - 1);
                if (!upper.contains(name.toUpper())) {
                    upper << name.toUpper();
                    names << name;
                }
                i = j;
                continue;
            }
        }
        ++i;
    }
    return names;
}

QStringList scriptFiles(const QString& directory)
{
    QDir dir(directory);
    dir.setNameFilters({QStringLiteral("SQL_*.SQL")});
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    return dir.entryList();
}

bool deleteScript(const QString& directory, const QString& fileName)
{
    // The name must match a listed entry exactly, including case, so one with a path in it is
    // refused.
    if (fileName.isEmpty() || !scriptFiles(directory).contains(fileName))
        return false;
    return QFile::remove(QDir(directory).filePath(fileName));
}

QVariant parameterValue(const QString& text)
{
    // "1.2.2024" becomes 1 February 2024; "31.2.2024" fits the pattern but is no valid date and
    // stays text.
    static const QRegularExpression german(QStringLiteral("^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})\\s*$"));
    const QRegularExpressionMatch m = german.match(text);
    if (m.hasMatch()) {
        const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        if (d.isValid())
            return d;
    }
    return text;
}

// A name without a text gets an empty one; surplus texts are ignored.
QVariantMap parameterValues(const QStringList& names, const QStringList& texts)
{
    QVariantMap values;
    for (int i = 0; i < names.size(); ++i)
        values.insert(names[i], parameterValue(i < texts.size() ? texts[i] : QString()));
    return values;
}

void fillResult(kh::db::MemTable& table, const StatementResult& result)
{
    using kh::db::FieldType;
    table.Close();
    table.clearFields();
    for (size_t c = 0; c < result.columns.size(); ++c) {
        FieldType type = result.columns[c].type;
        if (type == FieldType::Unknown) {
            // expression columns of SQLite: the kind of the first value there is
            type = FieldType::String;
            // The first non-null value decides and later rows are not looked at; a column with no
            // rows or only nulls stays String.
            for (const QVariantList& row : result.rows) {
                const QVariant& v = row.value(int(c));
                if (v.isNull()) continue;
                switch (v.typeId()) {
                case QMetaType::LongLong:
                case QMetaType::Int: type = FieldType::Integer; break;
                case QMetaType::Double: type = FieldType::Float; break;
                case QMetaType::QDate: type = FieldType::Date; break;
                case QMetaType::QDateTime: type = FieldType::DateTime; break;
                default:
                    // Currency is a registered type whose id is known only at run time, so it
                    // cannot be a case label. Text ends up as Memo here.
                    type = v.typeId() == qMetaTypeId<kh::Currency>() ? FieldType::Currency : FieldType::Memo;
                    break;
                }
                // Leaves the row loop; the breaks above only leave the switch.
                break;
            }
        }
        table.addField(result.columns[c].name, type);
    }
    table.setInitialRows(result.rows);
    table.Open();
}

} // namespace kh
