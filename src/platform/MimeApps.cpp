/*
 * Looks up and edits MIME default applications in freedesktop list files. EntryOf finds a type's
 * value inside one named group. FirstInstalled picks the first id of that value whose desktop file
 * FindDesktopEntry finds. DefaultApplication walks the desktop-specific and common mimeapps.list
 * files, then each folder's defaults.list and mimeinfo.cache. Writing touches only the user's
 * mimeapps.list, which is rebuilt line by line and written atomically.
 */
#include "platform/MimeApps.h"

#include "platform/Paths.h"
#include "platform/XdgFolders.h"

#include <cstdlib>
#include <sstream>
#include <vector>

namespace korv {

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Stripping the carriage return of CRLF files lets group and key comparisons see the same
        // text.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The value of `type` in the group `group` of a list file.
std::optional<std::string> EntryOf(const std::string& text, const std::string& group,
                                   const std::string& type) {
    bool inGroup = false;
    for (const std::string& line : Lines(text)) {
        if (!line.empty() && line[0] == '[') {
            // A header must match exactly, brackets included; a later group with the same name is
            // searched again.
            inGroup = line == group;
            continue;
        }
        if (inGroup && line.size() > type.size() && line.compare(0, type.size(), type) == 0) {
            // The key counts only when its next non-space character is '=', so "text/x-c" does not
            // match a line starting "text/x-csrc=".
            size_t equals = line.find_first_not_of(' ', type.size());
            if (equals != std::string::npos && line[equals] == '=')
                return line.substr(line.find_first_not_of(' ', equals + 1) == std::string::npos
                                       ? line.size()
                                       : line.find_first_not_of(' ', equals + 1));
        }
    }
    return std::nullopt;
}

// The first id of the list whose desktop file exists.
std::string FirstInstalled(const std::string& list) {
    std::stringstream ids(list);
    std::string id;
    // Empty pieces are skipped. For "gone.desktop;korvanel.desktop;", when only the second file
    // exists, the answer is korvanel.desktop.
    while (std::getline(ids, id, ';'))
        if (!id.empty() && !FindDesktopEntry(id).empty())
            return id;
    return "";
}

std::vector<std::string> ListFiles(const char* name) {
    // The desktop's own list ("gnome-mimeapps.list") before the common one, in each folder.
    std::vector<std::string> prefixes;
    if (const char* desktops = std::getenv("XDG_CURRENT_DESKTOP")) {
        std::stringstream parts(desktops);
        std::string part;
        while (std::getline(parts, part, ':'))
            if (!part.empty()) {
                // Desktop names are lowercased, ASCII only. With XDG_CURRENT_DESKTOP=GNOME:ubuntu
                // each folder yields gnome-mimeapps.list, ubuntu-mimeapps.list and then
                // mimeapps.list.
                for (char& c : part)
                    if (c >= 'A' && c <= 'Z')
                        c = static_cast<char>(c - 'A' + 'a');
                prefixes.push_back(part + "-");
            }
    }
    prefixes.push_back("");
    std::vector<std::string> folders = {XdgConfigHome()};
    for (const std::string& folder : XdgConfigDirs())
        folders.push_back(folder);
    folders.push_back(XdgDataHome() + "/applications");
    for (const std::string& folder : XdgDataDirs())
        folders.push_back(folder + "/applications");
    std::vector<std::string> files;
    for (const std::string& folder : folders)
        for (const std::string& prefix : prefixes)
            files.push_back(folder + "/" + prefix + name);
    return files;
}

} // namespace

std::string FindDesktopEntry(const std::string& desktopId) {
    // An id with a slash is refused, so it cannot name a file outside the applications folders.
    if (desktopId.empty() || desktopId.find('/') != std::string::npos)
        return "";
    std::vector<std::string> folders = {XdgDataHome()};
    for (const std::string& folder : XdgDataDirs())
        folders.push_back(folder);
    for (const std::string& folder : folders) {
        const std::string path = folder + "/applications/" + desktopId;
        if (FileExists(path))
            return path;
    }
    return "";
}

std::string DefaultApplication(const std::string& type) {
    for (const std::string& file : ListFiles("mimeapps.list")) {
        std::string text;
        if (!ReadWholeFile(file, text))
            continue;
        // A file whose entry lists only uninstalled ids does not end the search; the next list
        // file is tried.
        if (auto entry = EntryOf(text, "[Default Applications]", type))
            if (std::string id = FirstInstalled(*entry); !id.empty())
                return id;
    }
    std::vector<std::string> folders = {XdgDataHome()};
    for (const std::string& folder : XdgDataDirs())
        folders.push_back(folder);
    // Then, folder by folder, the old defaults list and the cache of what each program can open
    // (its first program), as xdg-mime falls back on them.
    for (const std::string& folder : folders) {
        // Within each folder defaults.list comes before mimeinfo.cache, and the user's data folder
        // comes before the system ones.
        for (const auto& [file, group] : {std::pair{"defaults.list", "[Default Applications]"},
                                          std::pair{"mimeinfo.cache", "[MIME Cache]"}}) {
            std::string text;
            if (!ReadWholeFile(folder + "/applications/" + file, text))
                continue;
            if (auto entry = EntryOf(text, group, type))
                if (std::string id = FirstInstalled(*entry); !id.empty())
                    return id;
        }
    }
    return "";
}

std::string UserMimeAppsPath() {
    return XdgConfigHome() + "/mimeapps.list";
}

std::optional<std::string> UserDefaultEntry(const std::string& type) {
    std::string text;
    if (!ReadWholeFile(UserMimeAppsPath(), text))
        return std::nullopt;
    // An absent file and a missing entry both give nothing; an entry with an empty value gives "".
    return EntryOf(text, "[Default Applications]", type);
}

bool SetUserDefaultEntry(const std::string& type, const std::optional<std::string>& value) {
    std::string text;
    const bool exists = ReadWholeFile(UserMimeAppsPath(), text);
    if (!exists && FileExists(UserMimeAppsPath()))
        return false; // there but unreadable: never overwrite what cannot be kept
    std::vector<std::string> lines = Lines(text);
    std::vector<std::string> out;
    bool inGroup = false;
    bool sawGroup = false;
    bool written = false;
    const std::string prefix = type + "=";
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!line.empty() && line[0] == '[') {
            if (inGroup && value && !written) {
                // The group ends: the entry goes at its end, before any blank lines.
                size_t at = out.size();
                while (at > 0 && out[at - 1].empty())
                    --at;
                out.insert(out.begin() + static_cast<long>(at), prefix + *value);
                written = true;
            }
            inGroup = line == "[Default Applications]";
            sawGroup = sawGroup || inGroup;
            out.push_back(line);
            continue;
        }
        // The first line for the type is replaced in place and any later one is dropped; with no
        // value all of them are dropped, which removes the entry.
        if (inGroup && line.compare(0, prefix.size(), prefix) == 0) {
            if (value && !written)
                out.push_back(prefix + *value);
            written = written || value.has_value();
            continue; // a second entry of the type would only confuse
        }
        out.push_back(line);
    }
    // This is reached only when the group is the file's last or does not exist; a new group is set
    // off from earlier text by one blank line.
    if (value && !written) {
        if (!sawGroup) {
            if (!out.empty() && !out.back().empty())
                out.push_back("");
            out.push_back("[Default Applications]");
        }
        out.push_back(prefix + *value);
    }
    std::string result;
    // Every line ends with a plain newline, so a CRLF file is written back with LF endings.
    for (const std::string& line : out)
        result += line + "\n";
    return WriteFileAtomically(UserMimeAppsPath(), result);
}

} // namespace korv
