#pragma once
// The report tree of the tenant: folders (RBFOLDER) and their items
// (RBITEM). A report is an item of type 1 holding its template (the report
// engine's XML); its data is the item of type 2 of the same folder and name,
// holding one SELECT. Names are unique within a folder without regard to
// case; a folder is deleted only when it is empty. A template is stored only
// when it reads and lays out, in one update guarded by the modification time
// read when it was loaded, so that no one overwrites another user's save.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

#include "core/report/DataPipeline.h"

namespace kh::db { class Connection; }
namespace kh { class StatementRunner; }

namespace kh::khexplorer {

inline constexpr int ReportItem = 1;
inline constexpr int DataItem = 2;

inline const QString FremdGeaendertText = QStringLiteral("Bericht wurde inzwischen von einem anderen Benutzer geändert !");

// A refused change; the message is for the user.
class TreeError : public std::runtime_error
{
public:
    explicit TreeError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

struct FolderRow
{
    qint64 id = 0;
    QString name;
    qint64 parent = 0;
};

struct ReportRow
{
    qint64 id = 0;
    qint64 folder = 0;
    QString name;
    QByteArray templateXml;
    QString statement;     // of the data item
    QDateTime modified;    // as read: the guard of the next save
};

class ReportTree
{
public:
    explicit ReportTree(kh::db::Connection& conn) : m_conn(conn) {}

    QList<FolderRow> folders();
    qint64 addFolder(qint64 parent, const QString& name);
    void renameFolder(qint64 id, const QString& name);
    void deleteFolder(qint64 id);

    // The reports (type 1) of a folder, by name.
    QList<ReportRow> reports(qint64 folder);
    std::optional<ReportRow> load(qint64 reportId);
    // A new report with an empty template and no statement.
    qint64 addReport(qint64 folder, const QString& name);
    void renameReport(qint64 reportId, const QString& name);
    void deleteReport(qint64 reportId);

    // Stores template and statement of a loaded report; the row's modified
    // time is updated to the one stored. Throws TreeError: the template does
    // not read or lay out (with its line), the statement is not one SELECT,
    // or another user saved since loading.
    void save(ReportRow& row, const QByteArray& templateXml, const QString& statement);

private:
    void checkName(qint64 parentOrFolder, const QString& name, bool folder, qint64 except);
    kh::db::Connection& m_conn;
};

// The rows of a report's statement, run by the read-only statement runner,
// for its pipeline "BDEPDaten". Throws TreeError for a statement that writes.
std::shared_ptr<kh::report::MemoryDataSource> reportData(kh::StatementRunner& runner, const QString& statement);

// The empty template of a new report.
QByteArray emptyReportTemplate(const QString& name);

} // namespace kh::khexplorer
