#pragma once
// The statements' data module: the article account statement (main
// articles, their stock articles, the movements of KTAUSZUGART) and the
// deposit account statement (customers and suppliers, their deposit
// movements and deposit accounts). Every statement is built with its values
// bound.

#include "core/db/Query.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

namespace kh {

// The article statement's filter.
struct BewegungsFilter
{
    QString artikel;
    QString richtungVon = QStringLiteral("A"), richtungBis = QStringLiteral("Z");
    QString typVon = QStringLiteral("A"), typBis = QStringLiteral("Z");
    qint64 adresseVon = 0, adresseBis = 999999;
    int datumsart = 0;   // 0 BP_DATUM, 1 BP_LIEFDAT
    QDate von = QDate::currentDate(), bis = QDate::currentDate();
};

struct Statement
{
    QString sql;
    QVariantMap params;
};

// The movements of one main article: address 0 as "from" also takes the
// movements without address (booked stock batches).
Statement movementStatement(const BewegungsFilter& filter);

// "Belegarten" and "Belegtypen" entries to their ranges.
std::pair<QString, QString> belegartenRange(int index);
std::pair<QString, QString> belegtypenRange(int index);

class TDMLAGER
{
public:
    explicit TDMLAGER(kh::db::Connection& conn);
    ~TDMLAGER();

    kh::db::Connection& DB;
    // Article statement.
    kh::db::Query Qy_Hauptartikel;
    kh::db::Query Qy_Artikel;       // stock articles of the current main article (editable)
    kh::db::Query Qy_Bewegungen;    // rebuilt from Filter before every open
    BewegungsFilter Filter;
    // Closes the movements and opens them on the statement of Filter.
    void BewegungenOeffnen();

    // Deposit statement.
    kh::db::Query Qy_Kunden;
    kh::db::Query Qy_Liefer;
    kh::db::Query Qy_PfandbewegungenKD;
    kh::db::Query Qy_PfandbewegungenLI;
    kh::db::Query Qy_AdrArtPfandKD;
    kh::db::Query Qy_AdrArtPfandLI;
    // The movement filter of both movement lists: the date range (both
    // valid: on) over the date column, and a deposit type (empty: all).
    QDate PfandVon, PfandBis;
    QString PfandDatumsfeld = QStringLiteral("BP_DATUM");
    QString PfandArt;
    bool PfandArtGesetzt() const { return !PfandArt.trimmed().isEmpty(); }

private:
    QVariant m_vjAltKD, m_vjAltLI;   // AA_VJDATUM as the account row was before its edit
    void wireDeposits(kh::db::Query& movements, kh::db::Query& accounts, const QString& typ);
};

// The instance of the program (null until created).
extern TDMLAGER* DMLAGER;

} // namespace kh
