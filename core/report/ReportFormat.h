#pragma once
// Values as a report prints them: the German notation and format pictures
// of core/base/FormatPicture.h, which grids use as well. See README.md.

#include "core/base/FormatPicture.h"

namespace kh::report {

using kh::formatNumber;
using kh::formatValue;
using kh::germanDate;
using kh::germanTime;
using kh::isNumeric;
using kh::toTenThousandths;

} // namespace kh::report
