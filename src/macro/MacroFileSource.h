// Where the macro preprocessor reads its source and include files: the disk, or texts held in
// memory (the fuzz targets, which must not touch the disk for every input).
#pragma once

#include <map>
#include <string>

namespace korv {

class MacroFileSource {
public:
    virtual ~MacroFileSource() = default;
    virtual bool Exists(const std::string& path) const = 0;
    // The whole file into `content`; on failure false, with the system's text for the reason.
    virtual bool Read(const std::string& path, std::string& content, std::string& error) const = 0;
};

// Files on disk. Only regular files are read (a FIFO or a device named in an #include must not
// block the compiler), and none larger than kMaxFileSize.
class DiskMacroFiles : public MacroFileSource {
public:
    static constexpr long long kMaxFileSize = 64ll << 20;

    bool Exists(const std::string& path) const override;
    bool Read(const std::string& path, std::string& content, std::string& error) const override;
};

// Files held in memory, by exact path.
class MemoryMacroFiles : public MacroFileSource {
public:
    void Add(const std::string& path, std::string content) { m_files[path] = std::move(content); }

    bool Exists(const std::string& path) const override { return m_files.count(path) != 0; }
    bool Read(const std::string& path, std::string& content, std::string& error) const override;

private:
    std::map<std::string, std::string> m_files;
};

} // namespace korv
