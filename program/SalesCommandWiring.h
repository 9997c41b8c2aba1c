#pragma once
// The dialogs the sales entry window's line and supplement commands open:
// order information, supplements, lots, address-article information, the
// document viewer, the user's grid layouts, and the complaint reasons of the lines.

class TDM_DB;

namespace kh {

struct VKBelegUmgebung;

void vkBefehleVerdrahten(VKBelegUmgebung& u, TDM_DB& dm);

} // namespace kh
