// The macro folders: the user's writable folder searched before the shipped one, macro names
// resolved to files inside them (never outside), and the list of the macros they hold.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace korv {

inline constexpr char kMacroExtension[] = ".pmac";

struct MacroFile {
    std::string name; // as the file names it: subfolders joined by "\", no extension
    std::string path;
};

class MacroFolder {
public:
    // How deep subfolders are listed and how many files at most (a hostile tree stays bounded).
    static constexpr int kMaxDepth = 16;
    static constexpr size_t kMaxFiles = 10000;

    MacroFolder(std::string userFolder, std::string shippedFolder);

    const std::string& UserFolder() const { return m_user; }
    const std::string& ShippedFolder() const { return m_shipped; }

    // Lists both folders again: "*.pmac" files (the extension of the file name, in any case),
    // recursively, symlinked folders not followed; the quick macro (".pmac") is not listed. A
    // name in the user's folder hides the same name (in any case) in the shipped one.
    void Refresh();
    // The macros listed, sorted by name without case.
    std::vector<MacroFile> Macros() const;
    // Names that more than one file of one folder answers to (they differ only in case).
    std::vector<std::string> Clashes() const;

    // Whether a name may name a macro: no leading "\" or "/", no empty, "." or ".." part, no NUL.
    // The empty name is the quick macro's. On refusal `error` says why.
    static bool ValidName(const std::string& name, std::string* error = nullptr);
    // The file a name runs: a listed macro (matched without case), else the file the name would
    // have in the user's folder. "" when the name is refused or two files answer to it.
    std::string Resolve(const std::string& name, std::string* error = nullptr) const;
    // Where a recording under this name is written: always in the user's folder; the listed
    // spelling is kept when the user's folder already has the macro.
    std::string RecordPath(const std::string& name, std::string* error = nullptr) const;
    // Whether the name is a listed macro (any folder, any case).
    bool Exists(const std::string& name) const;

    // Copies the shipped macros into the user's folder when that folder does not exist yet (the
    // first start). False when a file could not be written.
    bool InstallSamples(std::string* error = nullptr) const;

private:
    struct Listed {
        MacroFile file;
        bool user = false;
    };
    void List(const std::string& root, bool user);
    std::string PathIn(const std::string& folder, const std::string& name) const;

    std::string m_user;
    std::string m_shipped;
    std::map<std::string, Listed> m_byKey;        // lower-cased name
    std::map<std::string, std::string> m_clashes; // lower-cased name: "'A' and 'a'"
};

std::string LowerName(const std::string& name);

} // namespace korv
