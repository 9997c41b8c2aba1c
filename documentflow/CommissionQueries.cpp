#include "documentflow/CommissionQueries.h"

#include "core/db/Connection.h"

namespace kh {

CommissionSelection commissionPresets(kh::db::Connection& conn, const QDate& today)
{
    CommissionSelection s;
    s.von = QDate(today.year(), today.month(), 1);
    s.bis = today;
    auto range = [&](const char* typ, CommissionRange& r) {
        kh::db::Rows rows = conn.select(QStringLiteral("SELECT VON, BIS FROM NUMMERNNEU WHERE TYP = ?"),
                                        {QString::fromLatin1(typ)});
        if (rows.next() && rows.value(1).toLongLong() > 0) {
            r.von = rows.value(0).toLongLong();
            r.bis = rows.value(1).toLongLong();
        }
    };
    range("K", s.kunden);
    range("L", s.lieferanten);
    return s;
}

CommissionQueries::CommissionQueries(kh::db::Connection& conn)
    : Qy_Provision_MA(conn)
    , QY_Provision_KD(conn)
    , QY_Provision_LF(conn)
{
    Qy_Provision_MA.setSQL(QStringList{QStringLiteral("SELECT * from PROVMA"), QStringLiteral("WHERE"),
                                       QStringLiteral("(BP_DATUM BETWEEN :VonDatum AND :BisDatum)"), QStringLiteral("AND"),
                                       QStringLiteral("(BE_MITARBEITER BETWEEN :VonMA AND :BisMA)"),
                                       QStringLiteral("ORDER BY KH_A1, BP_DATUM")});
    QY_Provision_KD.setSQL(QStringList{QStringLiteral("SELECT * from PROVKD"), QStringLiteral("WHERE"),
                                       QStringLiteral("(BP_DATUM BETWEEN :VonDatum AND :BisDatum)"), QStringLiteral("AND"),
                                       QStringLiteral("(BP_ADRESSNR BETWEEN :VonLief AND :BisLief)"),
                                       QStringLiteral("ORDER BY BP_DATUM,"), QStringLiteral("BP_ADRESSNR")});
    QY_Provision_LF.setSQL(QStringList{QStringLiteral("SELECT * from PROVLF"), QStringLiteral("WHERE"),
                                       QStringLiteral("(BP_DATUM BETWEEN :VonDatum AND :BisDatum)"), QStringLiteral("AND"),
                                       QStringLiteral("(BP_ADRESSNR BETWEEN :VonLief AND :BisLief)"),
                                       QStringLiteral("ORDER BY BP_DATUM,"), QStringLiteral("BP_ADRESSNR")});
}

void CommissionQueries::Starten(const CommissionSelection& s, const std::function<void(const QString&)>& step)
{
    auto open = [&](kh::db::Query& q, const char* von, const char* bis, const CommissionRange& r) {
        q.Close();
        q.setParam(QStringLiteral("VonDatum"), s.von);
        q.setParam(QStringLiteral("BisDatum"), s.bis);
        q.setParam(QString::fromLatin1(von), r.von);
        q.setParam(QString::fromLatin1(bis), r.bis);
        q.Open();
        for (int i = 0; i < q.fieldCount(); ++i) {
            kh::db::Field& fld = q.fields(i);
            if (fld.type() == kh::db::FieldType::Float || fld.type() == kh::db::FieldType::Currency)
                fld.setDisplayFormat(QStringLiteral("#,##0.00"));
        }
    };
    if (s.lieferanten.aufbereiten) {
        if (step)
            step(QStringLiteral("Aufbereitung Lieferantenprovisionen"));
        open(QY_Provision_LF, "VonLief", "BisLief", s.lieferanten);
    }
    if (s.kunden.aufbereiten) {
        if (step)
            step(QStringLiteral("Aufbereitung Kundenprovisionen"));
        open(QY_Provision_KD, "VonLief", "BisLief", s.kunden);
    }
    if (s.mitarbeiter.aufbereiten) {
        if (step)
            step(QStringLiteral("Aufbereitung Mitarbeiterprovisionen"));
        open(Qy_Provision_MA, "VonMA", "BisMA", s.mitarbeiter);
    }
}

void CommissionQueries::Schliessen()
{
    Qy_Provision_MA.Close();
    QY_Provision_KD.Close();
    QY_Provision_LF.Close();
}

} // namespace kh
