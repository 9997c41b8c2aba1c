#pragma once
// The system report: who is connected to the database server, shown before a
// run that needs the database to itself.

#include <QList>
#include <QString>
#include <QStringList>

namespace kh {

struct ServerUsage
{
    int users = 0;
    int connections = 0;
};

struct ConnectedUserLine
{
    QString userName;
    QString address;
    QString osUserName;
    QString applicationId;
};

QStringList systemReportHeader(const QString& domain);
QStringList systemReportUsage(const ServerUsage& usage);
QStringList systemReportUsers(const QList<ConnectedUserLine>& users);

} // namespace kh
