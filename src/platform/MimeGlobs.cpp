/*
 * Keeps the literal patterns of the freedesktop globs2 files and answers which MIME type an
 * extension or name gets and which names share a type. Load clears the list and refills it from
 * each data folder in order, the user's first. AddText parses one file's lines, and TypeOf and
 * NamesOf search the loaded list.
 */
#include "platform/MimeGlobs.h"

#include "platform/XdgFolders.h"

#include <algorithm>
#include <sstream>

namespace korv {

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool HasWildcard(const std::string& text) {
    return text.find_first_of("*?[") != std::string::npos;
}

} // namespace

std::string LiteralGlobName(const std::string& pattern) {
    // "*.c" becomes ".c" and "Makefile" stays as it is; "*.tar.*", "*." and any other pattern with
    // a wildcard give "" and are not kept.
    if (pattern.size() > 2 && pattern.compare(0, 2, "*.") == 0 && !HasWildcard(pattern.substr(2)))
        return pattern.substr(1);
    if (!pattern.empty() && !HasWildcard(pattern))
        return pattern;
    return "";
}

void MimeGlobs::Load() {
    m_globs.clear();
    std::vector<std::string> folders = {XdgDataHome()};
    for (const std::string& folder : XdgDataDirs())
        folders.push_back(folder);
    for (const std::string& folder : folders) {
        std::string text;
        if (ReadWholeFile(folder + "/mime/globs2", text))
            AddText(text);
    }
}

void MimeGlobs::AddText(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // weight:type:pattern[:flags[:...]]
        std::vector<std::string> fields;
        std::stringstream parts(line);
        std::string part;
        while (std::getline(parts, part, ':'))
            fields.push_back(part);
        // Lines with fewer than three fields, or a type without a slash, are skipped, as are lines
        // whose weight is not a number.
        if (fields.size() < 3 || fields[1].find('/') == std::string::npos)
            continue;
        int weight = 50;
        try {
            weight = std::stoi(fields[0]);
        } catch (...) {
            continue;
        }
        const std::string name = LiteralGlobName(fields[2]);
        if (name.empty())
            continue;
        // The cs flag makes the name match only in its exact spelling.
        const bool cs = fields.size() > 3 && fields[3].find("cs") != std::string::npos;
        m_globs.push_back({weight, fields[1], name, cs});
    }
}

std::string MimeGlobs::TypeOf(const std::string& extensionOrName) const {
    const Glob* best = nullptr;
    const std::string lower = Lower(extensionOrName);
    for (const Glob& glob : m_globs) {
        const bool matches = glob.caseSensitive ? glob.name == extensionOrName : Lower(glob.name) == lower;
        if (!matches)
            continue;
        // A case-sensitive match ("*.C" of C++) is the closer one at equal weight.
        if (!best || glob.weight > best->weight ||
            (glob.weight == best->weight && glob.caseSensitive && !best->caseSensitive))
            best = &glob;
    }
    return best ? best->type : "";
}

std::vector<std::string> MimeGlobs::NamesOf(const std::string& type) const {
    std::vector<std::string> names;
    for (const Glob& glob : m_globs)
        if (glob.type == type && std::find(names.begin(), names.end(), glob.name) == names.end())
            names.push_back(glob.name);
    return names;
}

} // namespace korv
