// A tag's search locator as a search: the generator's "/^...$/" turned into a regular
// expression that matches the text literally, and the line of a text it finds.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace korv {

// "/^if (a || b) {$/" -> "^if \(a \|\| b\) \{$": the slashes removed, the generator's "\/" and
// "\\" undone, every other regular-expression character escaped; only a leading "^" and a
// trailing "$" stay anchors.
std::string TagPatternToRegex(std::string_view pattern);

// The first line (zero-based) of `lineCount` lines, read through `lineAt`, that the tag's search
// pattern matches; -1 when none does.
int FindTagPatternLine(std::string_view pattern, int lineCount,
                       const std::function<std::string_view(int)>& lineAt);

} // namespace korv
