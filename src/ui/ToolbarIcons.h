// The toolbar's icons, drawn with the painter at whatever size and state they are shown. The
// style's standard icons are looked up in the desktop's icon themes and decoded from image files
// when the action is made, which cost a quarter of the editor's start-up; these cost nothing
// until they are painted, and look the same on every desktop.
#pragma once

#include <QIcon>

namespace korv {

enum class ToolbarGlyph {
    New,    // a page with a folded corner
    Open,   // an open folder
    Save,   // a floppy disk
    Reload, // a circular arrow
    Undo,   // an arrow bending back to the left
    Redo,   // an arrow bending on to the right
};

QIcon ToolbarIcon(ToolbarGlyph glyph);

} // namespace korv
