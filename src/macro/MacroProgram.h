// A compiled macro: the instruction list, the number of global slots and the macro's name.
#pragma once

#include "macro/MacroInstruction.h"

#include <string>
#include <vector>

namespace korv {

struct MacroProgram {
    std::vector<MacroInstruction> code;
    int globals = 0;
    std::string name;

    // Every instruction on a line of its own: "%5d  %s\n" with its index and its text.
    std::string Listing() const;
};

} // namespace korv
