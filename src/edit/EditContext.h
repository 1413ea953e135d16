// What the editing commands consult besides the text: the preferences of the view (or the
// program's), the tab size, the document's line end and indentation strings.
#pragma once

#include <string>
#include <string_view>

namespace korv {

class CPreferences;
class CTextDoc;
class CTextView;

CPreferences& PrefsFor(const CTextView* view);
int TabSizeFor(const CTextDoc& doc, const CTextView* view);
// The line end of the document's file type; "\r\n" for a type without one of its own.
std::string_view DocumentLineEnd(const CTextDoc& doc);
// Blanks that fill `width` display columns from column 0: tabs for whole tab stops, then
// spaces, or spaces only.
std::string IndentString(int width, int tabSize, bool spacesOnly);
// The leading blanks of a line.
std::string_view LeadingBlanks(std::string_view line);

} // namespace korv
