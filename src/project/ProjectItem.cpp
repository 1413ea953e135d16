/*
 * Names item type codes, orders items by type and then by name without regard to case, and keeps
 * the project tree. Each node owns its children and points back to its parent. Inserts refuse once
 * a node holds kMaxChildren children, and Detach hands ownership back with the parent cleared.
 * InsertSorted and SortChildren share CompareProjectItems, while FindFile, Clone and operator==
 * walk subtrees depth-first.
 */
#include "project/ProjectItem.h"

#include "platform/Paths.h"
#include "project/ProjectPaths.h"

#include <algorithm>
#include <strings.h>

namespace korv {

namespace {
const char* const kTypeNames[] = {"Title", "Heading", "Filename", "Relative Filename", "FTP Filename"};
}

const char* ItemTypeName(int type) {
    // Any code outside 0..4, kItemUnknown included, gives "" instead of reading past the table.
    return type >= 0 && type <= 4 ? kTypeNames[type] : "";
}

int ItemTypeCode(const std::string& name) {
    for (int i = 0; i <= 4; ++i)
        if (name == kTypeNames[i])
            return i;
    return kItemUnknown;
}

CProjectItem CProjectItem::FromPath(int type, const std::string& path) {
    CProjectItem item;
    item.type = type;
    item.path = path;
    // For "/p/Demo.prj" a title is named "Demo" and any other type "Demo.prj".
    item.name = type == kItemTitle ? FileTitle(path) : FileNamePart(path);
    return item;
}

std::string CProjectItem::FtpDisplay() const {
    return "//" + user + "@" + host + "/" + path;
}

int CompareProjectItems(const CProjectItem& a, const CProjectItem& b) {
    if (a.type != b.type)
        return a.type < b.type ? -1 : 1;
    // Equal types fall through to a case-blind name comparison, so "readme" and "README" compare
    // as 0.
    return strcasecmp(a.name.c_str(), b.name.c_str());
}

ProjectNode* ProjectNode::InsertSorted(std::unique_ptr<ProjectNode> child) {
    if (m_children.size() >= kMaxChildren)
        return nullptr;
    auto at = m_children.end();
    // Steps back only past children that sort strictly after the new one, so an equal item lands
    // after its equals: adding b to [a, b, c] gives [a, b, b(new), c].
    while (at != m_children.begin() && CompareProjectItems((*(at - 1))->item, child->item) > 0)
        --at;
    child->m_parent = this;
    return m_children.insert(at, std::move(child))->get();
}

ProjectNode* ProjectNode::Append(std::unique_ptr<ProjectNode> child) {
    if (m_children.size() >= kMaxChildren)
        return nullptr;
    child->m_parent = this;
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

void ProjectNode::SortChildren() {
    // Stable, so equal items keep their order, as InsertSorted would have placed them.
    std::stable_sort(m_children.begin(), m_children.end(),
                     [](const auto& a, const auto& b) { return CompareProjectItems(a->item, b->item) < 0; });
}

std::unique_ptr<ProjectNode> ProjectNode::Detach(ProjectNode* child) {
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->get() == child) {
            std::unique_ptr<ProjectNode> owned = std::move(*it);
            m_children.erase(it);
            // Cleared so that Contains called on the detached subtree stops at its new root.
            owned->m_parent = nullptr;
            return owned;
        }
    }
    return nullptr;
}

std::unique_ptr<ProjectNode> ProjectNode::Clone() const {
    auto copy = std::make_unique<ProjectNode>(item);
    copy->expanded = expanded;
    for (const auto& child : m_children)
        copy->Append(child->Clone());
    return copy;
}

bool ProjectNode::Contains(const ProjectNode* node) const {
    for (; node; node = node->m_parent)
        if (node == this)
            return true;
    return false;
}

ProjectNode* ProjectNode::FindFile(const std::string& path, bool ftp, const std::string& host,
                                   const std::string& user) {
    for (const auto& child : m_children) {
        const CProjectItem& item = child->item;
        if ((item.type == kItemFile || item.type == kItemRelativeFile) && !ftp && item.path == path)
            return child.get();
        if (item.type == kItemFtpFile && ftp && item.path == path && item.host == host && item.user == user)
            return child.get();
        // A title child is either a match or a stop: its subtree is never searched.
        if (item.type == kItemTitle) {
            if (item.path == path)
                return child.get();
            continue;
        }
        if (ProjectNode* found = child->FindFile(path, ftp, host, user))
            return found;
    }
    return nullptr;
}

bool ProjectNode::operator==(const ProjectNode& other) const {
    // Parent pointers are not compared, so a Clone equals its source though it hangs elsewhere.
    if (!(item == other.item) || expanded != other.expanded || m_children.size() != other.m_children.size())
        return false;
    for (size_t i = 0; i < m_children.size(); ++i)
        if (!(*m_children[i] == *other.m_children[i]))
            return false;
    return true;
}

} // namespace korv
