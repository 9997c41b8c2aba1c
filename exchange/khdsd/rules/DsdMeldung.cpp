/*
 * Turns one set of criteria into the opened result query and into the value row of the list
 * header. Neither function calls the other, so a caller runs both with the same criteria for list
 * and header to agree. Only the query path reads the numbers; the value row takes the texts as
 * typed.
 */
#include "exchange/khdsd/rules/DsdMeldung.h"

#include "core/base/GlobalText.h"
#include "core/report/TDMGLOBAL.h"
#include "masterdata/TDMQUERY.h"

namespace kh::khdsd {

namespace {

QString datumText(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

} // namespace

std::pair<QDate, QDate> monatsgrenzen(const QDate& day)
{
    const QDate first(day.year(), day.month(), 1);
    // Stepping back from the first of the next month fits each month length: 10.02.2024 gives
    // 01.02. and 29.02.2024.
    return {first, first.addMonths(1).addDays(-1)};
}

void Aufbereiten(TDMQUERY& q, Modus modus, const DsdKriterien& k)
{
    kh::db::Query& qy = q.Qy_GruenerPunkt;
    qy.Close();
    // Every number first: a criterion that is none leaves the result closed.
    const int vonWgr = StrToInt(k.vonWgr), bisWgr = StrToInt(k.bisWgr);
    const int vonAgr = StrToInt(k.vonAdrGr), bisAgr = StrToInt(k.bisAdrGr);
    const int vonKd = StrToInt(k.vonKunde), bisKd = StrToInt(k.bisKunde);
    qy.setSQL(modus == Modus::SummeJeMaterialart ? q.SH_DSD3 : q.SH_DSD4);
    qy.setParam(QStringLiteral("VonDatum"), k.vonDatum);
    qy.setParam(QStringLiteral("BisDatum"), k.bisDatum);
    qy.setParam(QStringLiteral("VonWGR"), vonWgr);
    qy.setParam(QStringLiteral("BisWGR"), bisWgr);
    qy.setParam(QStringLiteral("VonAGr"), vonAgr);
    qy.setParam(QStringLiteral("BisAGr"), bisAgr);
    qy.setParam(QStringLiteral("VonKd"), vonKd);
    qy.setParam(QStringLiteral("BisKD"), bisKd);
    qy.Open();
}

void WerteBerechnen(TDMGLOBAL& g, const DsdKriterien& k)
{
    // Names and values are paired by position, so both lists must keep the same order and length.
    g.SetSQLWerte({QStringLiteral("VonDatum"), QStringLiteral("BisDatum"), QStringLiteral("VonWGR"),
                   QStringLiteral("BisWGR"), QStringLiteral("VonAdrGr"), QStringLiteral("BisAdGr"),
                   QStringLiteral("VonKunde"), QStringLiteral("BisKunde")},
                  {datumText(k.vonDatum), datumText(k.bisDatum), k.vonWgr, k.bisWgr, k.vonAdrGr, k.bisAdrGr,
                   k.vonKunde, k.bisKunde});
}

} // namespace kh::khdsd
