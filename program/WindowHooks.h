#pragma once
// The hook lists of the service structs the program hands its windows, and
// of the windows that take their services as public members (see
// HookList.h): every hook by name, the ones a window may go without marked
// with the reason. Each wiring reports the list of every window it builds.

#include "program/HookList.h"

namespace kh {

struct BelegZusatzUmgebung;
struct EKBelegUmgebung;
struct GridExportProgress;
struct OrderFormServices;
struct PartieDialogUmgebung;
struct SammelrechnungUmgebung;
struct SettlementServices;
struct StandarddruckServices;
struct TerminUmgebung;
struct VKBelegUmgebung;
struct VKEingabeDienste;
class CodeTableForm;
class TFrm_AdrArt;
class TFrm_Adressen;
class TFrm_ArtAdr;
class TFrm_Artikel;
class TFrm_Artikelpreise;
class TFrm_AUAbrechnung;
class TFrm_AUProvision;
class TFrm_Hauptartikel;
class TFrm_Mahnung;
class TFrm_Para;
class TFrm_Pfandart;
class TFrm_SammelREEK;
class TFrm_Zahlungen;
class BatchEntryForm;
class TFrm_Auslagerung;
class TFrm_Datencheck;
class TFrm_ExtProg;
class TFrm_Basisdaten;
class TFrm_Fehlerjournal;
class TFrm_Bestandg;
class TFrm_Bestanddatum;
class TFrm_IndAusw;
class TFrm_Inventur;
class TFrm_Konto;
class TFrm_KontoauszugPfand;
class TFrm_LagerStapel;
class TFrm_PfandStapel;
class TFrm_Verfuegbarkeit;

HookList hooksOf(const VKBelegUmgebung& u);
HookList hooksOf(const VKEingabeDienste& d);
HookList hooksOf(const EKBelegUmgebung& u);
HookList hooksOf(const OrderFormServices& s);
HookList hooksOf(const SammelrechnungUmgebung& u);
// The grid exports' progress (DMGRID), plugged in once for the whole program.
HookList hooksOf(const GridExportProgress& p);

// Windows whose services are public members (WindowMemberHooks.cpp).
HookList hooksOf(const TFrm_Zahlungen& w);
HookList hooksOf(const TFrm_Mahnung& w);
HookList hooksOf(const TFrm_Adressen& w);
HookList hooksOf(const TFrm_Artikel& w);
HookList hooksOf(const TFrm_AUProvision& w);
HookList hooksOf(const SettlementServices& s);
HookList hooksOf(const TFrm_AUAbrechnung& w, const SettlementServices& s);
HookList hooksOf(const TFrm_SammelREEK& w);
HookList hooksOf(const TFrm_Para& w);
HookList hooksOf(const TFrm_Basisdaten& w);
HookList hooksOf(const TFrm_Hauptartikel& w);
HookList hooksOf(const TFrm_Artikelpreise& w);
HookList hooksOf(const TFrm_AdrArt& w);
HookList hooksOf(const TFrm_ArtAdr& w);
HookList hooksOf(const TFrm_Pfandart& w);
// The other code tables take no service of the program.
HookList hooksOf(const CodeTableForm& w);
// The lot dialog's environment, as the windows that open it hand it.
HookList hooksOf(const PartieDialogUmgebung& u);
// The program-wide services of the notes entry, the print dialog and the
// document supplements.
HookList hooksOf(const TerminUmgebung& u);
HookList hooksOf(const StandarddruckServices& s);
HookList hooksOf(const BelegZusatzUmgebung& u);
// The stock windows, the maintenance windows and the journal and external
// programs windows, which take their services as members.
HookList hooksOf(const TFrm_LagerStapel& w);
HookList hooksOf(const TFrm_PfandStapel& w);
HookList hooksOf(const TFrm_Konto& w);
HookList hooksOf(const TFrm_KontoauszugPfand& w);
HookList hooksOf(const TFrm_Verfuegbarkeit& w);
HookList hooksOf(const TFrm_Bestandg& w);
HookList hooksOf(const TFrm_Bestanddatum& w);
HookList hooksOf(const TFrm_IndAusw& w);
HookList hooksOf(const TFrm_Inventur& w);
HookList hooksOf(const TFrm_Datencheck& w);
HookList hooksOf(const TFrm_Auslagerung& w);
HookList hooksOf(const TFrm_Fehlerjournal& w);
HookList hooksOf(const TFrm_ExtProg& w);
// A window that takes no service of the program.
HookList noHooks(const QString& window);

} // namespace kh
