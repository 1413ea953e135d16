// The compiler's types and symbols: scalar, record, array and reference types, and the constants,
// types, variables and methods that names stand for, with the texts the map file and messages
// give them.
#pragma once

#include "macro/MacroValue.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace korv {

enum class MacroTypeForm { None, Scalar, Array, Record, Reference };
// "None", "Scalar", "Array", "Record", "Reference".
const char* MacroTypeFormName(MacroTypeForm form);

struct MacroType;

struct MacroMember {
    std::string name;
    MacroType* type = nullptr;
    int index = 0;
};

struct MacroType {
    std::string name;
    MacroTypeForm form = MacroTypeForm::None;
    MacroType* element = nullptr;     // arrays
    std::vector<MacroMember> members; // records, in declaration order
    MacroType* arrayOf = nullptr;     // the array type of this element type, once made

    const MacroMember* Member(const std::string& memberName) const;
};

enum class MacroSymbolKind { Constant, Type, Variable, Method };
enum class MacroStorage { Global, Local, Argument };

struct MacroParameter {
    MacroType* type = nullptr; // null: written "void" (the "..." of a built-in)
    std::string name;
};

struct MacroSymbol {
    std::string name;
    MacroSymbolKind kind = MacroSymbolKind::Variable;
    MacroType* type = nullptr; // constant and variable type, method return type, the type itself
    MacroValue value;          // constants
    MacroStorage storage = MacroStorage::Global;
    int index = 0;            // slot in the storage area
    bool isReference = false; // a variable declared with "&"
    std::vector<MacroParameter> parameters;
    bool varargs = false; // the parameter list ends in "..."
    int address = -1;     // code address of the body; -1 while there is none
    int builtin = 0;      // built-in identifier, 0 for a method of the macro
    int locals = 0;       // local slots of the method's frame

    // The map file's line ("%s\t%s" and the like) and the short form messages use.
    std::string Description() const;
    std::string ShortDescription() const;
};

// One scope: names to symbols, and the order they were declared in.
struct MacroScope {
    std::unordered_map<std::string, MacroSymbol*> names;
    std::vector<MacroSymbol*> order;
};

} // namespace korv
