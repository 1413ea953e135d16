/*
 * Builds the two built-in colour schemes from the shipped table, with system colours resolved.
 */
#include "settings/ColourScheme.h"

namespace korv {

std::vector<ColourScheme> BuiltInColourSchemes() {
    ColourTable standard = ResolveSpecialColours(DefaultColourItems());
    ColourTable plain;
    for (int i = 0; i < kColourItemCount; ++i) {
        // Five items keep their standard colours. Every other item copies Normal text whole, so
        // none of them is bold or italic.
        switch (static_cast<ColourId>(i)) {
        case ColourId::SelectedText:
        case ColourId::Margin:
        case ColourId::FoundText:
        case ColourId::PrintHeader:
        case ColourId::PrintFooter:
            plain[i] = standard[i];
            break;
        default:
            plain[i] = standard[static_cast<int>(ColourId::NormalText)];
            break;
        }
    }
    // The builtIn flag makes Save skip both schemes; Load rebuilds them each time.
    return {ColourScheme{kNoColourSchemeName, true, plain},
            ColourScheme{kStandardColourSchemeName, true, standard}};
}

} // namespace korv
