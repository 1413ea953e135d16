// Writes a range of a document as an HTML page that shows its syntax colouring: one CSS class
// per colour item and one span per colour run. "HTML" is the only export format.
#pragma once

#include "document/TextPos.h"
#include "settings/ColourItem.h"

#include <string>

namespace korv {

class CTextDoc;

// The CSS class of a colour item: its display name without spaces ("Normaltext", "ctagsClass").
std::string HtmlClassName(int item);
// A colour as CSS wants it, 0xRRGGBB, from the stored 0x00BBGGRR.
uint32_t HtmlColour(uint32_t colourRef);

// Writes the page for the lines start.line .. end.line: the start line from start.col, the end
// line up to (not including) end.col. An end line of -1 is the last line, an end column of -1
// the end of its line. `colours` are the current colour items, `title` the page's title. False
// when the file could not be created or written, with "Couldn't create export file '%s': %s"
// in `error`.
bool WriteHtmlExport(CTextDoc& doc, const std::string& path, const std::string& title,
                     const ColourTable& colours, TEXTPOS start, TEXTPOS end, std::string* error);

// The export as the view's command and the macro built-in run it: traces the request, refuses
// any format but "HTML" (a trace line, nothing written), and shows the error in a message box.
// The title is the document's file name; the colours are the preferences' current ones.
bool Export(CTextDoc& doc, const std::string& path, const std::string& format, int startLine, int startCol,
            int endLine, int endCol);

} // namespace korv
