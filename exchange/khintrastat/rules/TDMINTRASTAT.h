#pragma once
// The Intrastat program's data module: the four month views (arrivals and
// dispatches, the monthly lines and the document lines behind them), the
// period they are opened for, the two parameter rows of the code list
// ('IST' / '1' declaration, 'IST' / '2' online; each created when missing),
// the company data, the value row of the cover sheets and the run data the
// main window hands to the online declaration.

#include "exchange/khintrastat/rules/IntraDisk.h"

#include "core/db/Query.h"
#include "core/report/DataPipeline.h"
#include "core/report/DataSetSource.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <memory>

namespace kh::khintrastat {

// What the main window hands to the online declaration.
struct OnlineLauf
{
    bool MitEingang = false, MitVersendung = false;
    int AnzahlEingang = 0, AnzahlVersendung = 0;
    QString ErhebungsID = QStringLiteral("0035");
    QString JahrText, MonatText;
    std::array<QString, 12> Parameter; // Parameter[1] .. Parameter[11]
    QString Berichtseinheit;
    int ZaehlerEingang = 0, ZaehlerVersendung = 0;
};

// The month name of 1 .. 12 ("Januar" .. "Dezember").
QString monatsName(int monat);
// First and last day of a month.
QDate ersterTag(int monat, int jahr);
QDate letzterTag(int monat, int jahr);

// The rows a month grid draws in red: arrivals without a country of
// origin; dispatches unless country, origin and region are all given and the
// mass is not 0.
bool zeileRot(const QString& land, const QString& uLand, const QString& uRegion, double gewicht, bool versendung);

class TDMINTRASTAT
{
public:
    explicit TDMINTRASTAT(kh::db::Connection& conn);
    ~TDMINTRASTAT();

    // Period of the last preparation.
    int AbrMonat = 0, AbrJahr = 0;
    QDate DatumVon, DatumBis;
    void setPeriode(int monat, int jahr);

    // The statements by name ("EK", "VK", "EKD", "VKD").
    const QHash<QString, QString>& QY_SQL_Neu() const { return m_sql; }

    kh::db::Query QY_INTRASTAT_EK, QY_INTRASTAT_VK, QY_INTRASTAT_EKD, QY_INTRASTAT_VKD;
    kh::db::Query Qy_ISParameter, Qy_OLParameter, Qy_Firma;

    // The rows of an open monthly view from its first row (the cursor is
    // left after the last one); empty when the query is closed.
    static QList<IntraZeile> zeilen(kh::db::DataSet& view);
    // The declaration parameters (opens their row when closed).
    IntraParameter parameter();

    OnlineLauf onlineLauf;

    // The module's own value row (the cover sheet's figures) and the
    // pipelines report templates reach by name: "BDEP_Intrastat" (bound by
    // the cover sheet to the declaration parameters), "BDEP_ISPARA"
    // (declaration parameters), "BDEP_OSPARA" (online parameters),
    // "BDEP_Werte" (the value row).
    kh::report::MemoryDataSource Qy_Werte;
    kh::report::Pipeline BDEP_Intrastat{QStringLiteral("BDEP_Intrastat")};
    kh::report::Pipeline BDEP_ISPARA{QStringLiteral("BDEP_ISPARA")};
    kh::report::Pipeline BDEP_OSPARA{QStringLiteral("BDEP_OSPARA")};
    kh::report::Pipeline BDEP_Werte{QStringLiteral("BDEP_Werte")};
    QList<kh::report::Pipeline*> pipelines() { return {&BDEP_Intrastat, &BDEP_ISPARA, &BDEP_OSPARA, &BDEP_Werte}; }
    // Fills the value row with the cover sheet's texts, by column name.
    void setWerte(const QStringList& names, const QStringList& values);

private:
    kh::report::DataSetSource m_isSource, m_olSource;
    kh::db::Connection& m_conn;
    QHash<QString, QString> m_sql;
};

} // namespace kh::khintrastat
