#pragma once
// The hook lists of the service structs the program hands its windows
// (see HookList.h): every member by name, the ones a window may go without
// marked with the reason.

#include "program/HookList.h"

namespace kh {

struct EKBelegUmgebung;
struct GridExportProgress;
struct OrderFormServices;
struct SammelrechnungUmgebung;
struct VKBelegUmgebung;
struct VKEingabeDienste;

HookList hooksOf(const VKBelegUmgebung& u);
HookList hooksOf(const VKEingabeDienste& d);
HookList hooksOf(const EKBelegUmgebung& u);
HookList hooksOf(const OrderFormServices& s);
HookList hooksOf(const SammelrechnungUmgebung& u);
// The grid exports' progress (DMGRID), plugged in once for the whole program.
HookList hooksOf(const GridExportProgress& p);

} // namespace kh
