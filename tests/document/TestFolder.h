// A scratch folder for the document file tests, removed with everything in it, and small file
// helpers.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace korv::test {

class DocumentTestFolder {
public:
    DocumentTestFolder() {
        std::string pattern = "/tmp/korv-doc-XXXXXX";
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~DocumentTestFolder() {
        if (!m_path.empty()) {
            // Folders a test made read-only must be writable again to be removed.
            std::string command = "chmod -R u+rwx '" + m_path + "' 2>/dev/null; rm -rf '" + m_path + "'";
            (void)std::system(command.c_str());
        }
    }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool Exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace korv::test
