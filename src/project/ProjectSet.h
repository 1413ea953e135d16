// The open projects of the program: the main project (the first opened, reopened at start-up),
// the active project (shown in bold; build commands and tags act on it), sub-projects hung below
// a title item of the project that lists them, and the tree operations of the Project View (add
// files, new heading, remove) with their messages. Sub-projects that list each other are opened
// once and the loop reported once.
#pragma once

#include "project/CProjectDoc.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korv {

class ProjectSet {
public:
    // The workspace to write into the main project (the open windows), asked at each save.
    std::function<ProjectWorkspace()> currentWorkspace;
    // New items go in sorted place ("ProjectAutosort"); off, they go last and files keep the
    // order they were written in.
    bool autosort = true;

    const std::vector<std::unique_ptr<CProjectDoc>>& Projects() const { return m_projects; }
    CProjectDoc* Main() const { return m_projects.empty() ? nullptr : m_projects.front().get(); }
    CProjectDoc* Active() const { return m_active; }
    // A project without a path is not made active. The main project is marked modified: it
    // stores the choice.
    void SetActive(CProjectDoc* project);
    CProjectDoc* Find(const std::string& path) const;
    // The project whose tree holds `node`.
    CProjectDoc* Owner(const ProjectNode* node) const;
    // The open project a sub-project title item stands for (nullptr for other items).
    CProjectDoc* Referenced(const ProjectNode* node) const;
    // The title item of another project that stands for `project`, or nullptr for a top one.
    ProjectNode* ReferenceTo(const CProjectDoc* project) const;

    // Opens a project file. As the main project every open project is closed first; inserted,
    // the others stay and it hangs below the active project. It becomes the active project. Its
    // sub-projects follow. nullptr when it could not be loaded (the message was shown).
    CProjectDoc* Open(const std::string& path, bool asMain);
    // Creates a project file with the defaults and saves it at once ("Could not create a
    // project file ..." on failure). As a sub-project it hangs below the active project.
    CProjectDoc* Create(const std::string& path, bool asSub);
    // The tags settings a created project starts with (the tags preferences); unset, the
    // built-in defaults.
    std::function<TagsSettings()> newProjectTags;
    // Removes a project and everything shown below it (its open sub-projects too).
    void Close(CProjectDoc* project);
    void CloseAll();

    // Saves a project (its modified sub-projects first); the main project gets the windows.
    bool Save(CProjectDoc* project);
    bool SaveModified();

    // Adds files under a heading or title; those already in the project are reported in one
    // message. Answers the number added.
    int AddFiles(ProjectNode* target, const std::vector<std::string>& paths);
    // Files of an FTP site under a heading or title, each by its path on the server; those the
    // project already has for the same site and user are reported as AddFiles reports them.
    int AddFtpFiles(ProjectNode* target, const std::string& host, const std::string& user,
                    const std::string& password, const std::vector<std::string>& remotePaths);
    // "New heading" in sorted place under a heading or title, the parent expanded.
    ProjectNode* NewHeading(ProjectNode* target);
    // Removes the items after the confirmations; false when the user cancelled.
    bool Remove(const std::vector<ProjectNode*>& nodes);
    // Copies or moves items under a heading or title; files already in the target project are
    // not copied and are reported. A project's own title, an item into itself or below itself,
    // and a move onto the parent it already has are left where they are.
    int CopyItems(const std::vector<ProjectNode*>& nodes, ProjectNode* target, bool move);

    // The items of a selection that would fail to open, offered for removal.
    void OfferRemovalOfFailed(const std::vector<ProjectNode*>& failed);

private:
    // What AddFiles and AddFtpFiles share: the items added in sorted place, those the project
    // already has refused and reported together, one that cannot be inserted reported alone.
    int AddItems(ProjectNode* target, const std::vector<CProjectItem>& items);
    void ReportRefused(const CProjectDoc& project, const std::vector<std::string>& refused) const;
    CProjectDoc* OpenOne(const std::string& path, bool readWorkspace, std::vector<std::string>& loops,
                         std::vector<std::string>& chain);
    void Forget(CProjectDoc* project);

    std::vector<std::unique_ptr<CProjectDoc>> m_projects;
    CProjectDoc* m_active = nullptr;
};

} // namespace korv
