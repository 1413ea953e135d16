// Lays one line out as cells: characters read in the document's encoding, tabs expanded,
// invisible marks put in, every character in the
// colour item that wins for it (selection, then found text, then highlight, then the colouring
// engine's run), and the cell that stands for the line end.
#pragma once

#include "platform/TextEncoding.h"
#include "syntax/ColourRun.h"
#include "view/DisplayCell.h"
#include "view/DisplayOptions.h"

#include <climits>
#include <span>
#include <string_view>
#include <vector>

namespace korv {

// Character columns [start, end) of one line; an end past the line's length runs to its end.
struct ColumnSpan {
    int start = 0;
    int end = 0;
};

struct DisplayLineInput {
    // The line's text, or a stretch of it: `charOffset` is the character column of its first
    // byte and `displayOffset` that byte's display column; `reachesLineEnd` says whether the
    // stretch runs to the line's end (only then is the line-end cell made).
    std::string_view text;
    int charOffset = 0;
    int displayOffset = 0;
    bool reachesLineEnd = true;
    int lineEndKind = 0;
    bool lastLine = false;
    int tabSize = 4;
    TextEncoding encoding = TextEncoding::Cp1252;
    // The colouring engine's runs of `text`; bytes they do not cover are "Normal text".
    const ColourRunList* runs = nullptr;
    // The selected columns of this line (character columns of the whole line), if any, and whether the
    // selection goes on past the line's end (its line end is selected).
    bool hasSelection = false;
    ColumnSpan selection;
    bool selectionContinues = false;
    std::span<const ColumnSpan> found;      // "Found text"
    std::span<const ColumnSpan> highlights; // "Highlight"
    bool showInvisibles = false;
    // Only the cells of display columns [fromColumn, toColumn) are produced (a long line is
    // never laid out whole to paint a screen of it).
    int fromColumn = 0;
    int toColumn = INT_MAX;
};

// Fills `out`, reusing its storage so that painting does not allocate. `found` and `highlights`
// must be sorted by start.
void BuildDisplayLine(const DisplayLineInput& input, const DisplayOptions& options, DisplayLine& out);
DisplayLine BuildDisplayLine(const DisplayLineInput& input, const DisplayOptions& options);

} // namespace korv
