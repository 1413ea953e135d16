// The macros the shipped language menus run: every macro a menu file names is shipped, as
// "<folder>/<name>.pmac" for the name "folder\name", and compiles without an error or warning.
#include "macro/CCompiler.h"
#include "macro/MacroErrorLog.h"
#include "macro/MacroProgram.h"
#include "platform/Paths.h"
#include "syntax/CLanguages.h"
#include "syntax/MenuFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace korv {
namespace {

// Walks the whole tree depth first. The set merges names shared by several menu entries, so each
// macro is compiled once.
void CollectMacros(const MenuNode& node, std::set<std::string>& names) {
    if (!node.macro.empty())
        names.insert(node.macro);
    for (const auto& child : node.children)
        CollectMacros(*child, names);
}

// Menu names use backslashes, which are turned into slashes to find data/macros/<name>.pmac. Each
// file is compiled with the preprocessor's macro folder set to the shipped macros. The pane's text
// is printed when compiling fails or warns.
TEST(ShippedMenuMacros, EveryMacroAMenuNamesIsShippedAndCompiles) {
    const std::string data = std::string(KORV_SOURCE_DIR) + "/data";
    CLanguages languages;
    ASSERT_TRUE(languages.ReadAll(data + "/Syntax"));
    ASSERT_EQ(languages.ErrorText(), "");
    std::set<std::string> names;
    for (const auto& menu : languages.Menus())
        CollectMacros(menu->Root(), names);
    // Without this guard an empty set would let the loop pass without checking anything.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        std::string relative = name;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        const std::string path = data + "/macros/" + relative + ".pmac";
        ASSERT_TRUE(FileExists(path)) << name;
        MacroPaneText pane;
        CCompilerOptions options;
        options.preprocessor.macroFolder = data + "/macros";
        options.pane = &pane;
        CCompiler compiler(path, "", "", options);
        std::unique_ptr<MacroProgram> program = compiler.Compile();
        EXPECT_NE(program, nullptr) << pane.Text();
        EXPECT_EQ(compiler.Log().Warnings(), 0) << pane.Text();
    }
}

} // namespace
} // namespace korv
