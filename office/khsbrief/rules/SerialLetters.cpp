/*
 * Carries a serial letter from the chosen table to a report ready for layout. prepare turns the
 * choices into a statement and stores the fetched rows; loadLetter and bindPipelines then hand
 * those rows to a report through three pipelines that are members of this class. The order is
 * therefore choose the table, prepare, then load or bind, and the object has to outlive the
 * report's use of its pipelines.
 */
#include "office/khsbrief/rules/SerialLetters.h"

#include "core/db/Connection.h"
#include "core/report/Report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kh::khsbrief {

SerialLetters::SerialLetters(kh::db::Connection& conn, QString reportDir)
    : m_conn(conn), m_reportDir(std::move(reportDir)), m_table(&customerTable())
{
}

void SerialLetters::chooseSuppliers(bool suppliers)
{
    m_table = suppliers ? &supplierTable() : &customerTable();
}

QStringList SerialLetters::fieldList()
{
    QStringList names;
    // Upper case here fixes the spelling prepare works with: fieldsToFetch compares the checked
    // names with these exactly.
    for (const auto& c : m_conn.tableColumns(m_table->table))
        names << c.name.toUpper();
    return names;
}

QString SerialLetters::prepare(const QSet<QString>& checked, bool onlyWithEmail, const QList<SelectionRow>& selection,
                               const QList<SortRow>& sort)
{
    LetterChoices choices;
    choices.table = *m_table;
    choices.fields = fieldsToFetch(fieldList(), checked, *m_table);
    choices.onlyWithEmail = onlyWithEmail;
    choices.selection = selection;
    choices.sort = sort;
    if (choices.fields.isEmpty())
        return QStringLiteral("Es wurden keine Datensätze ausgewählt");
    LetterStatement st = buildLetterStatement(choices, m_conn.tableColumns(m_table->table));
    if (!st.error.isEmpty())
        return st.error;
    // The rows go into a local first, and the members are assigned only after the fetch has
    // returned, so an exception from it leaves the earlier statement and addresses in place.
    AddressList list = fetchAddresses(m_conn, st);
    m_statement = std::move(st);
    m_addresses = std::move(list);
    return {};
}

namespace {

// Copies the whole result into memory, so the report can walk the rows after the query object is
// gone. Column names are upper-cased on the way.
void fillFrom(kh::db::Connection& conn, const QString& sql, kh::report::MemoryDataSource& target)
{
    auto rows = conn.select(sql);
    QStringList fields;
    for (int c = 0; c < rows.columnCount(); ++c)
        fields << rows.columnName(c).toUpper();
    QList<QVariantList> data;
    while (rows.next()) {
        QVariantList row;
        for (int c = 0; c < fields.size(); ++c)
            row << rows.value(c);
        data << row;
    }
    target.setData(fields, data);
}

} // namespace

bool SerialLetters::loadLetter(kh::report::Report& report, const QString& formName, const QString& textName)
{
    // The form comes first, since the rich-text item filled at the end belongs to it. When the
    // text is missing, the report is already loaded and bound although false is returned.
    report.LoadFromFile(QDir(m_reportDir).filePath(formName));
    bindPipelines(report);

    QFile text(QDir(m_reportDir).filePath(textName));
    if (textName.isEmpty() || !QFileInfo(text.fileName()).isFile() || !text.open(QIODevice::ReadOnly))
        return false;
    return report.LoadRichText(RichTextItemName, text.readAll());
}

void SerialLetters::bindPipelines(kh::report::Report& report)
{
    // Beside the fetched columns each letter has its number (a form starts
    // every letter on a page of its own by grouping on it) and the address
    // under names without the table's prefix, so one form serves customers
    // and suppliers.
    QStringList columns = m_addresses.columns;
    columns << QStringLiteral("BRIEFNR");
    const QStringList neutral = {QStringLiteral("NAME1"), QStringLiteral("STRASSE"), QStringLiteral("PLZ"),
                                 QStringLiteral("ORT"), QStringLiteral("EMAIL")};
    const QString prefix = m_table->table == u"LIEFER" ? QStringLiteral("LI_") : QStringLiteral("KD_");
    for (const QString& n : neutral)
        columns << n;
    QList<QVariantList> rows;
    for (int r = 0; r < m_addresses.rows.size(); ++r) {
        // Values are appended in the order the columns were: fetched fields, number, neutral
        // names. With the five default fields that makes 6 + 1 + 5 = 12 per row.
        QVariantList row = m_addresses.rows[r];
        row << r + 1;
        for (const QString& n : neutral)
            row << m_addresses.text(r, prefix + n);
        rows << row;
    }
    m_daten.setData(columns, rows);
    m_firma.setData(m_addresses.columns, m_addresses.rows);
    fillFrom(m_conn, QStringLiteral("SELECT * FROM PARAMETER"), m_parameter);
    m_pipeDaten.setSource(&m_daten);
    m_pipeFirma.setSource(&m_firma);
    m_pipeParameter.setSource(&m_parameter);
    for (auto* p : {&m_pipeDaten, &m_pipeFirma, &m_pipeParameter}) {
        // Removing before adding keeps a pipeline from being listed twice when the same report is
        // bound again.
        report.Pipelines.remove(p);
        report.Pipelines.add(p);
    }
    report.MainPipeline = m_pipeDaten.userName();
}

} // namespace kh::khsbrief
