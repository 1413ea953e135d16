/*
 * Finds the macro files of a user folder and a shipped folder and maps names to them without
 * regard to case. Refresh clears the state and lists the user folder first, so a user file takes
 * its key before the shipped file of that name is reached. Names that two files of one tree share
 * in different case go into a clash table instead. Resolve, RecordPath, Exists and Macros only
 * read this state, so they see the folders as of the last Refresh.
 */
#include "macro/MacroFolder.h"

#include "platform/Format.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace korv {

std::string LowerName(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

namespace {

// n is 5, the extension without its terminator: 'a.PMAC' matches, and so does the bare '.pmac'.
bool HasMacroExtension(const std::string& fileName) {
    const size_t n = sizeof(kMacroExtension) - 1;
    return fileName.size() >= n && LowerName(fileName.substr(fileName.size() - n)) == kMacroExtension;
}

// The name's parts between "\" (or "/").
std::vector<std::string> NameParts(const std::string& name) {
    // Starts with one empty part, so every separator opens a new part: 'a\b' gives 'a' and 'b',
    // while two separators in a row or one at the end give an empty part, which ValidName refuses.
    std::vector<std::string> parts(1);
    for (const char c : name) {
        if (c == '\\' || c == '/')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

} // namespace

MacroFolder::MacroFolder(std::string userFolder, std::string shippedFolder)
    : m_user(std::move(userFolder)), m_shipped(std::move(shippedFolder)) {}

bool MacroFolder::ValidName(const std::string& name, std::string* error) {
    auto refuse = [&](const char* why) {
        if (error)
            *error = StrFormat("The macro name '%s' %s", name.c_str(), why);
        return false;
    };
    // The empty name skips the part checks; PathIn turns it into the bare '.pmac' file, the quick
    // macro.
    if (name.empty())
        return true;
    if (name.find('\0') != std::string::npos)
        return refuse("holds a NUL character");
    if (name[0] == '\\' || name[0] == '/')
        return refuse("starts with a folder separator");
    for (const std::string& part : NameParts(name)) {
        if (part.empty())
            return refuse("has an empty part");
        if (part == "." || part == "..")
            return refuse("leads out of the macro folder");
    }
    return true;
}

// Every part but the last becomes a subfolder and the last gets the extension, spelled as given:
// 'tools\fmt' in folder U is JoinPath(JoinPath(U, "tools"), "fmt.pmac").
std::string MacroFolder::PathIn(const std::string& folder, const std::string& name) const {
    std::string path = folder;
    const std::vector<std::string> parts = NameParts(name);
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        path = JoinPath(path, parts[i]);
    return JoinPath(path, parts.back() + kMacroExtension);
}

// Walks one tree depth first from a stack, sorting each folder's entries so the walk comes out the
// same on every run; the root is depth 0 and subfolders down to depth 15 are entered.
void MacroFolder::List(const std::string& root, bool user) {
    struct Pending {
        std::string folder;
        std::string prefix;
        int depth;
    };
    std::vector<Pending> pending{{root, "", 0}};
    // Spans this root's whole tree, keyed with the subfolder prefix, so 'A\x' and 'a\x' clash; a
    // user file and a shipped file never clash, since each List call starts it empty.
    std::map<std::string, std::string> seen; // this folder's lower-cased names
    size_t files = 0;
    while (!pending.empty() && files < kMaxFiles) {
        Pending at = std::move(pending.back());
        pending.pop_back();
        DIR* dir = ::opendir(at.folder.c_str());
        if (!dir)
            continue;
        std::vector<std::string> entries;
        while (dirent* entry = ::readdir(dir))
            entries.emplace_back(entry->d_name);
        ::closedir(dir);
        std::sort(entries.begin(), entries.end());
        for (const std::string& entry : entries) {
            if (entry == "." || entry == ".." || files >= kMaxFiles)
                continue;
            const std::string path = JoinPath(at.folder, entry);
            struct stat link;
            // lstat, so a link to a folder is not entered; it then fails the regular-file test
            // below, while a link to a regular .pmac file is listed.
            if (::lstat(path.c_str(), &link) != 0)
                continue;
            if (S_ISDIR(link.st_mode)) {
                // A name part cannot hold the separator, so such folders cannot be named.
                if (at.depth + 1 < kMaxDepth && entry.find('\\') == std::string::npos)
                    pending.push_back({path, at.prefix + entry + "\\", at.depth + 1});
                continue;
            }
            struct stat target;
            if (!HasMacroExtension(entry) || ::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode))
                continue;
            // The quick macro (nothing before the first dot) is not a listed macro.
            if (entry[0] == '.' || entry.find('\\') != std::string::npos)
                continue;
            const std::string name =
                at.prefix + entry.substr(0, entry.size() - (sizeof(kMacroExtension) - 1));
            const std::string key = LowerName(name);
            // Counted before the clash test, so clashing files use up kMaxFiles too.
            ++files;
            auto clash = seen.find(key);
            if (clash != seen.end()) {
                // emplace keeps the first text for a key, so a third spelling adds nothing.
                m_clashes.emplace(key, StrFormat("'%s' and '%s'", clash->second.c_str(), name.c_str()));
                continue;
            }
            seen.emplace(key, name);
            if (m_byKey.count(key))
                continue; // the user's own macro hides the shipped one
            m_byKey.emplace(key, Listed{{name, path}, user});
        }
    }
}

void MacroFolder::Refresh() {
    m_byKey.clear();
    m_clashes.clear();
    List(m_user, true);
    if (!m_shipped.empty() && m_shipped != m_user)
        List(m_shipped, false);
}

std::vector<MacroFile> MacroFolder::Macros() const {
    std::vector<MacroFile> out;
    for (const auto& [key, listed] : m_byKey)
        out.push_back(listed.file);
    return out;
}

std::vector<std::string> MacroFolder::Clashes() const {
    std::vector<std::string> out;
    for (const auto& [key, text] : m_clashes)
        out.push_back(text);
    return out;
}

bool MacroFolder::Exists(const std::string& name) const {
    return m_byKey.count(LowerName(name)) != 0;
}

// Validation first, then clashes, then the listing; an unlisted name still yields a path in the
// user's folder, which need not exist.
std::string MacroFolder::Resolve(const std::string& name, std::string* error) const {
    if (!ValidName(name, error))
        return {};
    const std::string key = LowerName(name);
    if (auto clash = m_clashes.find(key); clash != m_clashes.end()) {
        if (error)
            *error =
                StrFormat("Two macro files answer to the name '%s': %s", name.c_str(), clash->second.c_str());
        return {};
    }
    auto it = m_byKey.find(key);
    if (it != m_byKey.end())
        return it->second.file.path;
    return PathIn(m_user, name);
}

std::string MacroFolder::RecordPath(const std::string& name, std::string* error) const {
    if (!ValidName(name, error))
        return {};
    auto it = m_byKey.find(LowerName(name));
    // A listed shipped macro is not reused: recording under its name writes a new file in the
    // user's folder, which hides the shipped one at the next Refresh.
    if (it != m_byKey.end() && it->second.user)
        return it->second.file.path;
    return PathIn(m_user, name);
}

bool MacroFolder::InstallSamples(std::string* error) const {
    std::error_code code;
    // Runs only when the user's folder is missing; an existing one, even empty, is left alone and
    // counts as success.
    if (m_user.empty() || m_shipped.empty() || std::filesystem::exists(m_user, code))
        return true;
    std::filesystem::create_directories(m_user, code);
    if (code) {
        if (error)
            *error =
                StrFormat("Cannot create the macro folder '%s': %s", m_user.c_str(), code.message().c_str());
        return false;
    }
    DIR* dir = ::opendir(m_shipped.c_str());
    if (!dir)
        return true;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    ::closedir(dir);
    bool ok = true;
    // Only the shipped folder's top level is copied; skip_existing leaves files in place, and
    // after a failed copy the loop goes on with `error` holding the last failure.
    for (const std::string& name : names) {
        const std::string from = JoinPath(m_shipped, name);
        struct stat status;
        if (!HasMacroExtension(name) || ::stat(from.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        std::filesystem::copy_file(from, JoinPath(m_user, name), std::filesystem::copy_options::skip_existing,
                                   code);
        if (code) {
            ok = false;
            if (error)
                *error = StrFormat("Cannot copy the macro '%s': %s", name.c_str(), code.message().c_str());
        }
    }
    return ok;
}

} // namespace korv
