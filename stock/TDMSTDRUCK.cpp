/*
 * Prepares the queries behind the master data and route lists. Selection and sort rows are edited
 * in two memory tables, kept as text in a KHBASIS row by GetSelektion and rebuilt from it by
 * SetSelektion. StatementBauen turns them into a statement for Qy_Daten and leaves it closed,
 * while StammdatenOeffnen fills the same query from other criteria and opens it, so the later call
 * decides what it holds. The route functions stand outside the class and set up two further
 * queries of the module passed to them, one for the list and one for its documents.
 */
#include "stock/TDMSTDRUCK.h"

#include "core/app/ErrorTags.h"
#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/Field.h"

namespace kh {

TDMSTDRUCK* DMSTDRUCK = nullptr;

namespace {

// The documents of the route lists, as the view TOBELEGE holds them.
const QString belegeBedingung = QStringLiteral(
    "BE_KENNZEICHEN = 'V' AND BE_BELEGART IN ('L', 'R') AND (BE_STORNO IS NULL OR BE_STORNO = FALSE)");

// The document fields that stay writable in the route lists; the AfterOpen handler of Qy_TBelege
// locks the others.
const QStringList tourBelegFelder{QStringLiteral("BE_TOUR"), QStringLiteral("BE_KZ1"), QStringLiteral("BE_BEM1"),
                                  QStringLiteral("BE_BEM2"), QStringLiteral("BE_BEM3")};

} // namespace

TDMSTDRUCK::TDMSTDRUCK(db::Connection& conn)
    : DB(conn)
    , Qy_Daten(conn)
    , TB_BASIS(conn, QStringLiteral("KHBASIS"))
    , Qy_Basistour(conn, QStringLiteral("SELECT  KH_IND1, KH_A1, KH_A2, KH_A3, KH_A4, KH_M1, KH_M2 FROM  KHBASIS "
                                        "WHERE KH_ART='TO' ORDER BY KH_IND1"))
    , Qy_Tourkunden(conn, QStringLiteral("SELECT * FROM KUNDEN WHERE KD_TOUR IS NOT NULL ORDER BY KD_TOUR,KD_KZ1"))
    , Qy_TBelege(conn)
    , Qy_Tour(conn)
{
    Qy_Daten.setName(QStringLiteral("Qy_Daten"));
    TB_BASIS.setName(QStringLiteral("TB_BASIS"));
    // The values fill the question marks in order. setFilterKey repeats this condition with a new
    // key, so the two must keep the same form.
    TB_BASIS.setFilterCondition(QStringLiteral("KH_ART = ? AND KH_IND1 = ?"), {QStringLiteral("SDS"), m_filterKey});
    // A new row gets the fixed half of the filter, KH_ART; KH_IND1 is left to whoever adds the
    // row.
    TB_BASIS.OnNewRecord = [](db::DataSet& ds) { ds.FieldByName(QStringLiteral("KH_ART")).setAsString(QStringLiteral("SDS")); };

    MD_SELEKT.setName(QStringLiteral("MD_SELEKT"));
    MD_SELEKT.addField(QStringLiteral("LOGIK"), db::FieldType::String, 20);
    MD_SELEKT.addField(QStringLiteral("FELD"), db::FieldType::String, 20);
    MD_SELEKT.addField(QStringLiteral("OP"), db::FieldType::String, 20);
    MD_SELEKT.addField(QStringLiteral("G"), db::FieldType::Boolean);
    MD_SELEKT.addField(QStringLiteral("VonWert"), db::FieldType::String, 20);
    MD_SELEKT.addField(QStringLiteral("BisWert"), db::FieldType::String, 20);
    // Start values for a row added by hand. SetSelektion also passes through here on Append, but
    // then overwrites each of them with the stored value.
    MD_SELEKT.OnNewRecord = [](db::DataSet& ds) {
        ds.FieldByName(QStringLiteral("LOGIK")).setAsString(QStringLiteral("und"));
        ds.FieldByName(QStringLiteral("OP")).setAsString(QStringLiteral("= gleich"));
        ds.FieldByName(QStringLiteral("G")).setAsBoolean(true);
    };
    MD_SORT.setName(QStringLiteral("MD_SORT"));
    MD_SORT.addField(QStringLiteral("Sortierung"), db::FieldType::String, 20);
    MD_SORT.addField(QStringLiteral("Art"), db::FieldType::String, 20);
    MD_SORT.OnNewRecord = [](db::DataSet& ds) { ds.FieldByName(QStringLiteral("Art")).setAsString(QStringLiteral("absteigend")); };

    Qy_Basistour.setRequestLive(true);
    Qy_Tourkunden.setRequestLive(true);
    Qy_TBelege.setRequestLive(true);
    Qy_TBelege.setName(QStringLiteral("Qy_TBelege"));
    // Only the route fields of a document are edited from the lists.
    Qy_TBelege.AfterOpen = [](db::DataSet& ds) {
        // Done at each opening, because the fields are known once the statement has run. Names are
        // compared without regard to case, as databases differ in how they report them.
        for (int i = 0; i < ds.fieldCount(); ++i)
            ds.fields(i).setReadOnly(!tourBelegFelder.contains(ds.fields(i).name(), Qt::CaseInsensitive));
    };
    Qy_Tour.setName(QStringLiteral("Qy_Tour"));
}

TDMSTDRUCK::~TDMSTDRUCK()
{
    // The constructor leaves this pointer untouched; it is cleared here if it names the instance
    // being destroyed.
    if (DMSTDRUCK == this)
        DMSTDRUCK = nullptr;
}

void TDMSTDRUCK::setFilterKey(const QString& key)
{
    withTag(QStringLiteral("STDR-(6) "), [&] {
        m_filterKey = key;
        TB_BASIS.setFilterCondition(QStringLiteral("KH_ART = ? AND KH_IND1 = ?"), {QStringLiteral("SDS"), key});
        // An open table is read again at once; a closed one uses the new key at its next opening.
        if (TB_BASIS.Active())
            TB_BASIS.Refresh();
    });
}

void TDMSTDRUCK::LeseFelder(const QString& table)
{
    // Emptied before the catalogue is asked, so a failed read leaves no field names of the
    // previous table behind.
    SH_FELDER.clear();
    for (const QString& name : db::Catalogue(DB).fieldNames(table))
        SH_FELDER << name.toUpper();
}

QList<SelektZeile> TDMSTDRUCK::selektZeilen()
{
    QList<SelektZeile> out;
    // A table that was not opened counts as having no selection rows and is not an error.
    if (!MD_SELEKT.Active())
        return out;
    // A row still being typed is settled first, otherwise the last entry would be missing from the
    // statement or the stored text. The loop then moves the table's current row to the end.
    MD_SELEKT.CheckBrowseMode();
    for (MD_SELEKT.First(); !MD_SELEKT.Eof(); MD_SELEKT.Next()) {
        SelektZeile z;
        z.logik = MD_SELEKT.FieldByName(QStringLiteral("LOGIK")).asString();
        z.feld = MD_SELEKT.FieldByName(QStringLiteral("FELD")).asString();
        z.op = MD_SELEKT.FieldByName(QStringLiteral("OP")).asString();
        z.g = MD_SELEKT.FieldByName(QStringLiteral("G")).asBoolean();
        z.vonWert = MD_SELEKT.FieldByName(QStringLiteral("VonWert")).asString();
        z.bisWert = MD_SELEKT.FieldByName(QStringLiteral("BisWert")).asString();
        out << z;
    }
    return out;
}

QList<SortZeile> TDMSTDRUCK::sortZeilen()
{
    QList<SortZeile> out;
    if (!MD_SORT.Active())
        return out;
    MD_SORT.CheckBrowseMode();
    for (MD_SORT.First(); !MD_SORT.Eof(); MD_SORT.Next())
        out << SortZeile{MD_SORT.FieldByName(QStringLiteral("Sortierung")).asString(),
                         MD_SORT.FieldByName(QStringLiteral("Art")).asString()};
    return out;
}

void TDMSTDRUCK::GetSelektion()
{
    withTag(QStringLiteral("STDR-(2)"), [&] {
        // Both texts are made before either is written, so an error in making them leaves the
        // KHBASIS row unchanged. Nothing here calls Edit or Post: the caller must have the row in
        // edit and post it afterwards.
        const QString selekt = selektionText(selektZeilen());
        const QString sort = sortierungText(sortZeilen());
        TB_BASIS.FieldByName(QStringLiteral("KH_M1")).setAsString(selekt);
        TB_BASIS.FieldByName(QStringLiteral("KH_M2")).setAsString(sort);
    });
}

void TDMSTDRUCK::SetSelektion()
{
    withTag(QStringLiteral("STDR-(4)"), [&] {
        for (db::MemTable* t : {&MD_SELEKT, &MD_SORT}) {
            if (!t->Active())
                t->Open();
            t->CheckBrowseMode();
            // Deletes the first row until none is left, since stored rows would otherwise be added
            // to the old ones.
            while (!t->IsEmpty()) {
                t->First();
                t->Delete();
            }
        }
        // With no stored selection to read, both tables stay open and empty, which means no
        // conditions and no order.
        if (!TB_BASIS.Active() || TB_BASIS.IsEmpty())
            return;
        for (const SelektZeile& z : selektionAusText(TB_BASIS.FieldByName(QStringLiteral("KH_M1")).asString())) {
            MD_SELEKT.Append();
            MD_SELEKT.FieldByName(QStringLiteral("LOGIK")).setAsString(z.logik);
            MD_SELEKT.FieldByName(QStringLiteral("FELD")).setAsString(z.feld);
            MD_SELEKT.FieldByName(QStringLiteral("OP")).setAsString(z.op);
            MD_SELEKT.FieldByName(QStringLiteral("VonWert")).setAsString(z.vonWert);
            MD_SELEKT.FieldByName(QStringLiteral("BisWert")).setAsString(z.bisWert);
            MD_SELEKT.FieldByName(QStringLiteral("G")).setAsBoolean(z.g);
            MD_SELEKT.Post();
        }
        for (const SortZeile& z : sortierungAusText(TB_BASIS.FieldByName(QStringLiteral("KH_M2")).asString())) {
            MD_SORT.Append();
            MD_SORT.FieldByName(QStringLiteral("Sortierung")).setAsString(z.sortierung);
            MD_SORT.FieldByName(QStringLiteral("Art")).setAsString(z.art);
            MD_SORT.Post();
        }
        MD_SELEKT.First();
        MD_SORT.First();
    });
}

StammdruckSQL TDMSTDRUCK::StatementBauen(int tabelle, int wahl)
{
    StammdruckSQL s;
    withTag(QStringLiteral("STDR-(8) "), [&] {
        // The old statement is cleared before the new one is built, so that after a refused
        // selection Qy_Daten cannot be opened with the previous list.
        Qy_Daten.Close();
        Qy_Daten.setSQL(QString());
    });
    s = stammdruckStatement(tabelle, wahl, selektZeilen(), sortZeilen(), DB.engine());
    // The caller has to test ok() on the result before opening Qy_Daten; on failure no statement
    // is set.
    if (!s.ok())
        return s;
    // The statement goes in before its values, as the parameters belong to it.
    Qy_Daten.setSQL(s.sql);
    for (auto it = s.werte.cbegin(); it != s.werte.cend(); ++it)
        Qy_Daten.setParam(it.key(), it.value());
    return s;
}

QStringList TDMSTDRUCK::Basisarten()
{
    db::Query q(DB, QStringLiteral("SELECT DISTINCT KH_ART FROM KHBASIS WHERE KH_ART IS NOT NULL ORDER BY KH_ART"));
    q.Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next())
        out << q.fields(0).asString().trimmed();
    return out;
}

void TDMSTDRUCK::StammdatenOeffnen(const StammdatenKriterien& k)
{
    withTag(QStringLiteral("STDR-(14) "), [&] {
        Qy_Daten.Close();
        Qy_Daten.setSQL(QString());
        // Built after the query was emptied, so an error here does not leave the former rows on
        // show.
        const StammdatenSQL s = stammdatenStatement(k);
        Qy_Daten.setSQL(s.zeilen);
        for (auto it = s.werte.cbegin(); it != s.werte.cend(); ++it)
            Qy_Daten.setParam(it.key(), it.value());
        Qy_Daten.Open();
    });
}

// --- routes -----------------------------------------------------------------------

QString tourOrder(const TourKriterien& k)
{
    // Load lists ignore sortierung and sort by listart, from coarse to fine: 0 is date and
    // article, 1 puts the route between them, 2 adds the address after the route. Another listart
    // gives no ORDER BY.
    if (k.ladeliste) {
        switch (k.listart) {
        case 0: return QStringLiteral(" ORDER BY BE_LIEFDAT,BP_HAUPTARTIKEL");
        case 1: return QStringLiteral(" ORDER BY BE_LIEFDAT,BE_TOUR,BP_HAUPTARTIKEL");
        case 2: return QStringLiteral(" ORDER BY BE_LIEFDAT,BE_TOUR,BE_ADRESSNR,BP_HAUPTARTIKEL");
        default: return {};
        }
    }
    // Value 1 puts the delivery date ahead of the route; any other value groups by route first.
    return k.sortierung == 1 ? QStringLiteral(" ORDER BY BE_LIEFDAT,BE_TOUR,BE_KZ1") : QStringLiteral(" ORDER BY BE_TOUR,BE_LIEFDAT,BE_KZ1");
}

QString tourBelegOrder(const TourKriterien& k)
{
    // Swaps date and route by the same rule as the route list, so both run alike when no load list
    // is asked for. The document number last gives documents of one address a fixed order.
    return k.sortierung == 1 ? QStringLiteral(" ORDER BY BE_LIEFDAT,BE_TOUR,BE_ADRESSNR,BE_NUMMER")
                             : QStringLiteral(" ORDER BY BE_TOUR,BE_LIEFDAT,BE_ADRESSNR,BE_NUMMER");
}

void tourenAufbereiten(TDMSTDRUCK& dm, TourKriterien& k)
{
    // An open upper end becomes "ZZZ", and the caller's criteria are changed with it: vonTour "A1"
    // then covers "A1" to "ZZZ".
    if (k.bisTour.isEmpty())
        k.bisTour = QStringLiteral("ZZZ");
    dm.Qy_Tour.Close();
    dm.Qy_TBelege.Close();
    // Both queries share this condition and the bind function below, so the list and its documents
    // cover the same routes and days. The leading blank matters, because the pieces are simply
    // strung together.
    const QString where = QStringLiteral(" WHERE BE_TOUR BETWEEN :VonTour AND :BisTour AND BE_LIEFDAT BETWEEN :VonDat AND :BisDat");
    const auto bind = [&](db::Query& q) {
        q.setParam(QStringLiteral("VonTour"), k.vonTour);
        q.setParam(QStringLiteral("BisTour"), k.bisTour);
        q.setParam(QStringLiteral("VonDat"), k.vonDatum);
        q.setParam(QStringLiteral("BisDat"), k.bisDatum);
    };
    dm.Qy_Tour.setSQL(QStringLiteral("SELECT * FROM TOTOUR") + where + tourOrder(k));
    bind(dm.Qy_Tour);
    // The documents come from BELEG itself, so the document condition has to be written out here.
    // Cancelled documents drop out, while an unset cancel mark counts as not cancelled.
    dm.Qy_TBelege.setSQL(QStringLiteral("SELECT * FROM BELEG") + where + QStringLiteral(" AND ") + belegeBedingung
                         + tourBelegOrder(k));
    bind(dm.Qy_TBelege);
    dm.Qy_Tour.Open();
    dm.Qy_TBelege.Open();
}

void belegTourSetzen(db::DataSet& belege, const QString& tour)
{
    // An edit already under way is continued, keeping its other changes. The row is not posted
    // here; that is left to the caller.
    if (!belege.isEditing())
        belege.Edit();
    belege.FieldByName(QStringLiteral("BE_TOUR")).setAsString(tour);
}

} // namespace kh
