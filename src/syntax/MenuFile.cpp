/*
 * Turns a menu file's bytes into a MenuFile: the XML is parsed, then Builder copies each element's
 * attributes into a MenuNode and recurses into the children of "menu" elements only. Nesting past
 * MenuFile::kMaxDepth is cut and reported once, at the line of the first child dropped, while the
 * rest of the tree is kept.
 */
#include "syntax/MenuFile.h"

#include "platform/Format.h"
#include "platform/XmlNode.h"

#include <algorithm>

namespace korv {

namespace {

struct Builder {
    bool depthCut = false;
    int cutLine = 0;

    void Fill(const XmlNode& element, MenuNode& node, int depth) {
        node.name = element.StringAttribute("name");
        node.macro = element.StringAttribute("macro");
        std::replace(node.macro.begin(), node.macro.end(), '/', '\\');
        node.command = element.StringAttribute("cmd");
        node.keyBinding = element.StringAttribute("key-binding");
        if (element.Name() != "menu")
            return;
        for (const auto& child : element.Children()) {
            // The check runs before each child is made, so an element at depth 8 keeps none of its
            // children; cutLine keeps the first cut's line.
            if (depth >= MenuFile::kMaxDepth) {
                if (!depthCut)
                    cutLine = child->Line();
                depthCut = true;
                return;
            }
            node.children.push_back(std::make_unique<MenuNode>());
            Fill(*child, *node.children.back(), depth + 1);
        }
    }
};

} // namespace

std::unique_ptr<MenuFile> MenuFile::Parse(const std::string& path, const std::string& bytes, bool& loaded,
                                          std::vector<MenuFileError>& errors) {
    XmlDocument document;
    loaded = document.Parse(bytes) && document.Root();
    if (!loaded) {
        errors.push_back({document.ErrorLine() < 0 ? 1 : document.ErrorLine(),
                          document.ErrorText().empty() ? "no element found" : document.ErrorText()});
        return nullptr;
    }
    auto file = std::unique_ptr<MenuFile>(new MenuFile);
    file->m_path = path;
    Builder builder;
    builder.Fill(*document.Root(), file->m_root, 1);
    if (builder.depthCut)
        errors.push_back(
            {builder.cutLine,
             StrFormat("Menus nested more than %d deep - the deeper entries are ignored", kMaxDepth)});
    // A root that is not a "menu" element also ends here, since Fill adds no children to it.
    if (file->m_root.children.empty()) {
        errors.push_back({document.Root()->Line(), "The menu has no entries - no menu is shown"});
        return nullptr;
    }
    return file;
}

} // namespace korv
