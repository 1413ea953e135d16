// The installed desktop entry offers the editor for the MIME type of every extension and file
// name the shipped syntax definitions know (as this system's MIME database names them), but for
// a few types that are something else first.
#include "platform/DesktopEntry.h"
#include "platform/MimeGlobs.h"
#include "platform/XdgFolders.h"
#include "syntax/CLanguage.h"
#include "syntax/CLanguages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

namespace korv {
namespace {

TEST(DesktopEntryTypes, EveryShippedLanguageTypeIsOffered) {
    std::string text;
    ASSERT_TRUE(ReadWholeFile(KORV_SOURCE_DIR "/packaging/korvanel.desktop", text));
    const auto keys = ReadDesktopEntry(text);
    ASSERT_TRUE(keys.count("MimeType"));
    std::set<std::string> offered;
    std::stringstream list(keys.at("MimeType"));
    for (std::string type; std::getline(list, type, ';');)
        offered.insert(type);

    std::string globsText;
    if (!ReadWholeFile("/usr/share/mime/globs2", globsText))
        GTEST_SKIP() << "this system has no MIME database (shared-mime-info)";
    MimeGlobs globs;
    globs.AddText(globsText);

    // Types whose files are mostly not the language's, so the editor does not offer itself.
    const std::map<std::string, const char*> left = {
        {"image/svg+xml", "an image first: viewers should keep it"},
        {"video/mp2t", ".mts is also an MPEG transport stream"},
        {"application/x-desktop", "launchers: opening one runs its program"},
        {"application/x-mswinurl", "internet shortcuts"},
    };
    CLanguages languages;
    ASSERT_TRUE(languages.ReadAll(KORV_SOURCE_DIR "/data/Syntax"));
    int typed = 0;
    for (const auto& language : languages.All()) {
        for (const std::string& extension : language->Extensions()) {
            const std::string type = globs.TypeOf(extension);
            if (type.empty() || left.count(type))
                continue;
            ++typed;
            EXPECT_TRUE(offered.count(type)) << language->Name() << " " << extension << ": " << type
                                             << " is missing from packaging/korvanel.desktop";
        }
    }
    EXPECT_GT(typed, 20);
    EXPECT_TRUE(offered.count("text/plain"));
}

} // namespace
} // namespace korv
