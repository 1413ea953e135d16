// The kinds of tags the database keeps, their names, and the table that turns the generator's
// one-letter kind into one of them, keyed by the language name of our syntax definitions.
#pragma once

#include <string>
#include <string_view>

namespace korv {

enum class TagType : int {
    None = 0,
    Class = 1,
    Define = 2,
    Function = 3,
    Variable = 4,
    Enumeration = 5,
    Enumerator = 6,
    Local = 7,
    MemberVar = 8,
    Namespace = 9,
    Prototype = 10,
    Struct = 11,
    Typedef = 12,
    Union = 13,
    External = 14,
};

enum class TagAccess : int { Global = 0, Public = 1, Protected = 2, Private = 3 };

// "Class", "Define" ... "External"; "Invalid" for 0, 7 and any other code.
const char* TagTypeName(TagType type);
// "Global", "Public", "Protected", "Private".
const char* TagAccessName(TagAccess access);
// The value of an "access" field: "public", "protected", "private"; anything else is global.
TagAccess TagAccessFromText(std::string_view text);

// The kind for the letter in the language (names as in data/Syntax: "C", "C++", "Assembler",
// "Shell" ...); None when the language or the letter is not in the table. Letters are
// case-sensitive.
TagType TagTypeFor(std::string_view language, char letter);

// The kinds that are kept: class-like containers, defines, functions, variables, enumerators.
bool IsKeptTagType(TagType type);
// Class, Struct and Enumeration: entries that hold members.
inline bool IsContainerTagType(TagType type) {
    return type == TagType::Class || type == TagType::Struct || type == TagType::Enumeration;
}

} // namespace korv
