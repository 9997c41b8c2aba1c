#pragma once
// The standard pick lists: each opens its file of the tenant's SQL directory
// on the main connection and gives the key of the chosen row, null when
// nothing was chosen.

#include <QString>
#include <QVariant>

class TDM_DB;

namespace kh {

// File names of the standard pick lists (in the tenant's SQL directory).
namespace PickListFiles {
inline const QString Kunden = QStringLiteral("PGD_KUNDEN.SQL");
inline const QString Liefer = QStringLiteral("PGD_LIEFER.SQL");
inline const QString WGR = QStringLiteral("PGD_WGR.SQL");
inline const QString ADGR = QStringLiteral("PGD_ADGR.SQL");
inline const QString EGS = QStringLiteral("PGD_EGS.SQL");
inline const QString Artikel = QStringLiteral("PGD_Artikel.SQL");
inline const QString ZArt = QStringLiteral("PGD_ZART.SQL");
inline const QString MA = QStringLiteral("PGD_MA.SQL");
inline const QString Lagerartikel = QStringLiteral("PGD_LAART.SQL");
inline const QString Tour = QStringLiteral("PGD_TO.SQL");
inline const QString Pfand = QStringLiteral("PGD_PFAND.SQL");
} // namespace PickListFiles

// Opens the pick list file of the tenant on dm's connection; result is the key.
void PG_Suche(TDM_DB& dm, const QString& file, QVariant& result);

// On the program's central data module.
void PG_SucheKunden(QVariant& result);
void PG_SucheLiefer(QVariant& result);
void PG_SucheWGR(QVariant& result);
void PG_SucheADGR(QVariant& result);
void PG_SucheEGS(QVariant& result);
void PG_SucheArtikel(QVariant& result);
void PG_SucheZArt(QVariant& result);
void PG_SucheMA(QVariant& result);
void PG_SucheLagerartikel(QVariant& result);
void PG_SucheTOUR(QVariant& result);
void PG_SuchePfand(QVariant& result);

} // namespace kh
