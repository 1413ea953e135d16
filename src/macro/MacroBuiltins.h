// The signature table of the built-in functions every macro can call: identifier, name, return
// type name and parameter list as written in a declaration. The compiler declares them from it;
// the layer that implements them answers the machine's calls by identifier.
#pragma once

#include <vector>

namespace korv {

struct MacroBuiltinSignature {
    int id;
    const char* name;
    const char* returns;
    const char* parameters; // "(string sPath, string sFormat)", "()", "(string format , ...)"
};

// The native built-ins (39000 to 39029) and the editing commands callable from a macro, the
// latter with their command identifiers; 102 rows in all.
const std::vector<MacroBuiltinSignature>& MacroBuiltinSignatures();

} // namespace korv
