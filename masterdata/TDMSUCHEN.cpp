/*
 * Holds the prepared search queries for master data, lots and documents, all on one connection.
 * The constructor gives each its SQL and name but opens none; a search sets the parameters and
 * then opens its query. The first instance makes itself reachable through a global pointer. The
 * document search has a life of its own: its SQL falls back to a base text at each closing, and
 * results without a sort clause are sorted after opening.
 */
#include "masterdata/TDMSUCHEN.h"

namespace kh {

// Null until an instance is constructed and again once that instance is destroyed, so users must
// expect null.
TDMSUCHEN* DMSUCHEN = nullptr;

namespace {

void query(kh::db::Query& q, const char* name, const QStringList& sql)
{
    q.setName(QString::fromLatin1(name));
    q.setSQL(sql);
}

} // namespace

TDMSUCHEN::TDMSUCHEN(kh::db::Connection& conn)
    : Qy_Pfandart(conn), QY_LFNummer(conn), Qy_LFName(conn), Qy_KdNummer(conn), Qy_KdName(conn), Qy_HANummer(conn),
      Qy_EG(conn), Qy_Tour(conn), Qy_HBank(conn), Qy_MA(conn), Qy_WGR(conn), Qy_AGR(conn), Qy_AdrArtikel(conn),
      Qy_LFPartie(conn), Qy_Beleg(conn), Tb_AdrArt(conn, QStringLiteral("ADRARTIKEL")),
      Tb_Beleg(conn, QStringLiteral("BELEG"))
{
    // The first instance stays registered; a further one does not replace it.
    if (!DMSUCHEN)
        DMSUCHEN = this;

    // The aliases become the field names of the result, so it has to be read through Nummer and
    // Pfandart.
    query(Qy_Pfandart, "Qy_Pfandart",
          {QStringLiteral("SELECT "), QStringLiteral("PF_NUMMER as Nummer,"), QStringLiteral("PF_BEZEICHNUNG as Pfandart"),
           QStringLiteral(" FROM PFANDART")});
    // Suppliers and customers each have two queries with the same rows, one sorted by number and
    // one by name. For customers the name order goes by KD_SUCHNAME.
    query(QY_LFNummer, "QY_LFNummer", {QStringLiteral("SELECT * FROM LIEFER ORDER BY LI_NUMMER")});
    query(Qy_LFName, "Qy_LFName", {QStringLiteral("SELECT * FROM LIEFER ORDER BY LI_NAME1")});
    query(Qy_KdNummer, "Qy_KdNummer", {QStringLiteral("SELECT * FROM KUNDEN ORDER BY KD_NUMMER")});
    query(Qy_KdName, "Qy_KdName", {QStringLiteral("SELECT * FROM KUNDEN ORDER BY KD_SUCHNAME")});
    query(Qy_HANummer, "Qy_HANummer", {QStringLiteral("SELECT * FROM HAUPTARTIKEL ORDER BY HA_ARTIKELNUMMER")});
    // KHBASIS holds several kinds of entries, told apart by KH_ART. This list is sorted by
    // KH_IND2, the three after it by KH_IND1.
    query(Qy_EG, "Qy_EG",
          {QStringLiteral("SELECT KH_IND1, KH_IND2, KH_A1 FROM KHBASIS"), QStringLiteral("WHERE KH_ART = 'EG'"),
           QStringLiteral("ORDER BY KH_IND2")});
    query(Qy_Tour, "Qy_Tour",
          {QStringLiteral("SELECT KH_IND1, KH_A1 FROM KHBASIS"), QStringLiteral("WHERE KH_ART = 'TO'"),
           QStringLiteral("ORDER BY KH_IND1")});
    query(Qy_HBank, "Qy_HBank",
          {QStringLiteral("SELECT KH_IND1, KH_A1, KH_A2, KH_A3 FROM KHBASIS"), QStringLiteral("WHERE KH_ART = 'HB'"),
           QStringLiteral("ORDER BY KH_IND1")});
    query(Qy_MA, "Qy_MA",
          {QStringLiteral("SELECT * FROM KHBASIS"), QStringLiteral("WHERE KH_ART = 'MA'"),
           QStringLiteral("ORDER BY KH_IND1")});
    query(Qy_WGR, "Qy_WGR", {QStringLiteral("SELECT WG_NR, WG_BEZ FROM WARENGRUPPEN")});
    query(Qy_AGR, "Qy_AGR", {QStringLiteral("SELECT AG_NR, AG_BEZ FROM ADRESSGRUPPEN")});

    Tb_AdrArt.setName(QStringLiteral("Tb_AdrArt"));
    Tb_Beleg.setName(QStringLiteral("Tb_Beleg"));
    Tb_Beleg.setIndexFieldNames(QStringLiteral("BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER"));

    // Typ, Art and Nummer get no defaults here and must be set before opening. Rows without a
    // matching main article drop out through the join condition.
    query(Qy_AdrArtikel, "Qy_AdrArtikel",
          {QStringLiteral("SELECT ADRARTIKEL.*, HA_BEZEICHNUNG, HA_SUCHNAME"),
           QStringLiteral("FROM ADRARTIKEL, HAUPTARTIKEL"), QStringLiteral("WHERE AA_HARTNR=HA_ARTIKELNUMMER"),
           QStringLiteral("AND AA_TYP=:Typ"), QStringLiteral("AND AA_ART=:Art"), QStringLiteral("AND AA_ADRNR =:Nummer"),
           QStringLiteral("ORDER BY AA_HARTNR")});

    // Supplier 0 stands for every supplier (the lot search of an article
    // without a supplier): without it the search would find nothing.
    query(Qy_LFPartie, "Qy_LFPartie",
          {QStringLiteral("SELECT PARTIE.*, HA_BEZEICHNUNG"), QStringLiteral("FROM PARTIE, HAUPTARTIKEL"),
           QStringLiteral("WHERE PA_ARTIKEL=HA_ARTIKELNUMMER"),
           QStringLiteral("AND (:Nummer = 0 OR PA_LIEFER =:Nummer)"), QStringLiteral("AND PA_ARTIKEL =:Artikel"),
           QStringLiteral("AND PA_BESTAND BETWEEN :VBESTAND AND :BBESTAND"),
           QStringLiteral("AND (PA_ERLEDIGT = :VERLEDIGT OR PA_ERLEDIGT = :BERLEDIGT)"),
           QStringLiteral("ORDER BY PA_ARTIKEL")});
    // The defaults leave supplier, stock and completion open, so a search has to set just Artikel
    // and whatever it wants to narrow.
    Qy_LFPartie.ParamByName(QStringLiteral("Nummer")).setAsInteger(0);
    // Both limits belong to the range: a stock of 999999 is found, one of 1000000 is not.
    Qy_LFPartie.ParamByName(QStringLiteral("VBESTAND")).setAsFloat(-999999);
    Qy_LFPartie.ParamByName(QStringLiteral("BBESTAND")).setAsFloat(999999);
    // One parameter is true and the other false, so both states match. Setting both to false
    // limits the search to lots not completed.
    Qy_LFPartie.ParamByName(QStringLiteral("VERLEDIGT")).setAsBoolean(true);
    Qy_LFPartie.ParamByName(QStringLiteral("BERLEDIGT")).setAsBoolean(false);

    // The base text ends within the WHERE clause and has no ORDER BY, so further conditions can be
    // appended to it.
    SH_BELEG = QStringList{QStringLiteral("SELECT BE_NUMMER, BE_NUMMER_LIEFERANT, BE_ADRESSNR, BE_URBELEG, BE_DATUM,"),
                           QStringLiteral("BE_NAME1, BE_NETTO, BE_BRUTTO"), QStringLiteral("FROM BELEG"),
                           QStringLiteral("WHERE BE_KENNZEICHEN=:Typ"), QStringLiteral("AND BE_BELEGART=:Art")}
                   .join(QLatin1Char('\n'));
    Qy_Beleg.setName(QStringLiteral("Qy_Beleg"));
    Qy_Beleg.setSQL(SH_BELEG + QStringLiteral("\nORDER BY BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER"));
    // Closing discards added conditions and the sort clause set above. A later opening with the
    // bare text therefore relies on the sorting in AfterOpen.
    Qy_Beleg.AfterClose = [this](kh::db::DataSet&) { Qy_Beleg.setSQL(SH_BELEG); };
    // Without an ORDER BY of its own the result keeps the order of the
    // search's index fields (stable sorts, last key first).
    Qy_Beleg.AfterOpen = [this](kh::db::DataSet& ds) {
        if (Qy_Beleg.SQL().contains(QStringLiteral("ORDER BY"), Qt::CaseInsensitive))
            return;
        // Sorting by number first and by BE_KENNZEICHEN last leaves the numbers in order within
        // equal keys. Columns absent from the result are skipped: the base text selects neither
        // BE_BELEGART nor BE_KENNZEICHEN, but its conditions fix both to one value, so the number
        // is enough.
        for (const char* f : {"BE_NUMMER", "BE_BELEGART", "BE_KENNZEICHEN"})
            if (ds.FindField(QString::fromLatin1(f)))
                ds.sortBy(QString::fromLatin1(f));
        ds.First();
    };
}

TDMSUCHEN::~TDMSUCHEN()
{
    // Just the registered instance clears the pointer, so destroying another one leaves it intact.
    if (DMSUCHEN == this)
        DMSUCHEN = nullptr;
}

} // namespace kh
