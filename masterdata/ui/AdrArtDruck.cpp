/*
 * Feeds a window's relation rows to the report templates through BDEPDaten[0] and opens the print
 * dialog over its main list. Only anmelden sets the pipeline's name and visibility, so it comes
 * before drucken, which just exchanges the source. m_quelle owns that source.
 */
#include "masterdata/ui/AdrArtDruck.h"

#include "core/db/Table.h"
#include "core/report/DataSetSource.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/TFrm_Drucken.h"

namespace kh {

ListenDruck listenDruckDialog()
{
    return [](kh::db::DataSet& daten, const QString& mask, const QString& caption) {
        // Lives on the stack, so the dialog can use it only until ZeigeDruckDialog returns.
        report::DataSetSource quelle(daten);
        ZeigeDruckDialog(&quelle, nullptr, mask, caption);
    };
}

RelationenPipeline::RelationenPipeline() = default;

void RelationenPipeline::anmelden(kh::db::DataSet& rows, const QString& name)
{
    m_quelle = std::make_unique<report::DataSetSource>(rows);
    if (DMGLOBAL) {
        DMGLOBAL->BDEPDaten[0].setVisible(true);
        DMGLOBAL->BDEPDaten[0].setSource(m_quelle.get());
        DMGLOBAL->BDEPDaten[0].setUserName(name);
    }
}

RelationenPipeline::~RelationenPipeline()
{
    // Another window may have put its own source there since, and that one must stay.
    if (DMGLOBAL && DMGLOBAL->BDEPDaten[0].source() == m_quelle.get())
        DMGLOBAL->BDEPDaten[0].setSource(nullptr);
}

void RelationenPipeline::drucken(kh::db::Table& relationen, bool kunden, kh::db::DataSet& liste, const QString& titel,
                                 const ListenDruck& druck)
{
    relationen.CheckBrowseMode();
    m_quelle = std::make_unique<report::DataSetSource>(relationen);
    if (DMGLOBAL)
        DMGLOBAL->BDEPDaten[0].setSource(m_quelle.get());
    druck(liste, kunden ? QStringLiteral("KDA*.rtm") : QStringLiteral("LFA*.rtm"),
          titel + (kunden ? QStringLiteral("Kunden") : QStringLiteral("Lieferanten")));
}

} // namespace kh
