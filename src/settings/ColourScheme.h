// A named set of the 26 colour items. The scheme list always starts with the two built-in
// schemes, "(none)" and "Korvanel Standard", which are never stored; the user's own follow.
#pragma once

#include "settings/ColourItem.h"

#include <string>
#include <vector>

namespace korv {

struct ColourScheme {
    std::string name;
    bool builtIn = false;
    ColourTable items{};
};

inline constexpr char kNoColourSchemeName[] = "(none)";
inline constexpr char kStandardColourSchemeName[] = "Korvanel Standard";

// The built-in schemes with the system's colours resolved. "Korvanel Standard" is the shipped
// table; "(none)" draws all text as normal text and keeps only the colours that are not about
// the language: selection, margin, found text, and the print header and footer.
std::vector<ColourScheme> BuiltInColourSchemes();

} // namespace korv
