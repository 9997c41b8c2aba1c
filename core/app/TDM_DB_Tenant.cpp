// TDM_DB: the tenant register and the chosen tenant.
#include "core/app/TDM_DB.h"

#include "core/app/ErrorTags.h"
#include "core/base/DwFiles.h"

#include <QDir>

bool TDM_DB::OpenMandant()
{
    return m_mdMand->file().open();
}

kh::TenantRecord TDM_DB::INITNeuerMandant()
{
    return MD_MAND().prepareNew();
}

// Remembering the last tenant is a convenience, so a failed write is swallowed and the caller goes
// on without an error.
void TDM_DB::SaveLastMD(int nummer)
{
    try {
        kh::saveLastTenant(nummer, LastTenantIni);
    } catch (...) {
    }
}

// A failed read counts as 0. MandantNr takes the number in either case, but the list moves only
// when a row with that NR exists; otherwise its current row stays.
void TDM_DB::LoadLastMD(int& nummer)
{
    try {
        nummer = kh::loadLastTenant(LastTenantIni);
    } catch (...) {
        nummer = 0;
    }
    MandantNr = nummer;
    if (const int row = MD_MAND().indexOfNr(QString::number(nummer)); row >= 0)
        MD_MAND().setCurrentRow(row);
}

// AktMandant is changed even without a match: it then holds the last record read. Compare the
// result with TenantNotFound before relying on it.
int TDM_DB::SucheMandant(const QString& nummer)
{
    return m_mdMand->file().find(nummer, AktMandant);
}

void TDM_DB::MandantUebernehmen(const kh::TenantRecord& mandant)
{
    AktMandant = mandant;
    MandantNr = mandant.nr.toInt();
    MandantName = mandant.name;
    MandantVerzeichnis = mandant.verz.isEmpty() ? QString() : kh::withTrailingSlash(mandant.verz);
    UNCPfad = mandant.uncPfad;
}

// A tenant found in the register is taken over, and both output strings are set, before the
// directory counts. False can therefore mean that the current tenant has already changed.
bool TDM_DB::OpenMandantNr(const QString& nummer, QString& verzeichnis, QString& name)
{
    const kh::TenantLookup lookup = kh::openTenantByNumber(m_mdMand->file(), nummer);
    if (!lookup.inRegister)
        return false;
    MandantUebernehmen(lookup.record);
    verzeichnis = lookup.record.verz;
    name = lookup.record.name;
    return lookup.directoryExists;
}

void SetBelegArt(const QString& richtung, const QString& art)
{
    if (DM_DB)
        kh::SetBelegArt(DM_DB->Beleg, richtung, art);
}
