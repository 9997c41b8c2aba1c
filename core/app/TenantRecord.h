#pragma once
// One entry of the tenant register MANDANTEN.DAT: a fixed record of 752 bytes.
//
//   offset size field      type
//        0    4 NR         string, at most 3 (decimal digits, no leading zeros)
//        4  101 NAME       string, at most 100
//      105  256 VERZ       string, at most 255 (root of the tenant's directory tree)
//      361  256 UNCPFAD    string, at most 255 (data directory; for a server
//                          tenant the connection string)
//      617    3            padding
//      620    4 SERVERTYP  int32 LE: 1 local, 2 remote, 3 Internet server
//      624   11 USER       string, at most 10
//      635   11 PASSWORT   string, at most 10
//      646  101 HOST       string, at most 100
//      747    1            padding
//      748    4 PORT       int32 LE
//
// A string is a length byte and a buffer of its maximum size in Windows-1252;
// bytes behind the stated length mean nothing. The file is shared with every
// program of the installation, so this layout must never change.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace kh {

inline constexpr int TenantRecordSize = 752;

enum ServerTyp : std::int32_t { ServerLocal = 1, ServerRemote = 2, ServerInternet = 3 };

struct TenantRecord
{
    QString nr;
    QString name;
    QString verz;
    QString uncPfad;
    std::int32_t serverTyp = ServerLocal;
    QString user;
    QString passwort;
    QString host;
    std::int32_t port = 0;

    // NR padded with "0" on the left to three characters: the sorting key.
    QString nrStr() const;

    bool operator==(const TenantRecord&) const = default;
};

// A new register entry: the given number, user "ADSSYS", local server.
TenantRecord newTenantRecord(int number);

QByteArray encodeTenantRecord(const TenantRecord& record);
// bytes must hold at least TenantRecordSize bytes; only those are read.
TenantRecord decodeTenantRecord(QByteArrayView bytes);

// What is wrong with a stored record, empty when it passes the basic checks:
// every length byte within its field, NR one to three decimal digits,
// SERVERTYP 1 to 3, PORT 0 to 65535. A record of zeros (a file grown by a
// crash) or of foreign bytes fails them.
QString tenantRecordFault(QByteArrayView bytes);

} // namespace kh
