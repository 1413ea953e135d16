// The machine's operators: A := A op R, with the value kinds each accepts. Operands an operator
// does not accept, and a zero divisor, give UNDEFINED; integers wrap on overflow.
#pragma once

#include "macro/MacroInstruction.h"
#include "macro/MacroValue.h"

#include <cstddef>

namespace korv {

// Returns false when a concatenation would be longer than `maxString` (the result is then
// UNDEFINED and the run must end).
bool MacroEval(MacroOperator op, const MacroValue& a, const MacroValue& r, MacroMemory* memory,
               size_t maxString, MacroValue& result);

} // namespace korv
