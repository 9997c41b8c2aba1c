/*
 * Gives the shared list and evaluation queries their names and statements in the constructor and
 * opens none of them; whoever uses a query sets its parameters and opens it. Two kinds of text are
 * assembled: the stock at a date is a template whose macro line is swapped for a filter clause,
 * and the packaging levy takes its money sum from the connection's dialect. For the document list,
 * each row's VAT is computed by a calculated-field handler. The first module created registers
 * itself as the global instance and withdraws when it is destroyed.
 */
#include "masterdata/TDMQUERY.h"

#include "core/base/Currency.h"
#include "core/base/GlobalRounding.h"
#include "core/base/Money.h"
#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/db/Field.h"


namespace kh {

TDMQUERY* DMQUERY = nullptr;

using kh::db::DataSet;

namespace {

// Stands on a line of its own in the stock template and is searched for again by
// setBestanddatumKlausel, so both uses must share this constant.
const QString kMacro = QStringLiteral("%MACHAV");

} // namespace

TDMQUERY::TDMQUERY(kh::db::Connection& conn)
    : Qy_Belegliste(conn), Qy_Bestandg(conn), QY_Provision_LF(conn), QY_Provision_KD(conn), Qy_Provision_MA(conn),
      QAusw(conn), Qy_Bestanddatum(conn), Qy_Preisliste(conn), Qy_OPListe(conn), Qy_Verfuegbar(conn),
      Qy_Bestellungen(conn), Qy_Hauptartikel(conn), Qy_GruenerPunkt(conn), SP_VERFUEGBAR(conn)
{
    // Only the first instance takes the global pointer. A second one works on its own but is not
    // promoted when the first is destroyed.
    if (!DMQUERY)
        DMQUERY = this;

    Qy_Belegliste.setName(QStringLiteral("Qy_Belegliste"));
    Qy_Belegliste.setSQL(QStringLiteral("Select * From Beleg"));
    // The calculated fields have to exist under exactly these names, because belegSteuernBerechnen
    // builds them from the band number 1 to 4 and writes to them for each row.
    for (const char* f : {"BE_STEUER1", "BE_STEUER2", "BE_STEUER3", "BE_STEUER4", "BE_STGESAMT"})
        Qy_Belegliste.addCalculatedField(QString::fromLatin1(f), kh::db::FieldType::Currency);
    Qy_Belegliste.OnCalcFields = [](DataSet& ds) { belegSteuernBerechnen(ds); };

    Qy_Bestandg.setName(QStringLiteral("Qy_Bestandg"));
    Qy_Bestandg.setSQL(QStringLiteral("SELECT *  FROM  ARTIKEL"));
    Qy_Bestandg.setRequestLive(true);

    // The view name is put into the text, so pass constants only. BETWEEN includes both limits,
    // and a limit left null matches no row, so all four parameters need values.
    const auto provision = [](kh::db::Query& q, const QString& name, const QString& view) {
        q.setName(name);
        q.setSQL(QStringList{QStringLiteral("SELECT * from %1").arg(view),
                             QStringLiteral("WHERE BP_DATUM BETWEEN :VonDatum AND :BisDatum"),
                             QStringLiteral("AND BP_ADRESSNR BETWEEN :VonLief AND :BisLief"),
                             QStringLiteral("ORDER BY BP_DATUM, BP_ADRESSNR")});
    };
    provision(QY_Provision_LF, QStringLiteral("QY_Provision_LF"), QStringLiteral("PROVLF"));
    provision(QY_Provision_KD, QStringLiteral("QY_Provision_KD"), QStringLiteral("PROVKD"));
    // Has its own text because it is limited by employee instead of address and sorted by KH_A1
    // first.
    Qy_Provision_MA.setName(QStringLiteral("Qy_Provision_MA"));
    Qy_Provision_MA.setSQL(QStringList{QStringLiteral("SELECT * from PROVMA"),
                                       QStringLiteral("WHERE BP_DATUM BETWEEN :VonDatum AND :BisDatum"),
                                       QStringLiteral("AND BE_MITARBEITER BETWEEN :VonMA AND :BisMA"),
                                       QStringLiteral("ORDER BY KH_A1, BP_DATUM")});

    QAusw.setName(QStringLiteral("QAusw"));
    // The hook is read at each opening, so it may be set or exchanged after construction. A
    // formatting failure is swallowed to keep the opened result usable.
    QAusw.AfterOpen = [this](DataSet& ds) {
        try {
            if (SetFieldFormat)
                SetFieldFormat(ds);
        } catch (...) {
        }
    };

    // The inner join gives an article a row only if at least one line passes the conditions. VonLG
    // true with BisLG false admits every line, while both true admits only lines whose flag is
    // true. The macro line must stay between GROUP BY and ORDER BY, the only place where a HAVING
    // clause is valid.
    SH_Bestanddatum = QStringList{
        QStringLiteral("SELECT BP_HAUPTARTIKEL AS Artikel, AR_BEZEICHNUNG AS Bezeichnung,"),
        QStringLiteral("AR_EKMENGE AS EKMenge, AR_EKWERT AS EKWert, AR_VKMENGE AS VKMenge, AR_VKWERT AS VKWert,"),
        QStringLiteral("AR_VORJAHR AS VORTRAG, AR_INVDIFF AS DIFF, AR_BESTAND AS SOLL,"),
        QStringLiteral("SUM(BP_KART_ANZAHL*BP_LAGFAKT) AS KolliIST, SUM(BP_MENGE*BP_LAGFAKT) AS MengeIST,"),
        QStringLiteral("AR_BESTAND - SUM(BP_KART_ANZAHL*BP_LAGFAKT) AS Kollidifferenz,"),
        QStringLiteral("AR_BESTAND - SUM(BP_MENGE*BP_LAGFAKT) AS Mengendifferenz"),
        QStringLiteral("FROM BELEGPOS, ARTIKEL"),
        QStringLiteral("WHERE BP_HAUPTARTIKEL=AR_ARTIKELNUMMER"),
        QStringLiteral("AND BP_POSART = 'A'"),
        QStringLiteral("AND BP_BELEGART NOT IN ('F', 'N', 'B')"),
        // article numbers compare byte-wise on both engines ("10000" lies before "9999")
        QStringLiteral("AND BP_HAUPTARTIKEL COLLATE \"binary\" BETWEEN :VonArt AND :BisArt"),
        QStringLiteral("AND BP_LIEFDAT BETWEEN :VonLDatum AND :BisLDatum"),
        QStringLiteral("AND BP_DATUM BETWEEN :VonBDatum AND :BisBDatum"),
        // a line whose stock flag was never set counts as one without stock effect
        QStringLiteral("AND (BP_LAGER = :VonLG OR COALESCE(BP_LAGER, FALSE) = :BisLG)"),
        QStringLiteral("GROUP BY BP_HAUPTARTIKEL, AR_BEZEICHNUNG, AR_EKMENGE, AR_EKWERT, AR_VKMENGE, AR_VKWERT,"),
        QStringLiteral("AR_VORJAHR, AR_INVDIFF, AR_BESTAND"),
        kMacro,
        QStringLiteral("ORDER BY BP_HAUPTARTIKEL COLLATE \"binary\"")}
                          .join(QLatin1Char('\n'));
    Qy_Bestanddatum.setName(QStringLiteral("Qy_Bestanddatum"));
    // Needs the template filled above, and makes sure the query never holds the raw macro, even if
    // nobody chooses a filter.
    setBestanddatumKlausel(Bestandfilter::Alle);

    Qy_Preisliste.setName(QStringLiteral("Qy_Preisliste"));
    Qy_OPListe.setName(QStringLiteral("Qy_OPListe"));

    SP_VERFUEGBAR.setName(QStringLiteral("SP_VERFUEGBAR"));
    SP_VERFUEGBAR.setStoredProcName(QStringLiteral("SET_VERFUEGBAR"));
    SP_VERFUEGBAR.ParamByName(QStringLiteral("VDATUM"));
    SP_VERFUEGBAR.ParamByName(QStringLiteral("BDATUM"));

    Qy_Verfuegbar.setName(QStringLiteral("Qy_Verfuegbar"));
    Qy_Verfuegbar.setSQL(QStringList{QStringLiteral("SELECT * FROM VERFUEGBAR"),
                                     QStringLiteral("ORDER BY VB_ARTIKEL, VB_DATUM")});
    Qy_Bestellungen.setName(QStringLiteral("Qy_Bestellungen"));
    Qy_Bestellungen.setSQL(QStringList{QStringLiteral("SELECT * FROM BESTELLUNGEN"),
                                       QStringLiteral("WHERE BP_LIEFDAT<=:Lieferdatum"),
                                       QStringLiteral("ORDER BY BP_LIEFDAT, BP_HAUPTARTIKEL")});
    Qy_Hauptartikel.setName(QStringLiteral("Qy_Hauptartikel"));
    Qy_Hauptartikel.setSQL(QStringLiteral("SELECT * FROM HAUPTARTIKEL"));

    // Must run before the assignment below, which copies SH_DSD3 into the query.
    LoadSQLScripte();
    Qy_GruenerPunkt.setName(QStringLiteral("Qy_GruenerPunkt"));
    Qy_GruenerPunkt.setSQL(SH_DSD3);

}

// The total adds the band amounts as already rounded, so it matches the figures shown beside it.
// Two bands of 10.20 net at 7 percent give 0.71 each and 1.42 together, where rounding 1.428 once
// would give 1.43.
void belegSteuernBerechnen(DataSet& ds)
{
    Currency gesamt;
    for (int band = 1; band <= 4; ++band) {
        // The same VAT as the document header shows: 100.005 x 7 / 100 = 7.00035 -> 7.00.
        const Currency steuer = vatOf(ds.FieldByName(QStringLiteral("BE_NETTO%1").arg(band)).asCurrency(),
                                      ds.FieldByName(QStringLiteral("BE_STSATZ%1").arg(band)).asFloat());
        ds.FieldByName(QStringLiteral("BE_STEUER%1").arg(band)).setAsCurrency(steuer);
        gesamt = gesamt + steuer;
    }
    ds.FieldByName(QStringLiteral("BE_STGESAMT")).setAsCurrency(gesamt);
}

TDMQUERY::~TDMQUERY()
{
    if (DMQUERY == this)
        DMQUERY = nullptr;
}

void TDMQUERY::LoadSQLScripte()
{
    // The class keeps no connection of its own, so it is taken from one of the queries and used
    // without a null check.
    kh::db::Connection& conn = *Qy_GruenerPunkt.connection();
    // Shared by both statements, so the summed and the full list cover the same rows and take the
    // same eight parameters.
    const QStringList dsdBedingung{
        QStringLiteral("WHERE Datum BETWEEN :VonDatum AND :BisDatum"),
        QStringLiteral("AND WGR BETWEEN :VonWGR AND :BisWGR"),
        QStringLiteral("AND ADRESSE BETWEEN :VonKd AND :BisKD"),
        QStringLiteral("AND ADRGRp BETWEEN :VonAGr AND :BisAGr"),
    };
    // Grouping includes Entgelt and GewStck, so a material that occurs with two different rates
    // gives two rows instead of one mixed sum.
    SH_DSD3 = (QStringList{QStringLiteral("SELECT MatNr, Bezeichnung, Entgelt, GewStck, WGR,"),
                           QStringLiteral("SUM(Kolli) AS Kolli, SUM(Menge) AS Menge, SUM(Gesamtmenge) AS LMenge,"),
                           QStringLiteral("SUM(Gesamtgewicht) AS Gewicht, %1 AS Betrag")
                               .arg(conn.dialect().sumMoney(QStringLiteral("Gesamtbetrag"))),
                           QStringLiteral("FROM DSD000")}
               + dsdBedingung
               + QStringList{QStringLiteral("GROUP BY MatNr, Bezeichnung, Entgelt, GewStck, WGR"),
                             QStringLiteral("ORDER BY MatNr")})
                  .join(QLatin1Char('\n'));
    SH_DSD4 = (QStringList{QStringLiteral("SELECT * FROM DSD000")} + dsdBedingung
               + QStringList{QStringLiteral("ORDER BY MatNr")})
                  .join(QLatin1Char('\n'));
}

void TDMQUERY::setBestanddatumKlausel(Bestandfilter filter)
{
    // Works on a copy: the template keeps its macro and the filter can be switched any number of
    // times.
    QString sql = SH_Bestanddatum;
    // An article with packages of +5 and -5 sums to 0 and is dropped by the HAVING clause, even if
    // its quantity sum is not 0. Without a filter the macro leaves just an empty line.
    sql.replace(kMacro, filter == Bestandfilter::OhneNullBestaende
                            ? QStringLiteral("HAVING SUM(BP_KART_ANZAHL*BP_LAGFAKT) <> 0")
                            : QString());
    Qy_Bestanddatum.setSQL(sql);
}

} // namespace kh
