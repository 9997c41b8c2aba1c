#pragma once
// The services of the sales line grid: the article look-ups (main articles
// with the lot chosen beside them, stock articles, main articles by stock
// article, the customer's article list), the deposit-type and supplier
// searches, text templates, the quantity calculator and the line kinds.

class TDM_DB;

namespace kh {

struct VKBelegUmgebung;

void vkZeilenVerdrahten(VKBelegUmgebung& u, TDM_DB& dm);

} // namespace kh
