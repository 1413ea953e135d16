/*
 * Resolves the freedesktop base folders from the environment, with fixed fallbacks, and reads and
 * writes small files whole. Writes go to a sibling temporary file that is then renamed over the
 * target, so the target is replaced in one step.
 */
#include "platform/XdgFolders.h"

#include "platform/Paths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace korv {

namespace {

std::string Home() {
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to "/", so the defaults become "/.local/share" and
    // "/.config".
    return home && *home ? home : "/";
}

std::string Variable(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    // The base-directory rules of freedesktop.org: a relative path in the variable is ignored.
    return value && *value == '/' ? value : fallback;
}

std::vector<std::string> List(const char* name, const std::vector<std::string>& fallback) {
    const char* value = std::getenv(name);
    if (!value || !*value)
        return fallback;
    std::vector<std::string> out;
    std::stringstream parts(value);
    std::string part;
    // Splits the list on colons. Empty and relative entries are skipped, and one trailing slash is
    // dropped, so "/usr/share/:" gives "/usr/share" while "/" stays "/". A list with no usable
    // entry gives the fallback.
    while (std::getline(parts, part, ':'))
        if (!part.empty() && part[0] == '/')
            out.push_back(part.size() > 1 && part.back() == '/' ? part.substr(0, part.size() - 1) : part);
    return out.empty() ? fallback : out;
}

} // namespace

std::string XdgDataHome() {
    return Variable("XDG_DATA_HOME", Home() + "/.local/share");
}

std::vector<std::string> XdgDataDirs() {
    return List("XDG_DATA_DIRS", {"/usr/local/share", "/usr/share"});
}

std::string XdgConfigHome() {
    return Variable("XDG_CONFIG_HOME", Home() + "/.config");
}

std::vector<std::string> XdgConfigDirs() {
    return List("XDG_CONFIG_DIRS", {"/etc/xdg"});
}

bool WriteFileAtomically(const std::string& path, const std::string& text) {
    std::error_code error;
    // The error code is not checked; a folder that could not be made shows up when the temporary
    // file fails to open.
    std::filesystem::create_directories(FolderPart(path), error);
    // The temporary file sits beside the target so the rename stays within one folder.
    const std::string temporary = path + ".korvanel-new";
    {
        // The inner block closes the stream before the rename. The stream check after flush
        // catches both a failed open and a failed write.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& text) {
    // These files are a few kilobytes; anything huge is not one of them.
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // A size that cannot be read is refused too; 64 << 20 is 64 MiB.
    if (error || size > (64u << 20))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

} // namespace korv
