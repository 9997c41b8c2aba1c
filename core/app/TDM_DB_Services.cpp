// TDM_DB: error handler, record counts, field lists, record copies, system report.
#include "core/app/TDM_DB.h"

#include "core/app/ErrorTags.h"
#include "core/app/SystemIdentity.h"
#include "core/app/SystemReport.h"
#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/DataSet.h"

#include <QSet>

void TDM_DB::SetErrorFile(QObject* sender, const std::exception& error)
{
    Q_UNUSED(sender);
    // The handler gets log directory and user name from the context source installed in
    // ConnectionCreate.
    m_errorHandler.handle(error);
}

int TDM_DB::Get_TableRecordcount(kh::db::DataSet& table)
{
    // A closed dataset counts as 0 and is not opened for the count.
    return table.Active() ? table.RecordCount() : 0;
}

int TDM_DB::Get_QueryRecordcount(kh::db::DataSet& query)
{
    return kh::withTag(QStringLiteral("DDB-(40)"), [&] { return query.Active() ? query.RecordCount() : 0; });
}

void TDM_DB::GetFelder(const QString& tableName)
{
    kh::withTag(QStringLiteral("DDB-(54) "), [&] {
        // Cleared first, so that a failing catalogue query does not leave the fields of the
        // previous table.
        SH_FELDER.clear();
        SH_FELDER = DB().catalogue().fieldNames(tableName);
    });
}

void TDM_DB::CopyDataset(kh::db::DataSet& source, kh::db::DataSet& destination)
{
    kh::withTag(QStringLiteral("DASR-(2) "), [&] {
        // Fields are matched by name, and those the destination lacks are skipped. Nothing here
        // starts or posts a record: the caller must have the destination ready for writing and
        // post it afterwards.
        for (int i = 0; i < source.fieldCount(); ++i) {
            kh::db::Field& from = source.fields(i);
            if (from.isCalculated() || from.isAutoIncrement())
                continue;
            if (kh::db::Field* to = destination.FindField(from.name()))
                to->setValue(from.value());
        }
    });
}

void TDM_DB::DBSystembericht()
{
    // The assignment replaces the previous report. The other blocks are added only once the user
    // list is complete.
    SH_SYSTEMBERICHT = kh::systemReportHeader(kh::domainName());
    try {
        const std::vector<kh::db::ConnectedUser> connected = DB().connectedUsers();
        QSet<QString> names;
        QList<kh::ConnectedUserLine> lines;
        for (const kh::db::ConnectedUser& u : connected) {
            // The set counts each name once: one user with three connections gives 1 user, 3
            // connections and three lines.
            names.insert(u.userName);
            lines.append({u.userName, u.address, u.osUserName, u.applicationId});
        }
        SH_SYSTEMBERICHT << kh::systemReportUsage({int(names.size()), int(connected.size())});
        SH_SYSTEMBERICHT << kh::systemReportUsers(lines);
    } catch (...) {
        // A server without usage information gives the report's header only.
    }
}
