// A language's menu file: the XML tree of one drop-down menu of editor commands and macros, with
// the key bindings of its items. Commands and macros are kept by name; the application finds
// them when it builds the menu, so a macro added later is found too.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace korv {

struct MenuNode {
    // The label; "&" marks the mnemonic.
    std::string name;
    // The "macro" attribute with every "/" made "\\" (a subfolder of the macro folder).
    std::string macro;
    // The "cmd" attribute: the name of an editing command.
    std::string command;
    // The "key-binding" attribute, as written.
    std::string keyBinding;
    // Only an element with the tag "menu" has children; a "menu" without any is an item.
    std::vector<std::unique_ptr<MenuNode>> children;
};

// One complaint about a menu file, at a line of it.
struct MenuFileError {
    int line;
    std::string message;
};

class MenuFile {
public:
    // Menus nested deeper than this (the root being level 1) are dropped with one error.
    static constexpr int kMaxDepth = 8;

    // Reads the file's bytes. nullptr when they are not XML (`loaded` false, the parser's error
    // in `errors`) or when the document element has no entries (`loaded` true, one error):
    // either way the language gets no menu.
    static std::unique_ptr<MenuFile> Parse(const std::string& path, const std::string& bytes, bool& loaded,
                                           std::vector<MenuFileError>& errors);

    const std::string& Path() const { return m_path; }
    const MenuNode& Root() const { return m_root; }

private:
    std::string m_path;
    MenuNode m_root;
};

} // namespace korv
