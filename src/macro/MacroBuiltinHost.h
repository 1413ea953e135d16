// What the machine calls for a built-in function: the layer that implements the built-ins (editor
// commands, strings, files) answers here, so the machine itself knows no editor.
#pragma once

#include "macro/MacroValue.h"

#include <span>
#include <string>

namespace korv {

struct MacroBuiltinCall {
    int id = 0;
    std::string name;
    std::span<const MacroValue> args; // the top frame's arguments, argument 0 first
    MacroMemory* memory = nullptr;    // strings and arrays the built-in makes are charged here
    MacroValue result;
    bool hasResult = false; // set when the built-in returns a value: it goes to A
    bool stop = false;      // set to end the run after this call (AppExit)
    std::string error;      // set to end the run with this message (a file error)
};

class MacroBuiltinHost {
public:
    virtual ~MacroBuiltinHost() = default;
    virtual void CallBuiltin(MacroBuiltinCall& call) = 0;
};

} // namespace korv
