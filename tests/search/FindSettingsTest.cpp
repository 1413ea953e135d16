// The find settings: the option mask both ways and the registry form under the Search key.
#include "search/FindSettings.h"
#include "platform/Registry.h"
#include "platform/RegistryKey.h"
#include "settings/SettingsKeys.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

TEST(FindSettingsTest, MaskRoundTrip) {
    FindSettings settings;
    for (int mask = 0; mask < 256; ++mask) {
        settings.SetMask(mask);
        EXPECT_EQ(settings.Mask(), mask);
    }
    settings.SetMask(kFindIgnoreCase | kFindRegex);
    EXPECT_EQ(settings.Resolve(-1), kFindIgnoreCase | kFindRegex);
    EXPECT_EQ(settings.Resolve(kFindDown), kFindDown);
}

TEST(FindSettingsTest, HistoryMostRecentFirstWithoutRepeats) {
    std::vector<std::string> history;
    for (const char* text : {"a", "b", "", "a", "c"})
        FindSettings::AddToHistory(history, text);
    EXPECT_EQ(history, (std::vector<std::string>{"c", "a", "b"}));
    for (int i = 0; i < 30; ++i)
        FindSettings::AddToHistory(history, std::to_string(i));
    EXPECT_EQ(history.size(), 20u);
    EXPECT_EQ(history.front(), "29");
}

TEST(FindSettingsTest, FindAndReplaceTextsAreReadAsUtf8) {
    // What older versions stored as Windows-1252 bytes (not valid UTF-8) is read as that; UTF-8
    // stays as it is; folder names are never changed.
    auto store = Registry::OpenInMemory();
    const RegistryKey key(*store, kSearchKey);
    ASSERT_TRUE(key.WriteText("Find1", "caf\xe9"));
    ASSERT_TRUE(key.WriteText("Find2", "\xe6\x97\xa5 \xc3\xa9"));
    ASSERT_TRUE(key.WriteText("Replace1", "\x80 x"));
    ASSERT_TRUE(key.WriteText("Folders1", "/tmp/\xe9"));
    FindSettings loaded;
    loaded.Load(*store, kSearchKey);
    EXPECT_EQ(loaded.findTexts, (std::vector<std::string>{"caf\xc3\xa9", "\xe6\x97\xa5 \xc3\xa9"}));
    EXPECT_EQ(loaded.replaceTexts, std::vector<std::string>{"\xe2\x82\xac x"});
    EXPECT_EQ(loaded.folders, std::vector<std::string>{"/tmp/\xe9"});
    // Saved back, they are UTF-8.
    ASSERT_TRUE(loaded.Save(*store, kSearchKey));
    std::string text;
    ASSERT_TRUE(key.ReadText("Find1", text));
    EXPECT_EQ(text, "caf\xc3\xa9");
}

TEST(FindSettingsTest, RegistryForm) {
    auto store = Registry::OpenInMemory();
    const RegistryKey key(*store, kSearchKey);
    FindSettings settings;
    settings.ignoreCase = false;
    settings.wholeWord = true;
    settings.down = false;
    settings.addFolders = true;
    settings.findTexts = {"new", "old"};
    for (int i = 0; i < 25; ++i)
        settings.folders.push_back("/f" + std::to_string(i));
    ASSERT_TRUE(settings.Save(*store, kSearchKey));

    uint32_t value = 9;
    ASSERT_TRUE(key.ReadNumber("MatchCase", value));
    EXPECT_EQ(value, 1u); // the opposite of ignore case
    ASSERT_TRUE(key.ReadNumber("Down", value));
    EXPECT_EQ(value, 0u);
    std::string text;
    ASSERT_TRUE(key.ReadText("Find1", text));
    EXPECT_EQ(text, "new");
    EXPECT_TRUE(key.ReadText("Folders20", text));
    EXPECT_FALSE(key.ReadText("Folders21", text));

    FindSettings loaded;
    loaded.Load(*store, kSearchKey);
    EXPECT_EQ(loaded.Mask(), settings.Mask());
    EXPECT_EQ(loaded.findTexts, settings.findTexts);
    EXPECT_EQ(loaded.folders.size(), 20u);

    // A shorter list leaves no older entries behind; a list stops at the first gap.
    settings.findTexts = {"only"};
    ASSERT_TRUE(settings.Save(*store, kSearchKey));
    EXPECT_FALSE(key.ReadText("Find2", text));
    key.WriteText("Replace1", "r1");
    key.WriteText("Replace3", "r3");
    loaded.Load(*store, kSearchKey);
    EXPECT_EQ(loaded.findTexts, std::vector<std::string>{"only"});
    EXPECT_EQ(loaded.replaceTexts, std::vector<std::string>{"r1"});

    // A missing value keeps its setting.
    FindSettings defaults;
    defaults.Load(*Registry::OpenInMemory(), kSearchKey);
    EXPECT_EQ(defaults.Mask(), FindSettings().Mask());
}

} // namespace
} // namespace korv
