#pragma once
// Pieces the purchase and the sales line entry share.

#include "core/base/GlobalRounding.h"

namespace kh {

// Colli as whole packages: halves go to the even neighbour (2.5 -> 2, 3.5 -> 4).
inline double ganzeKolli(double kolli)
{
    return BereinigtXNK(0, kolli);
}

} // namespace kh
