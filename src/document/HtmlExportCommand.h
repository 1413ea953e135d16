// The one-shot command "--export-html OUTPUT INPUT": exports a whole file as HTML without a
// display, the way the editor would open and colour it.
#pragma once

#include <string>

namespace korv {

// Loads the input as the editor opens a file (its language chosen by its first line, then its
// name, when "UseSyntax" is on), colours it with the current colours of the stored preferences
// and writes the page. Answers the process exit code: 0 when written; 1 otherwise, with the
// reason in `message`. Reads the preferences and the syntax definitions itself (Prefs(),
// Languages()).
int ExportHtmlCommand(const std::string& output, const std::string& input, std::string& message);

} // namespace korv
