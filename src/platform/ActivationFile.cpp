#include "platform/ActivationFile.h"

#include "platform/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korv {
namespace {

// True when every byte sequence of `text` is well-formed UTF-8 (the bus reads the file as such).
bool IsUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t more = c < 0x80                ? 0
                      : c >= 0xC2 && c < 0xE0 ? 1
                      : c >= 0xE0 && c < 0xF0 ? 2
                      : c >= 0xF0 && c < 0xF5 ? 3
                                              : std::string::npos;
        if (more == std::string::npos || more >= text.size() - i)
            return false;
        for (size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += more + 1;
    }
    return true;
}

// "Exec" goes through two readings. The bus splits it into words as a shell would: inside single
// quotes every character stands for itself, so only the quote itself needs closing, escaping and
// reopening. Before that the service file's own reading turns "\\" into one backslash (and
// "\s", "\t" into blanks), so every backslash of the quoted word is written twice and a tab
// as "\t".
std::string ExecWord(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\\\''";
        else if (c == '\\')
            quoted += "\\\\";
        else if (c == '\t')
            quoted += "\\t";
        else
            quoted += c;
    }
    return quoted + "'";
}

bool MakeFolders(const std::string& folder, std::string* error) {
    std::string path;
    size_t start = 0;
    while (start <= folder.size()) {
        size_t slash = folder.find('/', start);
        if (slash == std::string::npos)
            slash = folder.size();
        path = folder.substr(0, slash);
        if (!path.empty() && mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
            *error = path + ": " + std::strerror(errno);
            return false;
        }
        start = slash + 1;
    }
    if (!IsDirectory(folder)) {
        *error = folder + ": not a folder";
        return false;
    }
    return true;
}

} // namespace

std::string ActivationFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string data;
    if (xdg && *xdg && xdg[0] == '/') {
        data = xdg;
    } else {
        const char* home = std::getenv("HOME");
        data = JoinPath(home && *home ? home : "/", ".local/share");
    }
    return JoinPath(data, "dbus-1/services");
}

std::string ActivationFilePath() {
    return JoinPath(ActivationFolder(), std::string(kAutomationBusName) + ".service");
}

std::string ActivationFileText(const std::string& program) {
    if (!IsAbsolutePath(program) || program.find_first_of("\r\n") != std::string::npos ||
        program.find('\0') != std::string::npos || !IsUtf8(program))
        return std::string();
    return std::string("[D-BUS Service]\nName=") + kAutomationBusName + "\nExec=" + ExecWord(program) + " " +
           kAutomationSwitch + "\n";
}

bool WriteActivationFile(const std::string& program, std::string* error) {
    std::string text = ActivationFileText(program);
    if (text.empty()) {
        *error = "the program's path \"" + program + "\" cannot be written in an activation file";
        return false;
    }
    const std::string folder = ActivationFolder();
    if (!MakeFolders(folder, error))
        return false;
    const std::string target = ActivationFilePath();
    // Written beside and renamed over: the bus never reads half a file.
    std::string temporary = target + ".tmp-" + std::to_string(static_cast<long>(getpid()));
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = temporary + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = temporary + ": " + std::strerror(errno);
            close(fd);
            unlink(temporary.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (close(fd) != 0 || rename(temporary.c_str(), target.c_str()) != 0) {
        *error = target + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool RemoveActivationFile(std::string* error) {
    const std::string target = ActivationFilePath();
    if (unlink(target.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR)
        return true;
    *error = target + ": " + std::strerror(errno);
    return false;
}

} // namespace korv
