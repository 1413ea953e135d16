// The cursor moves of the cursor commands: by character, word, line, page and document, smart
// home, the Brief home and end, and scrolling by a row. Vertical moves keep a goal column.
#pragma once

#include "document/TextPos.h"
#include "platform/TextEncoding.h"

#include <string_view>

namespace korv {

class CLanguage;
class CTextView;
class LineBuffer;

// The next word position: the first word character after a non-word character or punctuation
// after non-punctuation, else the line's end; from the end of a line, the next line's start.
TEXTPOS WordRightFrom(const LineBuffer& buffer, const CLanguage* language, TEXTPOS pos,
                      TextEncoding encoding);
// The previous word position; from column 0, the end of the previous line.
TEXTPOS WordLeftFrom(const LineBuffer& buffer, const CLanguage* language, TEXTPOS pos, TextEncoding encoding);
// Smart home: the first non-blank column from column 0 or from beyond it, else column 0.
int SmartHomeColumn(std::string_view line, int col);

// Performs move kind `kind` (a cursor command's identifier minus 34000; odd kinds extend the
// selection) on the view and brings the cursor into view. Kinds without a move do nothing.
void MoveCursor(CTextView& view, int kind);

} // namespace korv
