/*
 * Holds the recipients of a serial letter in memory and finds the letter files. fetchAddresses
 * copies a query result into an AddressList, whose OK column carries the mark of a row;
 * checkAddresses then removes the mark from incomplete addresses. Columns are looked up by name on
 * each access, so a statement may leave some out.
 */
#include "office/khsbrief/rules/LetterData.h"

#include "core/db/Connection.h"

#include <QDir>
#include <QFileInfo>

namespace kh::khsbrief {

int AddressList::column(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A missing row or column gives the same empty text as an empty value; callers who need the
// difference ask column() first.
QString AddressList::text(int row, const QString& name) const
{
    const int c = column(name);
    if (c < 0 || row < 0 || row >= rows.size() || c >= rows[row].size())
        return {};
    return rows[row][c].toString();
}

bool AddressList::marked(int row) const
{
    const int c = column(QStringLiteral("OK"));
    return c >= 0 && row >= 0 && row < rows.size() && rows[row].value(c).toBool();
}

void AddressList::setMarked(int row, bool on)
{
    const int c = column(QStringLiteral("OK"));
    if (c >= 0 && row >= 0 && row < rows.size())
        rows[row][c] = on;
}

void AddressList::markAll(bool on)
{
    for (int r = 0; r < rows.size(); ++r)
        setMarked(r, on);
}

AddressList fetchAddresses(kh::db::Connection& conn, const LetterStatement& statement)
{
    AddressList list;
    kh::db::Rows rows = conn.select(statement.text(), statement.params);
    for (int c = 0; c < rows.columnCount(); ++c)
        list.columns.append(rows.columnName(c).toUpper());
    const int ok = list.column(QStringLiteral("OK"));
    while (rows.next()) {
        QVariantList row;
        for (int c = 0; c < list.columns.size(); ++c)
            row.append(rows.value(c));
        // The engines give TRUE as 1 or as a boolean: the mark is a boolean.
        if (ok >= 0)
            row[ok] = row[ok].toBool();
        list.rows.append(row);
    }
    list.prepared = true;
    return list;
}

int checkAddresses(AddressList& list, const AddressTable& table, bool checkEmail, const std::function<bool(int row)>& goOn)
{
    // Without this test a missing column would read as empty and make every row faulty.
    const bool town = list.column(table.townColumn) >= 0;
    const bool street = list.column(table.streetColumn) >= 0;
    const bool email = checkEmail && list.column(table.emailColumn) >= 0;
    int faulty = 0;
    for (int r = 0; r < list.rows.size(); ++r) {
        const bool bad = (town && list.text(r, table.townColumn).trimmed().isEmpty())
            || (street && list.text(r, table.streetColumn).trimmed().isEmpty())
            || (email && list.text(r, table.emailColumn).trimmed().isEmpty());
        if (!bad)
            continue;
        ++faulty;
        // Count and mark change before goOn is asked: a stop at the third faulty row returns 3 and
        // leaves the later rows unchecked, with their marks.
        list.setMarked(r, false);
        if (!goOn(r))
            break;
    }
    return faulty;
}

namespace {

QStringList filesIn(const QString& dir, const QString& pattern)
{
    QStringList names = QDir(dir).entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    return names;
}

} // namespace

QStringList letterTexts(const QString& reportDir)
{
    return filesIn(reportDir, QStringLiteral("*.rtf"));
}

// The prefix is the one newFormFileName puts in front, so new forms appear here.
QStringList letterForms(const QString& reportDir)
{
    return filesIn(reportDir, QStringLiteral("SEBR*.rtm"));
}

// Drops any folder part and one ending: "x/Mai.RTM" becomes "SEBRMai.rtm". Empty text means no
// usable name.
QString newFormFileName(const QString& name)
{
    QString base = QFileInfo(name.trimmed()).fileName();
    if (base.endsWith(QLatin1String(".rtm"), Qt::CaseInsensitive))
        base.chop(4);
    if (base.isEmpty() || base == u"." || base == u"..")
        return {};
    return QStringLiteral("SEBR") + base + QStringLiteral(".rtm");
}

} // namespace kh::khsbrief
