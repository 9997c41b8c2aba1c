#pragma once
// The flag pictures of the country choice, drawn rather than shipped:
// Germany, Poland, Romania, Turkey and Spain in the order of the choice.

#include <QPixmap>
#include <QSize>

namespace kh::fibu {

// The flag of country land (0 Germany ... 4 Spain) in the given size; an
// unknown country gives an empty picture.
QPixmap landFlagge(int land, QSize size);

} // namespace kh::fibu
