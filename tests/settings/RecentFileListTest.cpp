// The recent-file lists of the File menu: order, size, the stored numbered values and the
// shortened names the menu shows.
#include "settings/RecentFileList.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

constexpr char kKey[] = "Software\\Marrowby Software\\Korvanel\\Recent File List";

TEST(RecentFileList, MostRecentFirstWithoutRepeatsUpToItsSize) {
    std::unique_ptr<Registry> store = Registry::OpenInMemory();
    RecentFileList list(kKey, "File%d", 3, 30, store.get());
    for (const char* path : {"/a", "/b", "/c", "/a", "/d"})
        list.Add(path);
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"/d", "/a", "/c"}));
    ASSERT_TRUE(list.Write());
    std::string first;
    ASSERT_TRUE(store->ReadText(RegistryHive::CurrentUser, kKey, "File1", first));
    EXPECT_EQ(first, "/d");

    RecentFileList again(kKey, "File%d", 3, 30, store.get());
    EXPECT_TRUE(again.Read());
    EXPECT_EQ(again.Entries(), list.Entries());
    // A smaller list reads only its first entries; a list of size 0 keeps nothing.
    RecentFileList smaller(kKey, "File%d", 2, 30, store.get());
    smaller.Read();
    EXPECT_EQ(smaller.Entries(), (std::vector<std::string>{"/d", "/a"}));
    RecentFileList none(kKey, "File%d", 0, 30, store.get());
    none.Add("/x");
    EXPECT_TRUE(none.Entries().empty());
}

TEST(RecentFileList, DisplayNamesAreShortened) {
    std::unique_ptr<Registry> store = Registry::OpenInMemory();
    RecentFileList list(kKey, "File%d", 4, 30, store.get());
    list.Add("/home/user/projects/korvanel/src/app/MainFrame.cpp");
    list.Add("/home/user/notes.txt");
    EXPECT_EQ(list.DisplayName(0, "/home/user"), "notes.txt");
    EXPECT_EQ(list.DisplayName(0, "/tmp"), "/home/user/notes.txt");
    EXPECT_EQ(list.DisplayName(1, "/tmp"), "/home/.../app/MainFrame.cpp");
    EXPECT_LE(list.DisplayName(1, "/tmp").size(), 30u);
    EXPECT_EQ(AbbreviatePath("/averyveryveryverylongfolder/and-a-very-long-file-name.txt", 30),
              "/.../and-a-very-long-file-name.txt");
}

} // namespace
} // namespace korv
