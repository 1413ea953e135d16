/*
 * Turns the compiler's types and symbols into text, and finds a record's member by name.
 * Description builds the tab-separated line of the map file for each symbol kind, and
 * ShortDescription builds the parenthesized form that messages use. Both write "void" wherever a
 * type pointer is null, and both fall back to the bare name for a kind their switch does not name.
 */
#include "macro/MacroSymbols.h"

#include "platform/Format.h"

namespace korv {

const char* MacroTypeFormName(MacroTypeForm form) {
    switch (form) {
    case MacroTypeForm::None:
        return "None";
    case MacroTypeForm::Scalar:
        return "Scalar";
    case MacroTypeForm::Array:
        return "Array";
    case MacroTypeForm::Record:
        return "Record";
    case MacroTypeForm::Reference:
        return "Reference";
    }
    // Reached only by a value outside the enumerators, which the switch alone would leave without
    // a result.
    return "None";
}

// Searches the members in declaration order, so with duplicate names the first one wins; an
// unknown name gives null.
const MacroMember* MacroType::Member(const std::string& memberName) const {
    for (const MacroMember& m : members)
        if (m.name == memberName)
            return &m;
    return nullptr;
}

std::string MacroSymbol::Description() const {
    const char* typeName = type ? type->name.c_str() : "void";
    switch (kind) {
    case MacroSymbolKind::Constant:
        return StrFormat("%s\t%s\t%s", name.c_str(), typeName, value.Text().c_str());
    case MacroSymbolKind::Type:
        // A type symbol shows its form, not its name; a null type counts as the form None.
        return StrFormat("%s\t%s", name.c_str(), MacroTypeFormName(type ? type->form : MacroTypeForm::None));
    case MacroSymbolKind::Variable:
        return StrFormat("%s\t%s", name.c_str(), typeName);
    case MacroSymbolKind::Method: {
        // The return type comes first, then the name. Example: a method foo returning int with one
        // parameter "int a" and varargs gives "int\tfoo (int a, void ...)".
        std::string text = StrFormat("%s\t%s (", typeName, name.c_str());
        for (size_t i = 0; i < parameters.size(); ++i) {
            if (i > 0)
                text += ", ";
            text += parameters[i].type ? parameters[i].type->name : "void";
            if (!parameters[i].name.empty())
                text += " " + parameters[i].name;
        }
        if (varargs)
            text += parameters.empty() ? "void ..." : ", void ...";
        return text + ")";
    }
    }
    return name;
}

std::string MacroSymbol::ShortDescription() const {
    const char* typeName = type ? type->name.c_str() : "void";
    switch (kind) {
    case MacroSymbolKind::Constant:
        return StrFormat("%s (%s value=%s)", name.c_str(), typeName, value.Text().c_str());
    case MacroSymbolKind::Type:
        return StrFormat("%s (%s)", name.c_str(), MacroTypeFormName(type ? type->form : MacroTypeForm::None));
    case MacroSymbolKind::Variable:
        return StrFormat("%s (%s)", name.c_str(), typeName);
    case MacroSymbolKind::Method:
        return StrFormat("%s (returning %s)", name.c_str(), typeName);
    }
    return name;
}

} // namespace korv
