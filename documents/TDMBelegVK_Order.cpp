// The order row of a sales document: the order information a delivery note
// or invoice may carry. It shares the number range of the brokerage orders
// but has no order header of its own.
#include "documents/TDMBelegVK.h"

#include "core/app/ErrorTags.h"
#include "core/db/Connection.h"

namespace kh {

namespace {

kh::db::Field& f(kh::db::DataSet& ds, const char* name)
{
    return ds.FieldByName(QLatin1StringView(name));
}

} // namespace

void TDMBelegVK::setupOrderRow()
{
    Tb_Auftrag.setIndexFieldNames(QStringLiteral("AU_NR"));
    Tb_Auftrag.setMasterSource(&TB_BelegVK, QStringLiteral("BE_URAUFTRAG"), QStringLiteral("AU_NR"));
    // Draws the number before the new row exists; when none can be obtained, Abort stops the
    // insert. OnNewRecord and AuftragAnlegen both read the number from m_auftragNummer.
    Tb_Auftrag.BeforeInsert = [this](kh::db::DataSet&) {
        qint64 nummer = 0;
        if (!m_services.neueBelegNummer(QStringLiteral("V"), QStringLiteral("F"), nummer))
            throw kh::db::Abort();
        m_auftragNummer = nummer;
    };
    Tb_Auftrag.OnNewRecord = [this](kh::db::DataSet& au) {
        const RecordDefaultsContext d = m_services.defaults ? m_services.defaults() : RecordDefaultsContext{};
        f(au, "AU_NR").setValue(m_auftragNummer);
        f(au, "AU_DATUM").setValue(d.today());
        f(au, "AU_USER").setValue(ctx().benutzer.left(10));
        f(au, "AU_ERLEDIGT").setValue(false);
    };
    Tb_Auftrag.BeforePost = [this](kh::db::DataSet& au) {
        kh::db::DataSet& be = TB_BelegVK;
        // Each pair names the target field first and the source second, so AU_KDBELEG receives
        // BE_NUMMER. The copy runs at every post and overwrites whatever these fields held.
        static const char* const pairs[][2] = {
            {"AU_KDBELEG", "BE_NUMMER"}, {"AU_KUNDE", "BE_ADRESSNR"}, {"AU_KNAME", "BE_NAME1"},
            {"AU_KNAME2", "BE_NAME2"},   {"AU_KLKZ", "BE_LKZ"},       {"AU_KPLZ", "BE_PLZ"},
            {"AU_KORT", "BE_ORT"},       {"AU_KSTRASSE", "BE_STRASSE"}};
        for (const auto& p : pairs)
            f(au, p[0]).setValue(f(be, p[1]).value());
    };
}

void TDMBelegVK::AuftragAnlegen()
{
    kh::db::DataSet& be = TB_BelegVK;
    if (!Tb_Auftrag.Active() || !be.isEditing())
        return;
    // Edit and Post without a change in between are enough to run BeforePost, which refreshes the
    // customer fields under the existing number. A reference whose order row is missing falls
    // through and gets a new number.
    if (f(be, "BE_URAUFTRAG").asInteger() != 0 && !Tb_Auftrag.IsEmpty()) {
        Tb_Auftrag.Edit();
        Tb_Auftrag.Post();
        return;
    }
    Tb_Auftrag.Append();
    try {
        Tb_Auftrag.Post();
    } catch (...) {
        // Discards the half-made row so that the dataset does not stay in insert state, then
        // passes the original error on.
        if (Tb_Auftrag.isEditing())
            Tb_Auftrag.Cancel();
        throw;
    }
    // Set only after the post succeeded, so a failed insert leaves the old reference. The document
    // itself stays in edit state and the caller has to post it.
    f(be, "BE_URAUFTRAG").setValue(m_auftragNummer);
}

} // namespace kh
