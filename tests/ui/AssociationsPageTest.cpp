// The Preferences' "File Associations" page on scratch user folders (the system's MIME types):
// the list of the shipped languages' extensions, the question on OK, No staying on the page, and
// the association made and undone as xdg-mime sees it.
#include "ui/AssociationsPage.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/RegistryTestSupport.h"
#include "settings/Preferences.h"
#include "support/QtEnvironment.h"
#include "support/ShellOutput.h"
#include "syntax/CLanguages.h"
#include "ui/PreferencesSheet.h"

#include <QTabWidget>
#include <QTreeWidget>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace korv {
namespace {

using test::ShellOutput;

// Every test here runs with XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_DATA_DIRS pointing into a fresh
// scratch folder. It is skipped when the needed tools or the system MIME table are absent.
// TearDown puts the saved environment back.
class AssociationsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // `command -v` prints nothing for a command that cannot be found, so an empty ShellOutput
        // means the tool is absent.
        if (ShellOutput("command -v xdg-mime").empty() ||
            ShellOutput("command -v update-mime-database").empty() ||
            !std::filesystem::exists("/usr/share/mime/globs2"))
            GTEST_SKIP() << "xdg-mime (xdg-utils) or the MIME database (shared-mime-info) is missing";
        // Each of the four variables is saved before being cleared. The saved value is nullopt
        // when the variable was unset, so TearDown can restore both a value and its absence.
        // XDG_CURRENT_DESKTOP is not set again and stays unset for the test.
        for (const char* name :
             {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CURRENT_DESKTOP", "XDG_DATA_DIRS"}) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        setenv("XDG_DATA_HOME", m_scratch.File("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", m_scratch.File("config").c_str(), 1);
        // The system's MIME types, but none of its programs: the test knows what opens what.
        const std::string system = m_scratch.File("system");
        std::filesystem::create_directories(system + "/mime");
        // Only globs2 is copied, so extensions map to the system's MIME types while XDG_DATA_DIRS
        // names no other data folder.
        std::filesystem::copy_file("/usr/share/mime/globs2", system + "/mime/globs2");
        setenv("XDG_DATA_DIRS", system.c_str(), 1);
        // The page's rows come from the loaded languages' extensions, so the definitions are read
        // before any sheet is built.
        Languages().ReadAll(SyntaxFolder());
    }
    void TearDown() override {
        // The ternary is valid because setenv and unsetenv both return int; the result is
        // discarded.
        for (const auto& [name, value] : m_saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    // This is a linear search over the rows. It returns -1 when the extension is not listed, which
    // the ASSERT_GE checks below catch.
    static int RowOf(const AssociationsPage& page, const std::string& extension) {
        for (size_t i = 0; i < page.Rows().size(); ++i)
            if (page.Rows()[i].extension == extension)
                return static_cast<int>(i);
        return -1;
    }

    ScratchFolder m_scratch;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(AssociationsPageTest, OkAsksThenAssociatesAndUntickingRestores) {
    ASSERT_EQ(ShellOutput("xdg-mime query default text/x-csrc"), "");
    CPreferences prefs;
    {
        PreferencesSheet sheet(prefs);
        AssociationsPage* page = sheet.Associations();
        ASSERT_NE(page, nullptr);
        // An empty list before Refresh shows the rows are only read when asked for.
        EXPECT_TRUE(page->Rows().empty()); // read only when the page is shown
        page->Refresh();
        // Each extension once, though C and C++ both name ".h".
        int headers = 0;
        for (const AssociationRow& row : page->Rows())
            headers += row.extension == ".h";
        EXPECT_EQ(headers, 1);
        // List row i is Rows()[i], so an index found by RowOf also addresses the tree item.
        EXPECT_EQ(page->List()->topLevelItemCount(), static_cast<int>(page->Rows().size()));
        const int c = RowOf(*page, ".c");
        ASSERT_GE(c, 0);
        EXPECT_EQ(page->List()->topLevelItem(c)->checkState(0), Qt::Unchecked);

        sheet.show();
        sheet.Pages()->setCurrentIndex(0);
        page->SetTicked(c, true);
        ScriptedPrompter prompter;
        // The prompter answers No to the next question and records the request and its text.
        prompter.Script(PromptAnswer::No);
        sheet.accept();
        ASSERT_EQ(prompter.Requests().size(), 1u);
        EXPECT_EQ(prompter.Texts()[0], "Add the following associations to 'korvanel'?\n\n  .c");
        EXPECT_TRUE(sheet.isVisible()); // No keeps the sheet open, on the page
        EXPECT_EQ(sheet.Pages()->tabText(sheet.Pages()->currentIndex()), "File Associations");
        prompter.Script(PromptAnswer::Yes);
        sheet.accept();
        EXPECT_FALSE(sheet.isVisible());
        // After Yes, xdg-mime in the scratch config folder reports the desktop file as the default
        // for C source.
        EXPECT_EQ(ShellOutput("xdg-mime query default text/x-csrc"), "korvanel.desktop");
    }
    // A new sheet on the same preferences reads the association back from the scratch folders. The
    // .c row now starts ticked and shows the owner in column 1.
    PreferencesSheet again(prefs);
    AssociationsPage* page = again.Associations();
    page->Refresh();
    const int c = RowOf(*page, ".c");
    EXPECT_EQ(page->List()->topLevelItem(c)->checkState(0), Qt::Checked);
    EXPECT_EQ(page->List()->topLevelItem(c)->text(1), "korvanel");
    page->SetTicked(c, false);
    ScriptedPrompter prompter;
    prompter.Script(PromptAnswer::Yes);
    again.accept();
    ASSERT_EQ(prompter.Requests().size(), 1u);
    EXPECT_EQ(prompter.Texts()[0], "Remove the following associations from 'korvanel'?\n\n  .c");
    // Unticking and answering Yes removes the default entirely rather than leaving some other
    // program in its place.
    EXPECT_EQ(ShellOutput("xdg-mime query default text/x-csrc"), "");
}

} // namespace
} // namespace korv
