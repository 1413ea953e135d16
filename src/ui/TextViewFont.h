// The view font made from the stored font record: the face named there when it is fixed-pitch,
// else the system's monospace face at the same size, so that cells line up.
#pragma once

#include <QFont>

namespace korv {

struct FontInfo;

// A negative stored height is a character height in pixels, a positive one a cell height;
// 0 means the default size (10 points). Weights follow the stored scale (400 normal, 700 bold).
QFont MakeViewFont(const FontInfo& info);

} // namespace korv
