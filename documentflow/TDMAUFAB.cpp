/*
 * Sums the lines of an order's sales and purchase documents into four home currency values and
 * stores them in the order row. orderValues only reads, AufbereitenAUFTRAG writes its result to
 * the current row in one transaction, and AlleAuftraegeRechnen repeats that down the dataset.
 * Tb_Auftrag must be open and stand on the wanted order.
 */
#include "documentflow/TDMAUFAB.h"

#include "documents/rules/LineArithmetic.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/DataSetGuards.h"
#include "core/db/DbError.h"

#include <map>

namespace kh {

TDMAUFAB* DMAUFAB = nullptr;

OrderValues orderValues(kh::db::Connection& conn, qint64 auNr, double homeFactor)
{
    struct DocSums
    {
        DocumentCurrency currency;
        bool purchase = false;
        Currency ware, pfand;
    };
    // Keyed by direction, kind and number, since a number alone may occur in several kinds. Sums
    // are kept per document so that the conversion runs once on each sum and not on single lines.
    std::map<std::tuple<QString, QString, qint64>, DocSums> docs;
    kh::db::Rows r = conn.select(
        QStringLiteral("SELECT B.BE_KENNZEICHEN, B.BE_BELEGART, B.BE_NUMMER, B.BE_WAEHRKZ, B.BE_WAEHRFAKT, B.BE_WAEHREURO, "
                       "P.BP_POSART, P.BP_NETTO FROM BELEG B INNER JOIN BELEGPOS P ON (P.BP_KENNZEICHEN = B.BE_KENNZEICHEN "
                       "AND P.BP_BELEGART = B.BE_BELEGART AND P.BP_BELEGNUMMER = B.BE_NUMMER) "
                       "WHERE B.BE_URAUFTRAG = ? AND B.BE_KENNZEICHEN IN ('V', 'E') AND P.BP_POSART IN ('A', 'P')"),
        {auNr});
    while (r.next()) {
        DocSums& d = docs[{r.value(0).toString(), r.value(1).toString(), r.value(2).toLongLong()}];
        d.purchase = r.value(0).toString() == u"E";
        d.currency.key = r.value(3).isNull() ? 1 : r.value(3).toInt();
        d.currency.factor = r.value(4).toDouble();
        d.currency.euro = r.value(5).toBool();
        // Lines A 100.00, A 50.00 and P 8.00 of one document give ware 150.00 and pfand 8.00.
        const Currency netto = Currency::fromVariant(r.value(7));
        (r.value(6).toString().startsWith(u'A') ? d.ware : d.pfand) += netto;
    }
    OrderValues v;
    for (const auto& [key, d] : docs) {
        const Currency ware = documentToHome(d.ware, d.currency, homeFactor);
        const Currency pfand = documentToHome(d.pfand, d.currency, homeFactor);
        (d.purchase ? v.ekWare : v.vkWare) += ware;
        (d.purchase ? v.ekPfand : v.vkPfand) += pfand;
    }
    return v;
}

TDMAUFAB::TDMAUFAB(kh::db::Connection& conn, std::function<double()> homeFactor)
    : Tb_Auftrag(conn, QStringLiteral("AUFTRAG"))
    , m_conn(conn)
    , m_homeFactor(std::move(homeFactor))
{
    Tb_Auftrag.setIndexFieldNames(QStringLiteral("AU_INC"));
    Tb_Auftrag.setAutoCalcFields(false);
}

// With the table closed or empty there is nothing to compute, which counts as success.
bool TDMAUFAB::AufbereitenAUFTRAG()
{
    kh::db::DataSet& au = Tb_Auftrag;
    if (!au.Active() || au.IsEmpty())
        return true;
    const qint64 nr = au.FieldByName(QStringLiteral("AU_NR")).asInteger();
    try {
        kh::db::Transaction tx(m_conn, true);
        // Comes before the sums are read, so a lock met here ends the work early.
        au.Edit();
        const OrderValues v = orderValues(m_conn, nr, m_homeFactor ? m_homeFactor() : 1.95583);
        au.FieldByName(QStringLiteral("AU_WERT1")).setAsCurrency(v.ekWare);
        au.FieldByName(QStringLiteral("AU_WERT2")).setAsCurrency(v.ekPfand);
        au.FieldByName(QStringLiteral("AU_WERT3")).setAsCurrency(v.vkWare);
        au.FieldByName(QStringLiteral("AU_WERT4")).setAsCurrency(v.vkPfand);
        au.Post();
        tx.commit();
        return true;
    } catch (const kh::db::DbError& e) {
        // Leaves edit mode, so that a run over many orders can move on from this row.
        if (au.isEditing())
            au.Cancel();
        // Only a lock is "gesperrt"; any other failure is the failure it is.
        if (!e.isLockError())
            throw TaggedError(QStringLiteral("AUAB-(11) ") + QString::fromUtf8(e.what()));
        showInformation(QStringLiteral("Auftrag %1 gesperrt!").arg(nr));
        return false;
    } catch (...) {
        if (au.isEditing())
            au.Cancel();
        throw;
    }
}

int TDMAUFAB::AlleAuftraegeRechnen(const std::function<bool(int, int, qint64)>& progress)
{
    kh::db::DataSet& au = Tb_Auftrag;
    const int total = au.RecordCount();
    int done = 0;
    kh::db::ControlsDisabled still(au);
    for (au.First(); !au.Eof(); au.Next()) {
        if (progress && !progress(done, total, au.FieldByName(QStringLiteral("AU_NR")).asInteger()))
            break;
        // The answer is not used: a locked order is reported, counted and passed over, while any
        // other error ends the run. For three orders progress receives 0, 1 and 2 as done, each
        // before the order is computed.
        AufbereitenAUFTRAG();
        ++done;
    }
    return done;
}

} // namespace kh
