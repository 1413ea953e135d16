// One item of a project tree (`CProjectItem`): a project title, a heading, a file or a file on an
// FTP server, and `ProjectNode`, the item's place in the tree with its children kept in the
// project's sort order.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace korv {

enum ProjectItemType : int {
    kItemUnknown = -1,
    kItemTitle = 0,
    kItemHeading = 1,
    kItemFile = 2,
    kItemRelativeFile = 3, // only in files; absolute once read
    kItemFtpFile = 4,
};

// The `type` attribute of a code ("" for an unknown code) and the code of a name (exact; -1 when
// not known).
const char* ItemTypeName(int type);
int ItemTypeCode(const std::string& name);

struct CProjectItem {
    int type = kItemHeading;
    std::string name;
    std::string path;
    std::string host;
    std::string user;
    std::string password; // plain in memory; enciphered only in the file

    // A file or FTP file named after its path's file name, a title after its file title.
    static CProjectItem FromPath(int type, const std::string& path);
    // "//user@host/path".
    std::string FtpDisplay() const;
    bool operator==(const CProjectItem&) const = default;
};

// Type first (lower code first), then names without regard to letter case.
int CompareProjectItems(const CProjectItem& a, const CProjectItem& b);

class ProjectNode {
public:
    static constexpr size_t kMaxChildren = 100000;

    explicit ProjectNode(CProjectItem item = {}) : item(std::move(item)) {}

    CProjectItem item;
    bool expanded = false;

    ProjectNode* Parent() const { return m_parent; }
    const std::vector<std::unique_ptr<ProjectNode>>& Children() const { return m_children; }
    // After the last child that does not sort after it; nullptr when the child limit is reached.
    ProjectNode* InsertSorted(std::unique_ptr<ProjectNode> child);
    ProjectNode* InsertSorted(CProjectItem child) {
        return InsertSorted(std::make_unique<ProjectNode>(child));
    }
    // Kept in order (for reading a file as it was written).
    ProjectNode* Append(std::unique_ptr<ProjectNode> child);
    // In sorted place, or last when the project's items are kept in the order they came.
    ProjectNode* Insert(std::unique_ptr<ProjectNode> child, bool sorted) {
        return sorted ? InsertSorted(std::move(child)) : Append(std::move(child));
    }
    ProjectNode* Insert(CProjectItem child, bool sorted) {
        return Insert(std::make_unique<ProjectNode>(std::move(child)), sorted);
    }
    void SortChildren();
    std::unique_ptr<ProjectNode> Detach(ProjectNode* child);
    // A copy of this node and everything below it.
    std::unique_ptr<ProjectNode> Clone() const;
    // Whether `node` is this node or lies below it.
    bool Contains(const ProjectNode* node) const;

    // Depth-first from this node: a file whose path is `path` (exactly), an FTP file when `ftp`
    // is asked with the same host and user, or a title with that path. Titles other than this
    // node are not descended.
    ProjectNode* FindFile(const std::string& path, bool ftp = false, const std::string& host = {},
                          const std::string& user = {});

    bool operator==(const ProjectNode& other) const;

private:
    ProjectNode* m_parent = nullptr;
    std::vector<std::unique_ptr<ProjectNode>> m_children;
};

} // namespace korv
