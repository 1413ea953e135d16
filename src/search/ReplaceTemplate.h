// How a replacement text is made from a match: the template of regular-expression replacements
// ($& and $n groups, backslash escapes), and keep case, which gives a plain replacement the
// case pattern of the text it replaces.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korv {

// `groups[0]` is the whole match; a group number that does not exist inserts nothing.
std::string ExpandReplaceTemplate(std::string_view replacement, const std::vector<std::string>& groups);

// The case patterns keep case recognises in a matched text.
enum class CasePattern { Upper, Lower, Capitalised, AsTyped };
CasePattern CasePatternOf(std::string_view matched);
std::string ApplyCasePattern(std::string_view replacement, CasePattern pattern);
inline std::string KeepCase(std::string_view replacement, std::string_view matched) {
    return ApplyCasePattern(replacement, CasePatternOf(matched));
}

} // namespace korv
