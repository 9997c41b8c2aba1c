/*
 * Gathers what the document modules need from the central module at the moment of the call. The
 * document wiring hands these functions over as callables, so a module gets current values each
 * time it asks.
 */
#include "program/DocumentRulesWiring.h"

#include "core/app/TDM_DB.h"
#include "masterdata/TDMSTAMM.h"

namespace kh {

DocumentRulesContext documentRulesContext(TDM_DB& dm)
{
    DocumentRulesContext c;
    c.vkOptionen = dm.Parameter.vkOptionen;
    c.ekOptionen = dm.Parameter.ekOptionen;
    c.stOptionen = dm.Parameter.stOptionen;
    c.benutzer = dm.Benutzer.name;
    c.richtung = dm.Beleg.richtung;
    c.belegArt = dm.Beleg.art;
    c.barverkauf = dm.Beleg.barverkauf;
    // An address, so the context must not outlive dm.
    c.nummernkreise = &dm.Nummernkreise;
    // Without the master-data module the factor keeps the context's own default.
    if (DMSTAMM)
        c.hauswaehrungFaktor = DMSTAMM->HauswaehrungFaktor;
    return c;
}

RecordDefaultsContext recordDefaults(TDM_DB& dm)
{
    RecordDefaultsContext d;
    d.benutzer = dm.Benutzer.name;
    d.geldkonto = dm.Parameter.geldkonto;
    return d;
}

QStringList posArten(TDM_DB& dm)
{
    return dm.MSH_SYSTEM.value(QStringLiteral("POSARTEN"));
}

} // namespace kh
