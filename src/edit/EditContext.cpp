/*
 * Small helpers the editing commands share for settings and layout. A view supplies its own
 * preferences and tab size; without one, the document's or the global values are used. The helpers
 * also give the document's line end and build indentation strings.
 */
#include "edit/EditContext.h"

#include "document/CTextDoc.h"
#include "document/LineEnd.h"
#include "settings/Preferences.h"
#include "view/CTextView.h"
#include "view/TabLayout.h"

#include <algorithm>

namespace korv {

CPreferences& PrefsFor(const CTextView* view) {
    return view ? view->Preferences() : Prefs();
}

int TabSizeFor(const CTextDoc& doc, const CTextView* view) {
    if (view)
        return view->TabSize();
    // Without a view, the document's own tab size applies when it is positive; otherwise the
    // global one is used. Either way it goes through UsableTabSize.
    return UsableTabSize(doc.TabSize() > 0 ? doc.TabSize() : Prefs().TabSize());
}

std::string_view DocumentLineEnd(const CTextDoc& doc) {
    const std::string_view end = LineEndText(doc.FileType());
    // A file type with no line-end text falls back to DOS line ends.
    return end.empty() ? LineEndText(kLineEndDos) : end;
}

std::string IndentString(int width, int tabSize, bool spacesOnly) {
    // The width is clamped so that a negative or huge value cannot produce a bad string length.
    width = std::clamp(width, 0, 1 << 20);
    tabSize = UsableTabSize(tabSize);
    if (spacesOnly)
        return std::string(width, ' ');
    // Tabs are used first and spaces make up the rest: a width of 10 with tabs of 4 gives two tabs
    // and two spaces.
    return std::string(width / tabSize, '\t') + std::string(width % tabSize, ' ');
}

std::string_view LeadingBlanks(std::string_view line) {
    size_t end = 0;
    while (end < line.size() && (line[end] == ' ' || line[end] == '\t'))
        ++end;
    return line.substr(0, end);
}

} // namespace korv
