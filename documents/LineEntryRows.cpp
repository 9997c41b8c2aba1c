/*
 * Helpers that read the state of the header or the current line and hold nothing themselves. The
 * column checks go by the dataset state, so a stored line reopened for editing counts as closed
 * for both columns.
 */
#include "documents/LineEntryRows.h"

#include "documents/rules/DocumentCodes.h"
#include "documents/TDMPROCS.h"

#include "core/db/DataSet.h"

namespace kh {

using kh::db::DataSetState;

QString belegTypDesKopfes(kh::db::DataSet& kopf)
{
    return kopf.FieldByName(QStringLiteral("BE_BELEGART")).asString().trimmed().toUpper();
}

void zeileInBearbeitung(kh::db::DataSet& positionen)
{
    if (!positionen.isEditing())
        positionen.Edit();
}

bool artSpalteEditierbar(kh::db::DataSet& positionen)
{
    return positionen.State() == DataSetState::Insert;
}

bool artikelSpalteEditierbar(kh::db::DataSet& positionen)
{
    if (positionen.State() != DataSetState::Insert)
        return false;
    const std::optional<Posart> k = posartOf(positionen);
    return k == Posart::Article || k == Posart::Deposit || k == Posart::Inactive;
}

TDMPROCS& prozedurenDerZeilen(kh::db::DataSet& positionen, std::unique_ptr<TDMPROCS>& eigenes)
{
    // Sharing the connection keeps the procedure calls in the same transaction as the lines.
    if (DMPROCS && DMPROCS->Qy_Preis.connection() == positionen.connection())
        return *DMPROCS;
    // The returned reference is valid only as long as eigenes keeps its module.
    if (!eigenes)
        eigenes = std::make_unique<TDMPROCS>(*positionen.connection());
    return *eigenes;
}

} // namespace kh
