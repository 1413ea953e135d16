// One project (`CProjectDoc`): its build commands, environment variables, configurations, tags
// settings, tree of files and saved workspace, read from and written to its ".prj" file. The
// file is XML written line by line; the older binary form is still read (and kept as a ".bak"
// copy), and the next save writes XML. A save goes to a temporary file that then takes the old
// file's place, and never writes a file that would not load again.
#pragma once

#include "project/ProjectCommands.h"
#include "project/ProjectItem.h"
#include "project/ViewContext.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korv {

class XmlNode;

// A sub-project listed in a project's tree, to be opened after it.
struct SubProjectRef {
    std::string path;
    bool active = false;
    bool operator==(const SubProjectRef&) const = default;
};

class CProjectDoc {
public:
    static constexpr int kFormatVersion = 2;
    static constexpr uint32_t kMagic = 0xAF41B307;
    static constexpr size_t kMaxFileSize = 64u << 20;
    static constexpr int kMaxBinaryDepth = 256;

    // The defaults of a new project: the four build commands, the two configurations, the tags
    // defaults; no tree yet.
    CProjectDoc();
    CProjectDoc(const CProjectDoc&) = delete;
    CProjectDoc& operator=(const CProjectDoc&) = delete;

    // A new project at `path`: its title item and nothing below.
    void InitNew(const std::string& path);

    enum class LoadStatus {
        Loaded,
        Failed,     // not a project or damaged: "Couldn't load project file ..."
        BadFormat,  // a wrong magic number: "Unexpected file format."
        Unreadable, // the file could not be read
    };
    struct LoadOptions {
        bool readWorkspace = true; // false when another project is active
        bool report = true;        // show the failure in a message box
        bool autosort = true;      // items sorted as they are read; false keeps the file's order
    };
    LoadStatus Load(const std::string& path, const LoadOptions& options);
    LoadStatus Load(const std::string& path) { return Load(path, LoadOptions()); }
    // Reading from bytes (the fuzz target and tests); `path` places relative names.
    LoadStatus LoadBytes(const std::string& bytes, const std::string& path, const LoadOptions& options);

    struct SaveOptions {
        std::string activeProjectPath;               // the title written with active="yes"
        const ProjectWorkspace* workspace = nullptr; // nullptr: the workspace this project holds
        std::string cwd;                             // written as CWD when `workspace` is given
        bool report = true;                          // a failure is shown in a message box
    };
    std::string ToXml(const SaveOptions& options) const;
    std::string ToXml() const { return ToXml(SaveOptions()); }
    // Writes the file atomically; on failure a message box says why and the old file is whole.
    bool Save(const std::string& path, const SaveOptions& options);
    bool Save(const std::string& path) { return Save(path, SaveOptions()); }

    const std::string& Path() const { return m_path; }
    std::string Name() const;
    int Version() const { return m_version; }
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified = true) { m_modified = modified; }
    // The copy of an old binary file made by the last load ("" when none).
    const std::string& BackupPath() const { return m_backupPath; }
    // The "active" attribute of the file's own title (a sub-project read from a file that says
    // it was the active one).
    bool TitleWasActive() const { return m_titleActive; }

    std::vector<CToolsCmd> commands;
    std::map<std::string, std::string> environment;
    std::vector<std::string> configurations;
    std::string activeConfiguration;
    TagsSettings tags;
    std::unique_ptr<ProjectNode> tree; // the title item; nullptr before a load or InitNew
    ProjectWorkspace workspace;
    bool workspaceRead = false;
    std::vector<SubProjectRef> subProjects; // from the last load, in file order

    // A configuration chosen by name: one that is not in the list makes the choice empty. Marks
    // the project modified.
    void SetActiveConfiguration(const std::string& name);

private:
    void ReadItemAttributes(const XmlNode& element, CProjectItem& item) const;
    void ReadTree(const XmlNode& element, ProjectNode& parent);
    bool ReadBinary(const std::string& bytes, LoadStatus& status, const LoadOptions& options);
    bool MakeBackup(const std::string& bytes);
    void WriteNode(const ProjectNode& node, int depth, const SaveOptions& options, std::string& xml) const;
    void ShowLoadFailure(LoadStatus status) const;

    std::string m_path;
    int m_version = kFormatVersion;
    bool m_modified = false;
    bool m_titleActive = false;
    bool m_sortOnRead = true;
    std::string m_backupPath;
};

} // namespace korv
