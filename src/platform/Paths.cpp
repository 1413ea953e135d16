/*
 * Splits, joins and normalizes slash-separated paths as plain text, and locates the program's
 * folders. FileNamePart is the base for the extension helpers. AbsolutePath joins a relative path
 * onto CurrentFolder and then resolves "." and ".." without consulting the file system, so
 * symbolic links are not followed. DataFolder builds on ProgramFolder and IsDirectory to pick
 * where shipped files live.
 */
#include "platform/Paths.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korv {

std::string FileNamePart(const std::string& path) {
    size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string FolderPart(const std::string& path) {
    size_t cut = path.find_last_of('/');
    if (cut == std::string::npos)
        return std::string();
    // A file directly in the root keeps "/" as its folder rather than an empty string: "/a.c"
    // gives "/".
    if (cut == 0)
        return "/";
    return path.substr(0, cut);
}

std::string ExtensionOrName(const std::string& path) {
    std::string name = FileNamePart(path);
    // Only the last dot counts, so "x.tar.gz" gives ".gz"; ".profile" has its dot at 0 and gives
    // the whole name.
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(dot);
}

std::string Extension(const std::string& path) {
    std::string name = FileNamePart(path);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    // An absolute name ignores the folder and an empty folder leaves the name unchanged; a folder
    // already ending in "/" gets no second separator.
    if (folder.empty() || IsAbsolutePath(name))
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

bool IsAbsolutePath(const std::string& path) {
    return !path.empty() && path[0] == '/';
}

std::string CurrentFolder() {
    std::vector<char> buffer(4096);
    // On any failure the buffer doubles and getcwd is tried again; after a failed try with a
    // buffer over 1 MiB the result is empty.
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()))
            return std::string(buffer.data());
        if (buffer.size() > (1u << 20))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

std::string AbsolutePath(const std::string& path) {
    std::string full = IsAbsolutePath(path) ? path : JoinPath(CurrentFolder(), path);
    std::vector<std::string> parts;
    size_t start = 0;
    // The "<=" makes the text after the last slash count as a part too. Empty parts from doubled
    // or trailing slashes and "." are dropped, and ".." removes one part but never climbs above
    // the root: "/a//b/./../c" gives "/a/c", and "/.." gives "/".
    while (start <= full.size()) {
        size_t end = full.find('/', start);
        if (end == std::string::npos)
            end = full.size();
        std::string part = full.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

std::string ProgramFolder() {
    std::vector<char> buffer(4096);
    // readlink does not terminate its text, so the returned length bounds the string; when the
    // link cannot be read the current folder is used instead.
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return CurrentFolder();
    return FolderPart(std::string(buffer.data(), static_cast<size_t>(n)));
}

std::string DataFolder() {
    std::string beside = ProgramFolder();
    if (IsDirectory(JoinPath(beside, "Syntax")))
        return beside;
    // The prefix is the parent of the program's folder: a program in /usr/bin looks in
    // /usr/share/korvanel.
    std::string shared = JoinPath(FolderPart(beside), "share/korvanel");
    if (IsDirectory(shared))
        return shared;
    return beside;
}

std::string SyntaxFolder() {
    return JoinPath(DataFolder(), "Syntax");
}

std::string TempFolder() {
    // An empty variable counts as unset and the next one is tried.
    for (const char* name : {"TEMP", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return "/tmp";
}

bool FileExists(const std::string& path) {
    struct stat info;
    // Only regular files count; stat follows symbolic links, so a link to a regular file counts as
    // well.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsDirectory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace korv
