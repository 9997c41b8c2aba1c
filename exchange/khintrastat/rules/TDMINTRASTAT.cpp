/*
 * Binds the month views and the two parameter rows to the connection and keeps the period they are
 * opened for. setPeriode stores month, year and first and last day; the BeforeOpen handlers
 * installed by the constructor copy these into a view's statement when it opens. The period
 * therefore has to be set before a view is opened, and an open view keeps its old rows until it is
 * reopened. zeilen turns an open view into plain rows, parameter reads the declaration row, and
 * setWerte fills the cover sheet's value row.
 */
#include "exchange/khintrastat/rules/TDMINTRASTAT.h"

#include "core/db/Field.h"

namespace kh::khintrastat {

namespace {
const char* const kMonate[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                               "Juli",   "August",  "September", "Oktober", "November", "Dezember"};

// A parameter row of the code list, appended when the query finds none.
void createOnDemand(kh::db::DataSet& ds)
{
    // Runs after opening, so that callers can read fields such as KH_A1 without first testing for
    // a row.
    if (ds.IsEmpty()) {
        ds.Append();
        ds.Post();
    }
}
} // namespace

QString monatsName(int monat)
{
    // The range check protects the array index: 0 or 13 gives a null string. The table is UTF-8
    // because of "März".
    return monat >= 1 && monat <= 12 ? QString::fromUtf8(kMonate[monat - 1]) : QString();
}

QDate ersterTag(int monat, int jahr) { return QDate(jahr, monat, 1); }
QDate letzterTag(int monat, int jahr)
{
    const QDate first(jahr, monat, 1);
    // February 2024 gives the 29th. An impossible month such as 13 gives a null date.
    return first.isValid() ? QDate(jahr, monat, first.daysInMonth()) : QDate();
}

bool zeileRot(const QString& land, const QString& uLand, const QString& uRegion, double gewicht, bool versendung)
{
    // Values are trimmed first, so a field holding nothing but blanks counts as missing.
    if (!versendung)
        return uLand.trimmed().isEmpty();
    return uLand.trimmed().isEmpty() || land.trimmed().isEmpty() || uRegion.trimmed().isEmpty() || gewicht == 0;
}

TDMINTRASTAT::TDMINTRASTAT(kh::db::Connection& conn)
    : QY_INTRASTAT_EK(conn), QY_INTRASTAT_VK(conn), QY_INTRASTAT_EKD(conn), QY_INTRASTAT_VKD(conn), Qy_ISParameter(conn),
      Qy_OLParameter(conn), Qy_Firma(conn), m_isSource(Qy_ISParameter), m_olSource(Qy_OLParameter), m_conn(conn)
{
    // The two sources are declared after the queries they wrap, so the queries are built before
    // them and destroyed after them. Keep that member order.
    BDEP_ISPARA.setSource(&m_isSource);
    BDEP_OSPARA.setSource(&m_olSource);
    BDEP_Werte.setSource(&Qy_Werte);
    m_sql.insert(QStringLiteral("EK"), QStringLiteral("SELECT * FROM INTRAEK WHERE JAHR = :Jahr AND MONAT = :Monat "
                                                      "ORDER BY WARENNUMMER"));
    m_sql.insert(QStringLiteral("VK"), QStringLiteral("SELECT * FROM INTRAVK WHERE JAHR = :Jahr AND MONAT = :Monat "
                                                      "ORDER BY WARENNUMMER"));
    // The line views select by date instead of month and year. BETWEEN includes both bounds, so
    // DatumVon and DatumBis are the first and last day themselves.
    m_sql.insert(QStringLiteral("EKD"), QStringLiteral("SELECT * FROM INTRAEKD WHERE DATUM BETWEEN :Param1 AND :Param2 "
                                                       "ORDER BY WARENNUMMER"));
    m_sql.insert(QStringLiteral("VKD"), QStringLiteral("SELECT * FROM INTRAVKD WHERE DATUM BETWEEN :Param1 AND :Param2 "
                                                       "ORDER BY WARENNUMMER"));
    auto monthly = [this](kh::db::Query& q, const char* name) {
        // The period is read when the query opens, not when the handler is installed. The captured
        // name is a bare pointer, which is fine for the string literals passed below.
        q.BeforeOpen = [this, &q, name](kh::db::DataSet&) {
            q.setSQL(m_sql.value(QLatin1String(name)));
            q.setParam(QStringLiteral("Jahr"), AbrJahr);
            q.setParam(QStringLiteral("Monat"), AbrMonat);
        };
    };
    auto lines = [this](kh::db::Query& q, const char* name) {
        q.BeforeOpen = [this, &q, name](kh::db::DataSet&) {
            q.setSQL(m_sql.value(QLatin1String(name)));
            q.setParam(QStringLiteral("Param1"), DatumVon);
            q.setParam(QStringLiteral("Param2"), DatumBis);
        };
    };
    monthly(QY_INTRASTAT_EK, "EK");
    monthly(QY_INTRASTAT_VK, "VK");
    lines(QY_INTRASTAT_EKD, "EKD");
    lines(QY_INTRASTAT_VKD, "VKD");

    Qy_ISParameter.setSQL(QStringLiteral("SELECT * FROM KHBASIS WHERE KH_ART = 'IST' AND KH_IND1 = '1'"));
    Qy_ISParameter.setRequestLive(true);
    // The new row must carry the same key values as the WHERE clause above, otherwise the next
    // open would not find it and would append another.
    Qy_ISParameter.OnNewRecord = [](kh::db::DataSet& ds) {
        ds.FieldByName(QStringLiteral("KH_ART")).setValue(QStringLiteral("IST"));
        ds.FieldByName(QStringLiteral("KH_IND1")).setValue(QStringLiteral("1"));
    };
    Qy_ISParameter.AfterOpen = createOnDemand;

    Qy_OLParameter.setSQL(QStringLiteral("SELECT * FROM KHBASIS WHERE KH_ART = 'IST' AND KH_IND1 = '2'"));
    Qy_OLParameter.setRequestLive(true);
    Qy_OLParameter.OnNewRecord = [](kh::db::DataSet& ds) {
        ds.FieldByName(QStringLiteral("KH_ART")).setValue(QStringLiteral("IST"));
        ds.FieldByName(QStringLiteral("KH_IND1")).setValue(QStringLiteral("2"));
        // These start values go into a newly created row; an existing row keeps its own.
        ds.FieldByName(QStringLiteral("KH_I1")).setValue(100000);
        ds.FieldByName(QStringLiteral("KH_I2")).setValue(200000);
        // The report receiver of the combo ("Statistische Bundesamt").
        ds.FieldByName(QStringLiteral("KH_A11")).setValue(QStringLiteral("00"));
        ds.FieldByName(QStringLiteral("KH_L1")).setValue(true);
    };
    Qy_OLParameter.AfterOpen = createOnDemand;

    Qy_Firma.setSQL(QStringLiteral("SELECT PA_Firmenname1, PA_FirmenStrasse, PA_FirmenOrt, PA_Telefon, PA_Fax, PA_EMail "
                                   "FROM PARAMETER"));
}

TDMINTRASTAT::~TDMINTRASTAT() = default;

void TDMINTRASTAT::setWerte(const QStringList& names, const QStringList& values)
{
    // Builds a single row. Names and values are matched by position, so both lists must run in the
    // same order.
    QVariantList row;
    for (const QString& v : values)
        row << v;
    Qy_Werte.setData(names, {row});
}

void TDMINTRASTAT::setPeriode(int monat, int jahr)
{
    AbrMonat = monat;
    AbrJahr = jahr;
    // Month 2 of 2024 gives 1 to 29 February 2024. The number pair and the date pair are set
    // together so that monthly and line views cover the same period.
    DatumVon = ersterTag(monat, jahr);
    DatumBis = letzterTag(monat, jahr);
}

QList<IntraZeile> TDMINTRASTAT::zeilen(kh::db::DataSet& view)
{
    QList<IntraZeile> out;
    if (!view.Active())
        return out;
    // A column the view lacks yields an empty text or an invalid variant instead of an error.
    auto text = [&view](const char* name) {
        kh::db::Field* f = view.FindField(QLatin1String(name));
        return f ? f->asString() : QString();
    };
    auto value = [&view](const char* name) {
        kh::db::Field* f = view.FindField(QLatin1String(name));
        return f ? f->value() : QVariant();
    };
    view.First();
    while (!view.Eof()) {
        IntraZeile z;
        // Taken by position: the first column of the view, whatever its name.
        z.kz = view.fieldCount() > 0 ? view.fields(0).asString() : QString();
        z.monat = value("MONAT");
        z.jahr = value("JAHR");
        z.land = text("LAND");
        z.uLand = text("ULAND");
        z.uRegion = text("UREGION");
        z.warenNummer = text("WARENNUMMER");
        z.bezeichnung = text("BEZEICHNUNG");
        z.gewicht = value("GEWICHT");
        z.gesamtbetrag = value("GESAMTBETRAG");
        out << z;
        view.Next();
    }
    return out;
}

IntraParameter TDMINTRASTAT::parameter()
{
    // A row that is already open is read as it stands, without a fresh query.
    if (!Qy_ISParameter.Active())
        Qy_ISParameter.Open();
    IntraParameter p;
    // The parameters count from 1: KH_A1 goes to A(1), KH_A11 to A(11).
    for (int i = 1; i <= 11; ++i)
        p.A(i) = Qy_ISParameter.FieldByName(QStringLiteral("KH_A%1").arg(i)).asString().trimmed();
    return p;
}

} // namespace kh::khintrastat
