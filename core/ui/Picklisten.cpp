/*
 * Connects the tenant's pick list files with the pick list window. Each named search passes its
 * file name to one helper, which supplies the central data module, and PG_Suche then builds the
 * full path and shows the list. The caller's variant is emptied before a list opens, so the key of
 * an earlier search is never taken for a new choice.
 */
#include "core/ui/Picklisten.h"

#include "core/app/TDM_DB.h"
#include "core/base/DwFiles.h"
#include "core/ui/Tfrm_Pickliste.h"

namespace kh {

void PG_Suche(TDM_DB& dm, const QString& file, QVariant& result)
{
    result = QVariant();
    // The window call wants both variants, but only the key goes back; the row is dropped.
    QVariant key;
    QVariant row;
    ShowPickliste(dm.DB(), QString(), withTrailingSlash(dm.SQLVerzeichnis) + file, key, row);
    result = key;
}

namespace {

void onMainModule(const QString& file, QVariant& result)
{
    result = QVariant();
    // Without the central data module no list opens and the caller gets null, just as when nothing
    // was chosen.
    if (DM_DB)
        PG_Suche(*DM_DB, file, result);
}

} // namespace

void PG_SucheKunden(QVariant& result) { onMainModule(PickListFiles::Kunden, result); }
void PG_SucheLiefer(QVariant& result) { onMainModule(PickListFiles::Liefer, result); }
void PG_SucheWGR(QVariant& result) { onMainModule(PickListFiles::WGR, result); }
void PG_SucheADGR(QVariant& result) { onMainModule(PickListFiles::ADGR, result); }
void PG_SucheEGS(QVariant& result) { onMainModule(PickListFiles::EGS, result); }
void PG_SucheArtikel(QVariant& result) { onMainModule(PickListFiles::Artikel, result); }
void PG_SucheZArt(QVariant& result) { onMainModule(PickListFiles::ZArt, result); }
void PG_SucheMA(QVariant& result) { onMainModule(PickListFiles::MA, result); }
void PG_SucheLagerartikel(QVariant& result) { onMainModule(PickListFiles::Lagerartikel, result); }
void PG_SucheTOUR(QVariant& result) { onMainModule(PickListFiles::Tour, result); }
void PG_SuchePfand(QVariant& result) { onMainModule(PickListFiles::Pfand, result); }

} // namespace kh
