/*
 * Keeps folders and reports in RBFOLDER and RBITEM over one borrowed connection. A new name is
 * trimmed first and then checked for clashes inside the transaction that writes it. A report is
 * spread over two RBITEM rows tied only by folder, type and name, so renaming, deleting and saving
 * have to treat both rows together. Loading hands out a row whose modification time a later save
 * must find unchanged in the table. The data of a report is fetched apart from the tree, by a
 * function that turns a statement into rows for the report engine.
 */
#include "office/khexplorer/rules/ReportTree.h"

#include "core/app/StatementRunner.h"
#include "core/db/Connection.h"
#include "core/report/ReportError.h"
#include "core/report/ReportLayout.h"
#include "core/report/TemplateXml.h"

namespace kh::khexplorer {

namespace {

// The length is measured after trimming, so 60 characters with blanks around them pass and 61 are
// refused. Callers go on with the returned text, since the untrimmed name would slip past the
// comparison in checkName.
QString trimmedName(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        throw TreeError(QStringLiteral("Bitte einen Namen eingeben"));
    if (n.size() > 60)
        throw TreeError(QStringLiteral("Der Name ist länger als 60 Zeichen"));
    return n;
}

// Whole seconds: every engine stores and compares them alike.
QDateTime now()
{
    QDateTime t = QDateTime::currentDateTime();
    // The milliseconds left out of the constructor become 0: 09:26:53.750 is kept as 09:26:53. The
    // guard in save compares MODIFIED for equality and needs a value without fractions.
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

} // namespace

std::shared_ptr<kh::report::MemoryDataSource> reportData(kh::StatementRunner& runner, const QString& statement)
{
    auto source = std::make_shared<kh::report::MemoryDataSource>();
    // A blank statement gives a source without fields or rows instead of an error, because a new
    // report has no statement yet.
    if (statement.trimmed().isEmpty())
        return source;
    const kh::StatementResult result = runner.read(statement);
    if (result.writes)
        throw TreeError(QStringLiteral("Die Daten eines Berichts sind eine SELECT-Abfrage"));
    QStringList fields;
    // Upper case makes the field names independent of the engine: PostgreSQL reports an unquoted
    // KD_NAME1 as kd_name1, while templates ask for KD_NAME1.
    for (const auto& c : result.columns)
        fields << c.name.toUpper();
    QList<QVariantList> rows;
    for (const QVariantList& r : result.rows)
        rows << r;
    source->setData(fields, rows);
    return source;
}

QByteArray emptyReportTemplate(const QString& name)
{
    kh::report::ReportTemplate t;
    t.name = name;
    t.main.detail.height = 5;
    return kh::report::writeTemplate(t);
}

// Counts the other entries of the same parent or folder that carry the name in any case. The row
// numbered except is left out, so folder 7 may go from "Kunden" to "KUNDEN"; new entries pass -1.
// For reports only type 1 is counted, as the data item bears the same name by design. Callers run
// it inside their writing transaction and pass a trimmed name.
void ReportTree::checkName(qint64 parentOrFolder, const QString& name, bool folder, qint64 except)
{
    const QVariant clash = folder
        ? m_conn.selectValue(QStringLiteral("SELECT COUNT(*) FROM RBFOLDER WHERE PARENTID = ? AND UPPER(NAME) = UPPER(?) "
                                            "AND FOLDERID <> ?"),
                             {parentOrFolder, name, except})
        : m_conn.selectValue(QStringLiteral("SELECT COUNT(*) FROM RBITEM WHERE FOLDERID = ? AND ITEMTYPE = ? "
                                            "AND UPPER(NAME) = UPPER(?) AND ITEMID <> ?"),
                             {parentOrFolder, ReportItem, name, except});
    if (clash.toLongLong() > 0)
        throw TreeError(QStringLiteral("Der Name \"%1\" ist in diesem Ordner schon vergeben").arg(name));
}

// The list is flat and sorted by name, so a child can come before its parent; whoever builds a
// tree from it must not rely on the order.
QList<FolderRow> ReportTree::folders()
{
    QList<FolderRow> out;
    auto rows = m_conn.select(QStringLiteral("SELECT FOLDERID, NAME, PARENTID FROM RBFOLDER ORDER BY NAME, FOLDERID"));
    while (rows.next())
        out.append({rows.value(0).toLongLong(), rows.value(1).toString().trimmed(), rows.value(2).toLongLong()});
    return out;
}

qint64 ReportTree::addFolder(qint64 parent, const QString& name)
{
    const QString n = trimmedName(name);
    kh::db::Transaction tx(m_conn);
    checkName(parent, n, true, -1);
    const qint64 id = m_conn.selectValue(QStringLiteral("INSERT INTO RBFOLDER (NAME, PARENTID) VALUES (?, ?) RETURNING FOLDERID"),
                                         {n, parent})
                          .toLongLong();
    tx.commit();
    return id;
}

void ReportTree::renameFolder(qint64 id, const QString& name)
{
    const QString n = trimmedName(name);
    kh::db::Transaction tx(m_conn);
    const QVariant parent = m_conn.selectValue(QStringLiteral("SELECT PARENTID FROM RBFOLDER WHERE FOLDERID = ?"), {id});
    checkName(parent.toLongLong(), n, true, id);
    m_conn.exec(QStringLiteral("UPDATE RBFOLDER SET NAME = ? WHERE FOLDERID = ?"), {n, id});
    tx.commit();
}

void ReportTree::deleteFolder(qint64 id)
{
    kh::db::Transaction tx(m_conn);
    // Items of both types count: a folder with one saved report has 0 subfolders and 2 items and
    // is refused. Counting and deleting share one transaction.
    const qint64 children = m_conn.selectValue(QStringLiteral("SELECT COUNT(*) FROM RBFOLDER WHERE PARENTID = ?"), {id}).toLongLong();
    const qint64 items = m_conn.selectValue(QStringLiteral("SELECT COUNT(*) FROM RBITEM WHERE FOLDERID = ?"), {id}).toLongLong();
    if (children + items > 0)
        throw TreeError(QStringLiteral("Der Ordner ist nicht leer"));
    m_conn.exec(QStringLiteral("DELETE FROM RBFOLDER WHERE FOLDERID = ?"), {id});
    tx.commit();
}

// These rows are for display: templateXml and statement stay empty, and load must be used before
// editing or saving.
QList<ReportRow> ReportTree::reports(qint64 folder)
{
    QList<ReportRow> out;
    auto rows = m_conn.select(QStringLiteral("SELECT ITEMID, NAME, MODIFIED FROM RBITEM WHERE FOLDERID = ? AND ITEMTYPE = ? "
                                             "ORDER BY NAME"),
                              {folder, ReportItem});
    while (rows.next()) {
        ReportRow r;
        r.id = rows.value(0).toLongLong();
        r.folder = folder;
        r.name = rows.value(1).toString().trimmed();
        r.modified = rows.value(2).toDateTime();
        out << r;
    }
    return out;
}

std::optional<ReportRow> ReportTree::load(qint64 reportId)
{
    auto rows = m_conn.select(QStringLiteral("SELECT FOLDERID, NAME, TEMPLATE, MODIFIED FROM RBITEM WHERE ITEMID = ? AND ITEMTYPE = ?"),
                              {reportId, ReportItem});
    if (!rows.next())
        return std::nullopt;
    ReportRow r;
    r.id = reportId;
    r.folder = rows.value(0).toLongLong();
    r.name = rows.value(1).toString().trimmed();
    r.templateXml = rows.value(2).toByteArray();
    r.modified = rows.value(3).toDateTime();
    // The data item is looked up by folder and name because no number links it to the report.
    // Without such an item the value is null and the statement becomes empty.
    r.statement = QString::fromUtf8(
        m_conn.selectValue(QStringLiteral("SELECT TEMPLATE FROM RBITEM WHERE FOLDERID = ? AND ITEMTYPE = ? AND UPPER(NAME) = UPPER(?)"),
                           {r.folder, DataItem, r.name})
            .toByteArray());
    return r;
}

// Only the type 1 row is written. The data item is created by the first save, and until then load
// returns an empty statement.
qint64 ReportTree::addReport(qint64 folder, const QString& name)
{
    const QString n = trimmedName(name);
    kh::db::Transaction tx(m_conn);
    checkName(folder, n, false, -1);
    const QByteArray xml = emptyReportTemplate(n);
    const qint64 id = m_conn.selectValue(QStringLiteral("INSERT INTO RBITEM (FOLDERID, NAME, SIZE, ITEMTYPE, MODIFIED, TEMPLATE) "
                                                        "VALUES (?, ?, ?, ?, ?, ?) RETURNING ITEMID"),
                                         {folder, n, xml.size(), ReportItem, now(), xml})
                          .toLongLong();
    tx.commit();
    return id;
}

void ReportTree::renameReport(qint64 reportId, const QString& name)
{
    const QString n = trimmedName(name);
    kh::db::Transaction tx(m_conn);
    // The old name is needed to find the data item, so the row is loaded before either UPDATE. A
    // report without a data item simply changes no row in the first one.
    auto row = load(reportId);
    if (!row)
        throw TreeError(QStringLiteral("Bericht nicht gefunden"));
    checkName(row->folder, n, false, reportId);
    m_conn.exec(QStringLiteral("UPDATE RBITEM SET NAME = ? WHERE FOLDERID = ? AND ITEMTYPE = ? AND UPPER(NAME) = UPPER(?)"),
                {n, row->folder, DataItem, row->name});
    m_conn.exec(QStringLiteral("UPDATE RBITEM SET NAME = ? WHERE ITEMID = ?"), {n, reportId});
    tx.commit();
}

void ReportTree::deleteReport(qint64 reportId)
{
    kh::db::Transaction tx(m_conn);
    auto row = load(reportId);
    // A report that is already gone is no error; the transaction ends without having changed
    // anything.
    if (!row)
        return;
    m_conn.exec(QStringLiteral("DELETE FROM RBITEM WHERE FOLDERID = ? AND ITEMTYPE = ? AND UPPER(NAME) = UPPER(?)"),
                {row->folder, DataItem, row->name});
    m_conn.exec(QStringLiteral("DELETE FROM RBITEM WHERE ITEMID = ?"), {reportId});
    tx.commit();
}

void ReportTree::save(ReportRow& row, const QByteArray& templateXml, const QString& statement)
{
    // The template must read and lay out before anything is written.
    try {
        const kh::report::ReportTemplate t = kh::report::readTemplate(templateXml);
        kh::report::LayoutOptions options;
        // The trial layout runs with an empty pipeline set, so without tenant data, and is limited
        // to 5 pages to keep a save short.
        options.maxPages = 5;
        kh::report::generateReport(t, kh::report::PipelineSet(), options);
    } catch (const kh::report::ReportError& e) {
        throw TreeError(e.message());
    }
    QString select;
    if (!statement.trimmed().isEmpty()) {
        try {
            select = kh::singleStatement(statement);
        } catch (const std::exception& e) {
            throw TreeError(QString::fromUtf8(e.what()));
        }
        // WITH is accepted beside SELECT for queries that begin with a common table expression. A
        // blank statement skips the whole check and is stored as empty text.
        if (!select.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)
            && !select.trimmed().startsWith(QLatin1String("WITH"), Qt::CaseInsensitive))
            throw TreeError(QStringLiteral("Die Daten eines Berichts sind eine SELECT-Abfrage"));
    }
    // Always later than the time read at loading, so that the guard of
    // anyone who loaded before this save fails.
    const QDateTime stamp = now() > row.modified ? now() : row.modified.addSecs(1);
    kh::db::Transaction tx(m_conn);
    // The loaded time in the WHERE clause is the guard: if another save has moved MODIFIED from
    // 09:26:53 to 09:26:54, no row matches, changed is 0 and the exception leaves the transaction
    // uncommitted.
    const qint64 changed = m_conn.exec(QStringLiteral("UPDATE RBITEM SET TEMPLATE = ?, SIZE = ?, MODIFIED = ? "
                                                      "WHERE ITEMID = ? AND ITEMTYPE = ? AND MODIFIED = ?"),
                                       {templateXml, templateXml.size(), stamp, row.id, ReportItem, row.modified});
    if (changed != 1)
        throw TreeError(FremdGeaendertText);
    const QByteArray sql = select.toUtf8();
    const qint64 data = m_conn.exec(QStringLiteral("UPDATE RBITEM SET TEMPLATE = ?, SIZE = ?, MODIFIED = ? "
                                                   "WHERE FOLDERID = ? AND ITEMTYPE = ? AND UPPER(NAME) = UPPER(?)"),
                                    {sql, sql.size(), stamp, row.folder, DataItem, row.name});
    // No row was updated, so this is the first save of the report and its data item has to be
    // created.
    if (data == 0)
        m_conn.exec(QStringLiteral("INSERT INTO RBITEM (FOLDERID, NAME, SIZE, ITEMTYPE, MODIFIED, TEMPLATE) VALUES (?, ?, ?, ?, ?, ?)"),
                    {row.folder, row.name, sql.size(), DataItem, stamp, sql});
    // The time is read back as the database returns it, so that the next save of the same row
    // compares against exactly the stored value.
    row.modified = m_conn.selectValue(QStringLiteral("SELECT MODIFIED FROM RBITEM WHERE ITEMID = ?"), {row.id}).toDateTime();
    tx.commit();
    // The caller's row takes the new content only after the commit; a refused save leaves its
    // template and statement as they were.
    row.templateXml = templateXml;
    row.statement = select;
}

} // namespace kh::khexplorer
