/*
 * Keeps the open projects, owned by m_projects, and which one is active. A sub-project appears as
 * a title node in another project's tree, matched by path through Referenced and ReferenceTo. Open
 * loads a project and, through OpenOne, each sub-project it lists, recursively; Close, Save and
 * Remove follow these title references. The editing calls find the owning project with Owner,
 * refuse targets no open project owns, report through CurrentPrompter and mark a project modified
 * only when its tree changed.
 */
#include "project/ProjectSet.h"

#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"

#include <algorithm>

namespace korv {

void ProjectSet::SetActive(CProjectDoc* project) {
    // A null project, one without a file path, or the one already active changes nothing.
    if (!project || project->Path().empty() || project == m_active)
        return;
    m_active = project;
    if (Main())
        Main()->SetModified();
}

CProjectDoc* ProjectSet::Find(const std::string& path) const {
    for (const auto& project : m_projects)
        if (project->Path() == path)
            return project.get();
    return nullptr;
}

// A node that no open project's tree contains, null included, gives nullptr, which the editing
// calls treat as a refusal.
CProjectDoc* ProjectSet::Owner(const ProjectNode* node) const {
    for (const auto& project : m_projects)
        if (project->tree && project->tree->Contains(node))
            return project.get();
    return nullptr;
}

CProjectDoc* ProjectSet::Referenced(const ProjectNode* node) const {
    // A project's own root title has no parent, so only a title hung inside a tree counts as a
    // reference.
    if (!node || node->item.type != kItemTitle || !node->Parent())
        return nullptr;
    return Find(node->item.path);
}

ProjectNode* ProjectSet::ReferenceTo(const CProjectDoc* project) const {
    for (const auto& other : m_projects) {
        if (other.get() == project || !other->tree)
            continue;
        // When FindFile meets a file entry with that path first, this project yields nothing.
        if (ProjectNode* found = other->tree->FindFile(project->Path()))
            if (found->item.type == kItemTitle)
                return found;
    }
    return nullptr;
}

CProjectDoc* ProjectSet::OpenOne(const std::string& path, bool readWorkspace, std::vector<std::string>& loops,
                                 std::vector<std::string>& chain) {
    // An open project is returned without reloading. It is a loop only when its path is among the
    // projects being opened above it: opening A, which lists B, which lists A, gives chain [A, B],
    // and A is recorded once.
    if (CProjectDoc* open = Find(path)) {
        // Listed by a project that it lists itself, directly or further down: opened once.
        if (std::find(chain.begin(), chain.end(), path) != chain.end())
            loops.push_back(path);
        return open;
    }
    auto project = std::make_unique<CProjectDoc>();
    CProjectDoc::LoadOptions options;
    options.readWorkspace = readWorkspace;
    options.autosort = autosort;
    if (project->Load(path, options) != CProjectDoc::LoadStatus::Loaded)
        return nullptr;
    CProjectDoc* loaded = project.get();
    // Hung below the active project unless an open project already lists it.
    if (m_active && m_active->tree && !ReferenceTo(loaded)) {
        auto reference = std::make_unique<ProjectNode>(CProjectItem::FromPath(kItemTitle, path));
        reference->item.name = loaded->Name();
        // The project is marked modified only when the insert was not refused by the child limit.
        if (m_active->tree->Insert(std::move(reference), autosort))
            m_active->SetModified();
    }
    m_projects.push_back(std::move(project));
    chain.push_back(path);
    const std::vector<SubProjectRef> subs = loaded->subProjects;
    for (const SubProjectRef& sub : subs) {
        CProjectDoc* previous = m_active;
        // Made active for the call so that the sub-project's title is hung below this project,
        // then restored; a sub-project marked active keeps the place instead.
        m_active = loaded;
        CProjectDoc* opened = OpenOne(sub.path, false, loops, chain);
        m_active = previous;
        if (opened && sub.active)
            m_active = opened;
    }
    // Popped so that a project opened later under a sibling is not taken for a loop.
    chain.pop_back();
    return loaded;
}

CProjectDoc* ProjectSet::Open(const std::string& path, bool asMain) {
    if (asMain)
        CloseAll();
    std::vector<std::string> loops, chain;
    CProjectDoc* previousActive = m_active;
    // The workspace is read only when no project was active beforehand, as after CloseAll for a
    // main project.
    CProjectDoc* project = OpenOne(path, m_active == nullptr, loops, chain);
    // The opened project becomes active unless a sub-project marked active took the place during
    // loading.
    if (project && (m_active == previousActive || !m_active))
        m_active = project;
    if (!loops.empty()) {
        std::string list;
        for (const std::string& loop : loops)
            list += "\n" + loop;
        CurrentPrompter().Message(
            StrFormat("These projects list themselves among their sub-projects; each was opened once:\n%s",
                      list.c_str()),
            PromptIcon::Warning);
    }
    return project;
}

CProjectDoc* ProjectSet::Create(const std::string& path, bool asSub) {
    // Runs before the save, so a failed create still leaves no project open.
    if (!asSub)
        CloseAll();
    auto project = std::make_unique<CProjectDoc>();
    project->InitNew(path);
    if (newProjectTags)
        project->tags = newProjectTags();
    CProjectDoc::SaveOptions options;
    options.activeProjectPath = path;
    options.report = false;
    if (!project->Save(path, options)) {
        CurrentPrompter().Message(StrFormat("Could not create a project file\n\"%s\".\n", path.c_str()),
                                  PromptIcon::Warning);
        return nullptr;
    }
    CProjectDoc* created = project.get();
    // As a sub-project it is listed below the project that was active before it, which it then
    // replaces as active.
    if (asSub && m_active && m_active->tree) {
        m_active->tree->Insert(CProjectItem::FromPath(kItemTitle, path), autosort);
        m_active->SetModified();
    }
    m_projects.push_back(std::move(project));
    m_active = created;
    if (asSub && Main())
        Main()->SetModified();
    return created;
}

void ProjectSet::Forget(CProjectDoc* project) {
    // Active is cleared before erasing, since erasing destroys the project.
    if (m_active == project)
        m_active = nullptr;
    for (auto it = m_projects.begin(); it != m_projects.end(); ++it) {
        if (it->get() == project) {
            m_projects.erase(it);
            return;
        }
    }
}

void ProjectSet::Close(CProjectDoc* project) {
    if (!project)
        return;
    // Its sub-projects are shown below it: they go with it.
    std::vector<CProjectDoc*> below;
    // Walks the tree with an explicit stack, collecting each open project a title references and
    // descending into every other child, so nested sub-projects are closed by the recursive calls
    // rather than here.
    if (project->tree) {
        std::vector<const ProjectNode*> stack = {project->tree.get()};
        while (!stack.empty()) {
            const ProjectNode* node = stack.back();
            stack.pop_back();
            for (const auto& child : node->Children()) {
                if (CProjectDoc* sub = Referenced(child.get()); sub && sub != project)
                    below.push_back(sub);
                else
                    stack.push_back(child.get());
            }
        }
    }
    Forget(project);
    for (CProjectDoc* sub : below)
        if (Find(sub->Path()) == sub)
            Close(sub);
    // When the active project was among those closed, the main project, if any, takes over.
    if (!m_active && Main())
        m_active = Main();
}

void ProjectSet::CloseAll() {
    m_active = nullptr;
    m_projects.clear();
}

bool ProjectSet::Save(CProjectDoc* project) {
    if (!project)
        return false;
    // Modified sub-projects are saved to their own files first.
    if (project->tree) {
        for (const auto& child : project->tree->Children())
            if (CProjectDoc* sub = Referenced(child.get()); sub && sub != project && sub->IsModified())
                Save(sub);
    }
    CProjectDoc::SaveOptions options;
    options.activeProjectPath = m_active ? m_active->Path() : std::string();
    ProjectWorkspace workspace;
    // Only the main project stores the workspace, and only when currentWorkspace is set;
    // `workspace` outlives the Save call that options points it into.
    if (project == Main() && currentWorkspace) {
        workspace = currentWorkspace();
        options.workspace = &workspace;
        options.cwd = workspace.cwd;
    }
    return project->Save(project->Path(), options);
}

bool ProjectSet::SaveModified() {
    bool ok = true;
    for (const auto& project : m_projects)
        if (project->IsModified())
            ok = Save(project.get()) && ok;
    return ok;
}

int ProjectSet::AddFiles(ProjectNode* target, const std::vector<std::string>& paths) {
    std::vector<CProjectItem> items;
    for (const std::string& path : paths)
        items.push_back(CProjectItem::FromPath(kItemFile, path));
    return AddItems(target, items);
}

int ProjectSet::AddItems(ProjectNode* target, const std::vector<CProjectItem>& items) {
    CProjectDoc* project = Owner(target);
    // A null target has no owner, so 0 is returned before target is read. Files go only into
    // titles, headings and unknown-type nodes.
    if (!project || !target ||
        (target->item.type != kItemTitle && target->item.type != kItemHeading &&
         target->item.type != kItemUnknown))
        return 0;
    std::vector<std::string> refused;
    int added = 0;
    for (const CProjectItem& item : items) {
        const bool ftp = item.type == kItemFtpFile;
        // Duplicates are looked for in the whole owning tree except inside sub-project titles, and
        // they include items added earlier in this same call.
        if (project->tree->FindFile(item.path, ftp, item.host, item.user)) {
            refused.push_back(ftp ? item.FtpDisplay() : item.path);
            continue;
        }
        // Insert fails only at the child limit; the item is reported and the rest are still tried.
        if (!target->Insert(item, autosort)) {
            CurrentPrompter().Message(StrFormat("Could not add '%s'", item.name.c_str()),
                                      PromptIcon::Warning);
            continue;
        }
        ++added;
    }
    ReportRefused(*project, refused);
    if (added > 0) {
        if (autosort)
            target->SortChildren();
        target->expanded = true;
        project->SetModified();
    }
    return added;
}

void ProjectSet::ReportRefused(const CProjectDoc& project, const std::vector<std::string>& refused) const {
    if (refused.empty())
        return;
    std::string text =
        StrFormat("The following file(s) are already in the '%s' project\n", project.Name().c_str());
    // At most ten paths are listed; for eleven or more, "more..." follows the tenth.
    for (size_t i = 0; i < refused.size() && i < 10; ++i)
        text += "\n" + refused[i];
    if (refused.size() > 10)
        text += "\nmore...";
    CurrentPrompter().Message(text, PromptIcon::Warning);
}

int ProjectSet::AddFtpFiles(ProjectNode* target, const std::string& host, const std::string& user,
                            const std::string& password, const std::vector<std::string>& remotePaths) {
    std::vector<CProjectItem> items;
    for (const std::string& path : remotePaths) {
        CProjectItem item = CProjectItem::FromPath(kItemFtpFile, path);
        item.host = host;
        item.user = user;
        item.password = password;
        items.push_back(std::move(item));
    }
    return AddItems(target, items);
}

ProjectNode* ProjectSet::NewHeading(ProjectNode* target) {
    CProjectDoc* project = Owner(target);
    if (!project || (target->item.type != kItemTitle && target->item.type != kItemHeading))
        return nullptr;
    // Fields in order: type, name, then empty path, host, user and password.
    ProjectNode* heading =
        target->Insert(CProjectItem{kItemHeading, "New heading", "", "", "", ""}, autosort);
    if (!heading) {
        CurrentPrompter().Message("Could not add 'New heading'", PromptIcon::Warning);
        return nullptr;
    }
    target->expanded = true;
    project->SetModified();
    return heading;
}

bool ProjectSet::Remove(const std::vector<ProjectNode*>& nodes) {
    // Items below another selected item go with it.
    std::vector<ProjectNode*> selected;
    for (ProjectNode* node : nodes) {
        bool below = false;
        // A node is dropped when another selected node contains its parent, that is, when an
        // ancestor of it is selected: choosing heading H and file F inside H keeps only H.
        for (ProjectNode* other : nodes)
            below = below || (other != node && other->Contains(node->Parent()));
        if (!below && std::find(selected.begin(), selected.end(), node) == selected.end())
            selected.push_back(node);
    }
    std::vector<std::string> titles;
    for (ProjectNode* node : selected)
        if (node->item.type == kItemTitle)
            titles.push_back(node->item.name);
    if (!titles.empty()) {
        std::string text;
        if (titles.size() == 1) {
            text = StrFormat("Remove project '%s'?", titles[0].c_str());
        } else {
            std::string list;
            for (const std::string& title : titles)
                list += (list.empty() ? "" : "\n") + title;
            text = StrFormat("Remove the following %d projects?\n\n%s", static_cast<int>(titles.size()),
                             list.c_str());
        }
        // Declining removes nothing, not even the items that are not titles.
        if (CurrentPrompter().Message(text, PromptIcon::Warning, PromptButtons::YesNo) != PromptAnswer::Yes)
            return false;
    }
    for (ProjectNode* node : selected) {
        CProjectDoc* owner = Owner(node);
        if (!owner)
            continue;
        if (node->item.type == kItemTitle) {
            if (node == owner->tree.get()) {
                // A project's own title: the project is closed and its reference goes too.
                if (ProjectNode* reference = ReferenceTo(owner)) {
                    CProjectDoc* container = Owner(reference);
                    reference->Parent()->Detach(reference);
                    container->SetModified();
                }
                Close(owner);
            } else {
                // The referenced sub-project, if open, is closed before its title leaves this
                // tree.
                if (CProjectDoc* sub = Referenced(node))
                    Close(sub);
                node->Parent()->Detach(node);
                owner->SetModified();
            }
            continue;
        }
        // A declined heading stays; the remaining selected items are still removed.
        if (node->item.type == kItemHeading && !node->Children().empty() &&
            CurrentPrompter().Message(
                StrFormat("Remove heading '%s' and\neverything in it?", node->item.name.c_str()),
                PromptIcon::Question, PromptButtons::YesNo, 1) != PromptAnswer::Yes)
            continue;
        // A node without a parent is left in place, though its project is still marked modified.
        if (node->Parent())
            node->Parent()->Detach(node);
        owner->SetModified();
    }
    return true;
}

int ProjectSet::CopyItems(const std::vector<ProjectNode*>& nodes, ProjectNode* target, bool move) {
    CProjectDoc* project = Owner(target);
    if (!project || (target->item.type != kItemTitle && target->item.type != kItemHeading))
        return 0;
    std::vector<std::string> refused;
    int done = 0;
    for (ProjectNode* node : nodes) {
        CProjectDoc* from = Owner(node);
        // Skipped: a project's root, a node that is the target or contains it (which would put a
        // node inside itself), and a move into the node's own parent.
        if (!from || node == from->tree.get() || node->Contains(target) || (move && node->Parent() == target))
            continue;
        // Items below another selected item travel with it.
        bool below = false;
        for (ProjectNode* other : nodes)
            below = below || (other != node && other->Contains(node->Parent()));
        if (below)
            continue;
        // A sub-project's title never goes into that sub-project: it would list itself.
        if (CProjectDoc* sub = Referenced(node); sub && sub == project)
            continue;
        // Duplicates are refused only for copies of plain files; moves and other item types are
        // not checked.
        if (!move && node->item.type == kItemFile && project->tree->FindFile(node->item.path)) {
            refused.push_back(node->item.name);
            continue;
        }
        // Checked before a moved item leaves its place, so that it is never lost.
        if (target->Children().size() >= ProjectNode::kMaxChildren) {
            CurrentPrompter().Message(StrFormat("Could not add '%s'", node->item.name.c_str()),
                                      PromptIcon::Warning);
            continue;
        }
        // A move takes the node out of its tree; a copy clones it with its whole subtree.
        std::unique_ptr<ProjectNode> item = move ? node->Parent()->Detach(node) : node->Clone();
        if (target->Insert(std::move(item), autosort)) {
            ++done;
            // The source project is marked here, and the target project once after the loop.
            from->SetModified();
        }
    }
    if (!refused.empty()) {
        std::string list;
        for (const std::string& name : refused)
            list += (list.empty() ? "" : "\n") + name;
        // Only copies are refused, so the wording always says "copied".
        CurrentPrompter().Message(
            StrFormat("The following files were not %s since they are already the target "
                      "project...\n\n%s",
                      "copied", list.c_str()),
            PromptIcon::Warning);
    }
    if (done > 0) {
        target->expanded = true;
        project->SetModified();
    }
    return done;
}

void ProjectSet::OfferRemovalOfFailed(const std::vector<ProjectNode*>& failed) {
    if (failed.empty())
        return;
    std::string text = "Could not open the following file(s)...\n\n";
    for (const ProjectNode* node : failed)
        text += StrFormat("%s (\"%s\")\n", node->item.name.c_str(), node->item.path.c_str());
    text += "\nShall I remove them from the project?";
    if (CurrentPrompter().Message(text, PromptIcon::Warning, PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    // Only nodes still owned by an open project and still hung below a parent are detached.
    for (ProjectNode* node : failed) {
        CProjectDoc* owner = Owner(node);
        if (owner && node->Parent()) {
            node->Parent()->Detach(node);
            owner->SetModified();
        }
    }
}

} // namespace korv
