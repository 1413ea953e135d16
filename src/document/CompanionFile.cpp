/*
 * Finds the file that pairs with a given path by swapping its extension. Table lists, for each
 * extension, the companion extensions in the order they are tried. CompanionCandidates builds the
 * paths from the stem. FindCompanionFile keeps the first candidate that is a regular file.
 * OpenCompanionFile hands that path to the caller's open function, and tells the user when there
 * is no candidate or the open fails.
 */
#include "document/CompanionFile.h"

#include "platform/Format.h"
#include "platform/Prompter.h"
#include "platform/Sound.h"

#include <map>
#include <sys/stat.h>

namespace korv {
namespace {

const std::map<std::string, std::vector<std::string>>& Table() {
    static const std::vector<std::string> sources = {".c", ".cpp", ".cc", ".cxx", ".c++", ".C", ".m", ".mm"};
    static const std::vector<std::string> headers = {".h", ".hpp", ".hh", ".hxx", ".h++", ".H", ".inl"};
    // ".h" maps to every source extension, and ".inl" to every header extension. The other entries
    // list chosen subsets, so their order decides which existing file wins.
    static const std::map<std::string, std::vector<std::string>> table = {
        {".c", {".h"}},
        {".cpp", {".h", ".hpp", ".hh", ".hxx"}},
        {".cc", {".h", ".hh", ".hpp", ".hxx"}},
        {".cxx", {".h", ".hxx", ".hpp", ".hh"}},
        {".c++", {".h", ".h++", ".hpp"}},
        {".C", {".H", ".h", ".hpp"}},
        {".m", {".h"}},
        {".mm", {".h"}},
        {".h", sources},
        {".hpp", {".cpp", ".cc", ".cxx", ".c++"}},
        {".hh", {".cc", ".cpp", ".cxx"}},
        {".hxx", {".cxx", ".cpp", ".cc"}},
        {".h++", {".c++", ".cpp"}},
        {".H", {".C", ".cpp", ".cc"}},
        {".inl", headers},
        {".y", {".h", ".c"}},
        {".l", {".c"}},
        {".f", {".inc"}},
        {".inc", {".f", ".f90"}},
        {".ads", {".adb"}},
        {".adb", {".ads"}},
        {".ml", {".mli"}},
        {".mli", {".ml"}},
    };
    return table;
}

bool IsFile(const std::string& path) {
    struct stat info;
    // S_ISREG keeps a directory with a candidate's name from counting, and a failed stat (no such
    // path) answers false.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The extension from the last dot of the file name (after the last "/"), dot included.
std::string ExtensionOf(const std::string& path) {
    // Only the file name is searched, so "dir.x/file" has no extension. A name that starts with
    // its dot, as in "a/.profile", also has none.
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return std::string();
    return path.substr(dot);
}

} // namespace

const std::vector<std::string>& CompanionExtensions(const std::string& extension) {
    static const std::vector<std::string> none;
    const auto found = Table().find(extension);
    return found == Table().end() ? none : found->second;
}

std::vector<std::string> CompanionCandidates(const std::string& path) {
    const std::string extension = ExtensionOf(path);
    // For "src/a.cpp" the stem is "src/a", giving "src/a.h", "src/a.hpp" and so on. With no
    // extension the stem is the whole path, but the table has no entry for "", so there are no
    // candidates.
    const std::string stem = path.substr(0, path.size() - extension.size());
    std::vector<std::string> candidates;
    for (const std::string& other : CompanionExtensions(extension))
        candidates.push_back(stem + other);
    return candidates;
}

std::string FindCompanionFile(const std::string& path) {
    for (const std::string& candidate : CompanionCandidates(path)) {
        if (IsFile(candidate))
            return candidate;
    }
    return std::string();
}

bool OpenCompanionFile(const std::string& path, const std::function<bool(const std::string&)>& open) {
    const std::string companion = FindCompanionFile(path);
    if (companion.empty()) {
        PlaySound(SoundId::Refusal);
        return false;
    }
    if (open(companion))
        return true;
    CurrentPrompter().Message(
        StrFormat("Surprisingly, I can't open file\n\"%s\".\nMaybe someone else has it open?",
                  companion.c_str()),
        PromptIcon::Warning);
    return false;
}

} // namespace korv
