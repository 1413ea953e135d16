// A save that fails leaves the file on disk as it was, the document modified, and the user told.
#include "document/DocumentFixture.h"
#include "document/SafeFileWriter.h"

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

namespace korv {
namespace {

using test::DocumentFixture;
using test::Exists;
using test::ReadBytes;
using test::WriteBytes;

class SaveFailureTest : public DocumentFixture {
protected:
    void SetUp() override {
        path = folder.File("x.c");
        WriteBytes(path, "original\n");
        WriteBytes(path + ".bak", "backup\n");
        doc = Open(path);
        ASSERT_TRUE(doc);
        doc->InsertText({0, 0}, "changed ");
    }
    void TearDown() override { SafeFileWriter::InjectFault(SafeFileWriter::Fault::None, 0); }

    // Nothing on disk changed, no temporary file is left, and the document still holds its text.
    void ExpectNothingLost() {
        EXPECT_EQ(ReadBytes(path), "original\n");
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(Text(*doc), "changed original\n");
        EXPECT_EQ(std::system(("test -z \"$(ls -A " + folder.Path() + " | grep korv)\"").c_str()), 0);
    }

    std::string path;
    std::unique_ptr<CTextDoc> doc;
};

TEST_F(SaveFailureTest, AFailureAtAnyStepLeavesTheFileAsItWas) {
    using Fault = SafeFileWriter::Fault;
    for (auto [fault, error] : std::vector<std::pair<Fault, int>>{
             {Fault::Create, ENOSPC}, {Fault::Write, ENOSPC}, {Fault::Flush, EIO}, {Fault::Rename, EXDEV}}) {
        SCOPED_TRACE(std::strerror(error));
        prompter.Clear();
        SafeFileWriter::InjectFault(fault, error);
        EXPECT_FALSE(doc->OnSaveDocument(path));
        ExpectNothingLost();
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_EQ(Texts()[0], "Could not save \"" + path + "\".\n" + std::strerror(error));
        EXPECT_EQ(prompter.Requests()[0].icon, PromptIcon::Error);
    }
    // The backup is made only once the new text is safely on disk.
    EXPECT_EQ(ReadBytes(path + ".bak"), "backup\n");
    EXPECT_TRUE(doc->OnSaveDocument(path));
    EXPECT_EQ(ReadBytes(path), "changed original\n");
    EXPECT_EQ(ReadBytes(path + ".bak"), "original\n");
}

// A real write failure: the file-size limit makes the kernel refuse the bytes past it, as a full
// disk would.
TEST_F(SaveFailureTest, AFullDiskLeavesTheFileAsItWas) {
    std::string big(1 << 16, 'x');
    doc->InsertText({0, 0}, big);
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool saved = doc->OnSaveDocument(path);
        _exit(!saved && ReadBytes(path) == "original\n" && doc->IsModified() && Texts().size() == 1 &&
                      Texts()[0] == "Could not save \"" + path + "\".\nFile too large"
                  ? 0
                  : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(path), "original\n");
    EXPECT_EQ(std::system(("test -z \"$(ls -A " + folder.Path() + " | grep korv)\"").c_str()), 0);
}

TEST_F(SaveFailureTest, ARemovedFolderFailsTheSave) {
    const std::string gone = folder.File("gone");
    mkdir(gone.c_str(), 0755);
    const std::string inside = gone + "/y.c";
    rmdir(gone.c_str());
    EXPECT_FALSE(doc->OnSaveDocument(inside));
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], "Could not save \"" + inside + "\".\nNo such file or directory");
    ExpectNothingLost();
    EXPECT_EQ(doc->PathName(), path);
}

// A folder that does not let us create files: a new file cannot be saved there; an existing
// writable file is written in place (with the room reserved first).
TEST_F(SaveFailureTest, AReadOnlyFolderRefusesNewFilesButKeepsExistingOnesWritable) {
    const std::string locked = folder.File("locked");
    mkdir(locked.c_str(), 0755);
    const std::string existing = locked + "/mine.txt";
    WriteBytes(existing, "mine\n");
    chmod(existing.c_str(), 0666);
    chmod(locked.c_str(), 0555);
    chmod(folder.Path().c_str(), 0755);
    prefs.EditValues().backup = false;
    const int code = test::RunUnprivileged([&] {
        if (!doc->OnSaveDocument(locked + "/new.c") && !Exists(locked + "/new.c") && doc->IsModified() &&
            Texts().size() == 1 &&
            Texts()[0] == "Could not save \"" + locked + "/new.c\".\nPermission denied") {
            auto mine = Open(existing);
            if (!mine)
                return 2;
            mine->InsertText({0, 0}, "still ");
            return mine->OnSaveDocument(existing) && ReadBytes(existing) == "still mine\n" ? 0 : 3;
        }
        return 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadBytes(existing), "still mine\n");
}

TEST_F(SaveFailureTest, AFailedAutosaveKeepsTheOldAutosaveFileAndStopsTrying) {
    const std::string autosave = folder.File("#x.c#");
    ASSERT_TRUE(doc->AutosaveNow());
    EXPECT_EQ(ReadBytes(autosave), "changed original\n");
    doc->InsertText({0, 0}, "more ");
    SafeFileWriter::InjectFault(SafeFileWriter::Fault::Write, ENOSPC);
    EXPECT_FALSE(doc->AutosaveNow());
    EXPECT_EQ(ReadBytes(autosave), "changed original\n");
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], "Could not save \"" + autosave + "\".\nNo space left on device");
    EXPECT_TRUE(doc->AutosaveDisabled());
    EXPECT_FALSE(doc->IsAutosaveDue(doc->ModifiedSince() + 3600'000'000'000LL));
    EXPECT_FALSE(doc->AutosaveNow());
    EXPECT_EQ(Texts().size(), 1u);
}

} // namespace
} // namespace korv
