/*
 * Holds one provider slot each for sales, purchase and orders, and fills the dataset bundle that
 * such a provider returns. Bundles carry plain pointers into the module, so the module must
 * outlive every bundle made from it. Members a module does not set stay null or empty, and readers
 * have to check them.
 */
#include "documentflow/DocumentPrintSources.h"

#include "documentflow/TDMAUFTRAG.h"
#include "documents/TDMBelegEK.h"
#include "documents/TDMBelegVK.h"

namespace kh {

BelegDruckQuelle& verkaufDruckQuelle()
{
    // Created on the first call and shared by all later ones, so assigning through the reference
    // registers the provider.
    static BelegDruckQuelle q;
    return q;
}

BelegDruckQuelle& einkaufDruckQuelle()
{
    static BelegDruckQuelle q;
    return q;
}

BelegDruckQuelle& auftragDruckQuelle()
{
    static BelegDruckQuelle q;
    return q;
}

BelegDruckDaten verkaufDruckDaten(TDMBelegVK& vk)
{
    BelegDruckDaten d;
    d.kopf = &vk.TB_BelegVK;
    d.positionen = &vk.Tb_BelegPosVK;
    d.partner = &vk.Tb_KdVK;
    d.adrArtikel = &vk.Qy_AdrArt1;
    d.opListe = &vk.Qy_OPListe;
    d.pfandPositionen = &vk.MT_BelegPosPF;
    d.adrPfand = &vk.Qy_KdPfand;
    d.firma = &vk.Qy_Firma;
    d.belegZ = &vk.Tb_BelegZ;
    // Both callbacks capture the module by reference and act on its live datasets.
    d.kopierePfandPositionen = [&vk] { vk.CopyBelegPosPFToMT(); };
    d.pfandFilter = [&vk](bool on) { vk.Tb_BelegPosVK.setFiltered(on); };
    return d;
}

BelegDruckDaten einkaufDruckDaten(TDMBelegEK& ek)
{
    BelegDruckDaten d;
    d.kopf = &ek.TB_BelegEK;
    d.positionen = &ek.TB_BELEGPOSEK;
    d.partner = &ek.Tb_LieferEK;
    d.auftrag = &ek.Tb_Auftrag;
    d.belegZ = &ek.Tb_BelegZ;
    return d;
}

BelegDruckDaten auftragDruckDaten(TDMAUFTRAG& au)
{
    BelegDruckDaten d;
    d.kopf = &au.Tb_Beleg;
    d.positionen = &au.Tb_BelegPos;
    d.partner = &au.Tb_KdVK;
    d.adrArtikel = &au.Qy_KdArtikel;
    d.auftrag = &au.Tb_Auftrag;
    return d;
}

kh::db::DataSet* druckKopf(const BelegDruckQuelle& quelle)
{
    // Calling an empty std::function would throw, hence the test first.
    return quelle ? quelle().kopf : nullptr;
}

} // namespace kh
