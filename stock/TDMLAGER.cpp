/*
 * Builds the article statement and the deposit account statement, and recounts a deposit account
 * when its row is posted. The article statement's SQL is rebuilt from Filter by BewegungenOeffnen,
 * while the deposit movement lists keep one SQL text whose filter values are bound at each open.
 * wireDeposits serves customers and suppliers alike, with "K" or "L" choosing the columns, the
 * booking side and the quantity field.
 */
#include "stock/TDMLAGER.h"

#include "stock/StockFigures.h"

#include "documents/StockRules.h"

#include "core/app/ErrorTags.h"
#include "core/db/DataSet.h"
#include "core/db/Field.h"

namespace kh {

TDMLAGER* DMLAGER = nullptr;

Statement movementStatement(const BewegungsFilter& f)
{
    Statement s;
    QStringList lines{QStringLiteral("SELECT * FROM KTAUSZUGART "), QStringLiteral("WHERE BP_HAUPTARTIKEL=:ARTIKEL"),
                      QStringLiteral(" AND BP_KENNZEICHEN >= :RVON AND BP_KENNZEICHEN <= :RBIS"),
                      QStringLiteral(" AND BP_BELEGART >= :TVON AND BP_BELEGART <= :TBIS")};
    // ABIS is used in both address branches below, AVON in only one, so AVON is added there.
    s.params = {{QStringLiteral("ARTIKEL"), f.artikel}, {QStringLiteral("RVON"), f.richtungVon},
                {QStringLiteral("RBIS"), f.richtungBis}, {QStringLiteral("TVON"), f.typVon},
                {QStringLiteral("TBIS"), f.typBis}, {QStringLiteral("ABIS"), f.adresseBis},
                {QStringLiteral("DVON"), f.von}, {QStringLiteral("DBIS"), f.bis}};
    if (f.adresseVon != 0) {
        lines << QStringLiteral(" AND BP_ADRESSNR BETWEEN :AVON AND :ABIS");
        s.params.insert(QStringLiteral("AVON"), f.adresseVon);
    } else {
        // Booked stock batches have no address: they belong to every statement.
        lines << QStringLiteral(" AND ((BP_ADRESSNR BETWEEN 0 AND :ABIS)") << QStringLiteral(" OR  (BP_ADRESSNR IS NULL))");
    }
    const QString column = f.datumsart == 1 ? QStringLiteral("BP_LIEFDAT") : QStringLiteral("BP_DATUM");
    // The column is one of two fixed names, so no input enters the text. Both end days count, and
    // a line without the chosen date drops out, since a comparison with NULL is not true.
    lines << QStringLiteral(" AND %1 >= :DVON AND %1 <= :DBIS ORDER BY %1").arg(column);
    s.sql = lines.join(QString());
    return s;
}

std::pair<QString, QString> belegartenRange(int index)
{
    // First and last letter of each range: index 0 gives A to Z, index 1 only E. An index outside
    // the table falls back to 0, the widest range.
    static const char* const r[] = {"AZ", "EE", "VV", "LL"};
    const char* p = r[index >= 0 && index < 4 ? index : 0];
    return {QString(QChar(p[0])), QString(QChar(p[1]))};
}

std::pair<QString, QString> belegtypenRange(int index)
{
    static const char* const r[] = {"AZ", "FF", "BB", "LL", "RR", "GG", "KK", "ZZ", "AA"};
    const char* p = r[index >= 0 && index < 9 ? index : 0];
    return {QString(QChar(p[0])), QString(QChar(p[1]))};
}

TDMLAGER::TDMLAGER(kh::db::Connection& conn)
    : DB(conn)
    , Qy_Hauptartikel(conn, QStringLiteral("SELECT * FROM HAUPTARTIKEL ORDER BY HA_ARTIKELNUMMER"))
    , Qy_Artikel(conn, QStringLiteral("SELECT * FROM ARTIKEL WHERE AR_ARTIKELNUMMER=:HA_ARTIKELNUMMER"))
    , Qy_Bewegungen(conn)
    , Qy_Kunden(conn, QStringLiteral("SELECT * FROM KUNDEN ORDER BY KD_NUMMER"))
    , Qy_Liefer(conn, QStringLiteral("SELECT * FROM LIEFER ORDER BY LI_NUMMER"))
    , Qy_PfandbewegungenKD(conn)
    , Qy_PfandbewegungenLI(conn)
    , Qy_AdrArtPfandKD(conn)
    , Qy_AdrArtPfandLI(conn)
{
    Qy_Artikel.setRequestLive(true);
    Qy_Artikel.setMasterSource(&Qy_Hauptartikel);
    wireDeposits(Qy_PfandbewegungenKD, Qy_AdrArtPfandKD, QStringLiteral("K"));
    wireDeposits(Qy_PfandbewegungenLI, Qy_AdrArtPfandLI, QStringLiteral("L"));
    Qy_PfandbewegungenKD.setMasterSource(&Qy_Kunden);
    Qy_AdrArtPfandKD.setMasterSource(&Qy_Kunden);
    Qy_PfandbewegungenLI.setMasterSource(&Qy_Liefer);
    Qy_AdrArtPfandLI.setMasterSource(&Qy_Liefer);
    // Both dates are valid, so the date filter is on from the start, and movements without a date
    // stay hidden until one of the two is made invalid.
    PfandVon = QDate(1900, 1, 1);
    PfandBis = QDate(2099, 1, 1);
    if (!DMLAGER)
        DMLAGER = this;
}

// Filter is read only here, so a change to it shows after the next call.
void TDMLAGER::BewegungenOeffnen()
{
    const Statement s = movementStatement(Filter);
    Qy_Bewegungen.Close();
    Qy_Bewegungen.setSQL(s.sql);
    for (auto it = s.params.begin(); it != s.params.end(); ++it)
        Qy_Bewegungen.setParam(it.key(), it.value());
    Qy_Bewegungen.Open();
}

TDMLAGER::~TDMLAGER()
{
    if (DMLAGER == this)
        DMLAGER = nullptr;
}

void TDMLAGER::wireDeposits(kh::db::Query& movements, kh::db::Query& accounts, const QString& typ)
{
    const QString nr = typ == u"K" ? QStringLiteral(":KD_NUMMER") : QStringLiteral(":LI_NUMMER");
    // The lines booked into the address's deposit accounts on its side,
    // filtered in the statement: date range over the chosen column, type.
    const QString side = typ == u"K" ? QStringLiteral("(BP_KENNZEICHEN = 'V' OR (BP_KENNZEICHEN = 'L' AND BP_POSNR = 0))")
                                     : QStringLiteral("((BP_KENNZEICHEN = 'E' AND BP_LAGER = TRUE) OR "
                                                      "(BP_KENNZEICHEN = 'L' AND BP_POSNR = 1))");
    // The filters are switches inside the SQL: DATUMAN 0 passes every date, an empty PFAND every
    // deposit type. A filter change therefore needs new parameters, not new text.
    movements.setSQL(QStringLiteral("SELECT * FROM BELEGPOS WHERE BP_ADRESSNR = %1 AND BP_POSART = 'P' "
                                    "AND BP_ADRART = TRUE AND BP_BELEGART NOT IN ('F', 'B', 'N') AND %2 "
                                    "AND (:DATUMAN = 0 OR (CASE WHEN :LIEF = 1 THEN BP_LIEFDAT ELSE BP_DATUM END) "
                                    "BETWEEN :VON AND :BIS) AND (:PFAND = '' OR BP_HAUPTARTIKEL = :PFAND) "
                                    "ORDER BY BP_ADRESSNR, BP_DATUM")
                         .arg(nr, side));
    movements.BeforeOpen = [this, &movements](kh::db::DataSet&) {
        const bool on = PfandVon.isValid() && PfandBis.isValid();
        movements.setParam(QStringLiteral("DATUMAN"), on ? 1 : 0);
        movements.setParam(QStringLiteral("LIEF"), PfandDatumsfeld == u"BP_LIEFDAT" ? 1 : 0);
        // The placeholders stay in the SQL when the filter is off and still get a value; DATUMAN 0
        // makes it irrelevant.
        movements.setParam(QStringLiteral("VON"), on ? PfandVon : QDate(1900, 1, 1));
        movements.setParam(QStringLiteral("BIS"), on ? PfandBis : QDate(1900, 1, 1));
        movements.setParam(QStringLiteral("PFAND"), PfandArt.trimmed());
    };
    accounts.setSQL(QStringLiteral("SELECT * FROM ADRARTIKEL WHERE AA_ADRNR = %1 AND AA_TYP = '%2' AND AA_ART = 'P' "
                                   "ORDER BY AA_HARTNR")
                        .arg(nr, typ));
    accounts.setRequestLive(true);
    // A new account gets the keys its query selects by; without them it would be absent from the
    // list at the next open. mid(1) strips the colon from nr to get the parameter's name.
    accounts.OnNewRecord = [typ, nr, &accounts](kh::db::DataSet& ds) {
        ds.FieldByName(QStringLiteral("AA_TYP")).setAsString(typ);
        ds.FieldByName(QStringLiteral("AA_ART")).setAsString(QStringLiteral("P"));
        ds.FieldByName(QStringLiteral("AA_ADRNR")).setValue(accounts.ParamByName(nr.mid(1)).value());
    };
    // A member for each side, as the handlers below outlive this call and a local variable would
    // be gone.
    QVariant& vjAlt = typ == u"K" ? m_vjAltKD : m_vjAltLI;
    accounts.BeforeEdit = [&vjAlt](kh::db::DataSet& ds) { vjAlt = ds.FieldByName(QStringLiteral("AA_VJDATUM")).value(); };
    accounts.BeforePost = [this, typ, &vjAlt](kh::db::DataSet& ds) {
        withTag(QStringLiteral("DLG-(8) "), [&] {
            // Movements since are not typed: a new carry-forward date
            // recounts them from the lines after it.
            kh::db::Field& vj = ds.FieldByName(QStringLiteral("AA_VJDATUM"));
            // Insert is tested separately because vjAlt may still hold the date of a row edited
            // earlier.
            if (ds.State() == kh::db::DataSetState::Insert || vj.asDate() != vjAlt.toDate()) {
                DepositSelection sel;
                sel.condition = QStringLiteral("AA.AA_NR = ?");
                sel.params = {ds.FieldByName(QStringLiteral("AA_NR")).value()};
                // The row is not posted yet, so the new date is passed in rather than read from
                // the stored account. Without a valid date all movements count.
                sel.fromDate = true;
                sel.ab = vj.asDate();
                const auto b = depositBalances(DB, sel);
                const double since = b.empty() ? 0.0 : b.begin()->second.bewegungen;
                ds.FieldByName(typ == u"K" ? QStringLiteral("AA_VKMENGE") : QStringLiteral("AA_EKMENGE")).setAsFloat(since);
            }
            // Runs after the recount, so it gets the row with the new quantity, and also on posts
            // that skipped the recount.
            GB_SETAABESTAND(ds);
        });
    };
}

} // namespace kh
