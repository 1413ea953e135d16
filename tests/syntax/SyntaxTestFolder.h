// A temporary folder of syntax files for the syntax tests, removed with its contents.
#pragma once

#include "platform/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace korv::syntaxtest {

class TempSyntaxFolder {
public:
    TempSyntaxFolder() {
        std::string pattern = JoinPath(TempFolder(), "korv-syntax-XXXXXX");
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TempSyntaxFolder() {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    TempSyntaxFolder(const TempSyntaxFolder&) = delete;
    TempSyntaxFolder& operator=(const TempSyntaxFolder&) = delete;

    const std::string& Path() const { return m_path; }

    // Writes a file (creating its folders) and answers its full path.
    std::string Write(const std::string& name, const std::string& text) const {
        std::string path = JoinPath(m_path, name);
        std::error_code ignored;
        std::filesystem::create_directories(FolderPart(path), ignored);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

private:
    std::string m_path;
};

} // namespace korv::syntaxtest
