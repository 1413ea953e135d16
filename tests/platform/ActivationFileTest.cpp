// The automation activation file: the program's path survives the bus's splitting of "Exec"
// whatever it holds, and a path that cannot be written there is refused instead of mangled.
#include "platform/ActivationFile.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

TEST(ActivationFile, QuotesTheProgramAndRefusesWhatCannotBeWritten) {
    struct Case {
        std::string program;
        std::string exec; // the "Exec" value, or "" when refused
    } cases[] = {
        {"/usr/bin/korvanel", "'/usr/bin/korvanel' -Automation"},
        {"/opt/my tools/korvanel", "'/opt/my tools/korvanel' -Automation"},
        // The file's reading takes "\\" for a backslash and "\t" for a tab.
        {"/home/o'brien/bin/k", "'/home/o'\\\\''brien/bin/k' -Automation"},
        {"/x/$HOME \"q\" \\s #1/k", "'/x/$HOME \"q\" \\\\s #1/k' -Automation"},
        {"/x/a\tb/k", "'/x/a\\tb/k' -Automation"},
        {"/x/caf\xc3\xa9/k", "'/x/caf\xc3\xa9/k' -Automation"},
        {"korvanel", ""},         // not absolute
        {"/x/two\nlines/k", ""},  // would end the line
        {"/x/latin1 \xe9/k", ""}, // not UTF-8
        {std::string("/x/nul\0k", 8), ""},
    };
    for (const Case& c : cases) {
        std::string text = ActivationFileText(c.program);
        if (c.exec.empty()) {
            EXPECT_EQ(text, "") << c.program;
            continue;
        }
        EXPECT_EQ(text, "[D-BUS Service]\nName=Korvanel.Application\nExec=" + c.exec + "\n") << c.program;
    }
}

} // namespace
} // namespace korv
