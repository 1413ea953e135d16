// The view font made from the stored font record: the face named there when it is fixed-pitch,
// else the system's monospace face at the same size, so that cells line up; and the check and
// message for a stored face that cannot be made.
#pragma once

#include "settings/FontInfo.h"

#include <QFont>

namespace korv {

struct FontInfo;

// A negative stored height is a character height in pixels, a positive one a cell height;
// 0 means the default size (10 points). Weights follow the stored scale (400 normal, 700 bold).
QFont MakeViewFont(const FontInfo& info);

// Whether the stored face can be made: installed and, for the view (`fixedPitch`), with one
// advance for every glyph. No face (the system's) and the default face, which this system need
// not have, count as made: the system's monospace face stands in.
bool CanMakeFont(const FontInfo& info, bool fixedPitch);
// "Couldn't create the view font \"%s\"" (or the printer or output window font's message) with
// the face, once for each stored font that fails: every window that takes it asks.
void ReportFontFailure(FontRole role, const FontInfo& info);
// A font of that role was made: its next failure is reported again.
void ForgetFontFailure(FontRole role);

} // namespace korv
