/*
 * Translates a tags generator's one-letter kind into a TagType through per-language tables, and
 * converts kinds and access levels to and from text. TagTypeFor looks up the language by name and
 * then the letter within it, both case-sensitively, and answers None when either is missing.
 * IsKeptTagType then filters the mapped kinds: Local, Namespace, Prototype, Typedef, Union and
 * External are recognised here but not kept.
 */
#include "tags/TagKinds.h"

#include <cstring>
#include <map>
#include <utility>

namespace korv {

namespace {

using Letters = std::map<char, TagType>;

// C and C++ share their letters.
Letters CLetters() {
    // Builds a fresh map on each call; KindTable calls it twice, so "C" and "C++" get equal but
    // separate copies.
    return {{'c', TagType::Class},     {'d', TagType::Define},      {'e', TagType::Enumerator},
            {'f', TagType::Function},  {'g', TagType::Enumeration}, {'l', TagType::Local},
            {'m', TagType::MemberVar}, {'n', TagType::Namespace},   {'p', TagType::Prototype},
            {'s', TagType::Struct},    {'t', TagType::Typedef},     {'u', TagType::Union},
            {'v', TagType::Variable},  {'x', TagType::External}};
}

// A function-local static, so the table is built once, on the first call, and C++ initialises it
// only once even when several threads reach it together; std::less<> lets find take a string_view
// without building a std::string.
const std::map<std::string, Letters, std::less<>>& KindTable() {
    // An explicit None entry, such as Assembler's 'l' and 'm', and the empty maps of Makefile and
    // SML, give the same None as a missing letter, so those tags are all dropped.
    static const std::map<std::string, Letters, std::less<>> table = {
        {"Assembler",
         {{'d', TagType::Define}, {'l', TagType::None}, {'m', TagType::None}, {'t', TagType::Struct}}},
        {"Asp", {{'f', TagType::Function}, {'s', TagType::Function}, {'v', TagType::Variable}}},
        {"Awk", {{'f', TagType::Function}}},
        {"C", CLetters()},
        {"C++", CLetters()},
        {"C#",
         {{'c', TagType::Class},
          {'d', TagType::Define},
          {'e', TagType::Enumerator},
          {'g', TagType::Enumeration},
          {'l', TagType::Local},
          {'m', TagType::Function},
          {'n', TagType::Namespace},
          {'s', TagType::Struct},
          {'t', TagType::Typedef}}},
        {"Eiffel", {{'c', TagType::Class}}},
        {"Erlang", {{'d', TagType::Define}, {'f', TagType::Function}}},
        {"Fortran", {{'f', TagType::Function}}},
        {"Fortran 90", {{'f', TagType::Function}}},
        {"Java",
         {{'c', TagType::Class},
          {'f', TagType::Variable},
          {'i', TagType::Class},
          {'l', TagType::Local},
          {'m', TagType::Function}}},
        {"Lisp", {{'f', TagType::Function}}},
        {"Lua", {{'f', TagType::Function}}},
        {"Makefile", {}},
        {"Pascal", {{'f', TagType::Function}, {'p', TagType::Function}}},
        {"Perl", {{'s', TagType::Function}}},
        {"PHP",
         {{'c', TagType::Class}, {'d', TagType::Define}, {'f', TagType::Function}, {'v', TagType::Variable}}},
        {"Python", {{'c', TagType::Class}, {'f', TagType::Function}, {'m', TagType::MemberVar}}},
        {"Ruby", {{'c', TagType::Class}, {'f', TagType::Function}}},
        {"Scheme", {{'f', TagType::Function}}},
        {"Shell", {{'f', TagType::Function}}},
        {"SML", {}},
        {"SQL",
         {{'f', TagType::Function},
          {'l', TagType::Local},
          {'p', TagType::Function},
          {'v', TagType::Variable}}},
        {"Tcl", {{'c', TagType::Class}, {'m', TagType::Function}, {'p', TagType::Function}}},
        {"Vera",
         {{'c', TagType::Class},
          {'d', TagType::Define},
          {'e', TagType::Enumerator},
          {'f', TagType::Function},
          {'g', TagType::Enumeration},
          {'l', TagType::Local},
          {'m', TagType::MemberVar},
          {'P', TagType::Prototype},
          {'T', TagType::Typedef},
          {'v', TagType::Variable},
          {'x', TagType::External}}},
        {"Verilog", {{'f', TagType::Function}}},
        {"Vim", {{'f', TagType::Function}, {'v', TagType::Variable}}},
    };
    return table;
}

} // namespace

// None and Local have no case, so they, like any out-of-range code, come out as "Invalid".
const char* TagTypeName(TagType type) {
    switch (type) {
    case TagType::Class:
        return "Class";
    case TagType::Define:
        return "Define";
    case TagType::Function:
        return "Function";
    case TagType::Variable:
        return "Variable";
    case TagType::Enumeration:
        return "Enumeration";
    case TagType::Enumerator:
        return "Enumerator";
    case TagType::MemberVar:
        return "MemberVar";
    case TagType::Namespace:
        return "Namespace";
    case TagType::Prototype:
        return "Prototype";
    case TagType::Struct:
        return "Struct";
    case TagType::Typedef:
        return "Typedef";
    case TagType::Union:
        return "Union";
    case TagType::External:
        return "External";
    default:
        return "Invalid";
    }
}

// Any value outside the three named levels, Global itself or a code such as 7, reads as "Global".
const char* TagAccessName(TagAccess access) {
    switch (access) {
    case TagAccess::Public:
        return "Public";
    case TagAccess::Protected:
        return "Protected";
    case TagAccess::Private:
        return "Private";
    default:
        return "Global";
    }
}

// Exact, case-sensitive comparison: "Public", or the empty view that an absent field gives, both
// yield Global.
TagAccess TagAccessFromText(std::string_view text) {
    if (text == "public")
        return TagAccess::Public;
    if (text == "protected")
        return TagAccess::Protected;
    if (text == "private")
        return TagAccess::Private;
    return TagAccess::Global;
}

// An unknown language, including the "" that LanguageOfFile answers for an unrecognised file,
// gives None before the letter is tried. Example: ("Java", 'i') gives Class, while ("Vera", 'p')
// gives None because Vera lists only upper-case 'P'.
TagType TagTypeFor(std::string_view language, char letter) {
    const auto& table = KindTable();
    const auto lang = table.find(language);
    if (lang == table.end())
        return TagType::None;
    const auto it = lang->second.find(letter);
    return it == lang->second.end() ? TagType::None : it->second;
}

// Both AddTagLine and TagsDatabase::Add refuse any kind for which this answers false, so None and
// the unlisted kinds never reach the database.
bool IsKeptTagType(TagType type) {
    switch (type) {
    case TagType::Class:
    case TagType::Define:
    case TagType::Function:
    case TagType::Variable:
    case TagType::Enumeration:
    case TagType::Enumerator:
    case TagType::MemberVar:
    case TagType::Struct:
        return true;
    default:
        return false;
    }
}

} // namespace korv
