// Single instance: the hand-over record, the lock files and the local sockets.
#include "RegistryTestSupport.h"
#include "platform/HandOver.h"
#include "platform/InstanceLock.h"
#include "platform/LocalChannel.h"
#include "platform/Paths.h"
#include "platform/RuntimeFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace korv {
namespace {

TEST(HandOver, RecordRoundTripsInAnyPieces) {
    std::string text = "korvanel \"/home/u/a b.c\"";
    std::string record = EncodeHandOver(text);
    ASSERT_EQ(record.size(), 8 + text.size());
    EXPECT_EQ(record.substr(0, 4), std::string("\x99\x34\x29\x09", 4)); // 0x09293499
    // Feeding the record in pieces of 1, 3, 7 and 100 bytes also splits the header across calls,
    // so the reader must keep a partial header between Feed calls.
    for (size_t piece : {1u, 3u, 7u, 100u}) {
        HandOverReader reader;
        for (size_t at = 0; at < record.size(); at += piece)
            reader.Feed(record.data() + at, std::min(piece, record.size() - at));
        EXPECT_EQ(reader.Current(), HandOverReader::State::Complete) << piece;
        EXPECT_EQ(reader.CommandLine(), text);
    }
}

TEST(HandOver, RefusesForeignAndOversizedRecords) {
    HandOverReader foreign;
    // The second argument sets the id; a record with another id is refused as foreign and yields
    // no command line.
    std::string other = EncodeHandOver("korvanel x", 0x12345678);
    EXPECT_EQ(foreign.Feed(other.data(), other.size()), HandOverReader::State::ForeignId);
    EXPECT_TRUE(foreign.CommandLine().empty());

    std::string huge = EncodeHandOver("");
    // Setting bytes 4 to 7 to ff ff ff 7f makes the reader refuse the record as too long from its
    // header alone.
    huge[4] = huge[5] = huge[6] = '\xff';
    huge[7] = '\x7f';
    HandOverReader tooLong;
    EXPECT_EQ(tooLong.Feed(huge.data(), huge.size()), HandOverReader::State::TooLong);

    HandOverReader empty;
    std::string none = EncodeHandOver("");
    EXPECT_EQ(empty.Feed(none.data(), none.size()), HandOverReader::State::Complete);
}

class RuntimeFolderTest : public ::testing::Test {
protected:
    // Points the runtime folder at a scratch path that does not exist yet, and saves the old
    // value, and whether there was one, for TearDown.
    void SetUp() override {
        const char* old = std::getenv("KORVANEL_RUNTIME_DIR");
        m_old = old ? old : "";
        m_hadOld = old != nullptr;
        m_folder = m_scratch.File("run");
        setenv("KORVANEL_RUNTIME_DIR", m_folder.c_str(), 1);
    }
    void TearDown() override {
        if (m_hadOld)
            setenv("KORVANEL_RUNTIME_DIR", m_old.c_str(), 1);
        else
            unsetenv("KORVANEL_RUNTIME_DIR");
    }
    ScratchFolder m_scratch;
    std::string m_folder;
    std::string m_old;
    bool m_hadOld = false;
};

TEST_F(RuntimeFolderTest, IsPrivateAndRefusesAFolderOthersCanWrite) {
    ASSERT_EQ(RuntimeFolder(), m_folder);
    struct stat info;
    ASSERT_EQ(stat(m_folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A folder that others can write is refused with an empty result and an error; a symbolic link
    // to the folder is refused too.
    chmod(m_folder.c_str(), 0777);
    std::string error;
    EXPECT_EQ(RuntimeFolder(&error), "");
    EXPECT_NE(error.find("written by others"), std::string::npos);
    chmod(m_folder.c_str(), 0700);
    ASSERT_EQ(symlink(m_folder.c_str(), m_scratch.File("link").c_str()), 0);
    setenv("KORVANEL_RUNTIME_DIR", m_scratch.File("link").c_str(), 1);
    EXPECT_EQ(RuntimeFolder(), "");
}

TEST_F(RuntimeFolderTest, StartupLockIsExclusiveAndTimesOut) {
    std::string folder = RuntimeFolder();
    InstanceLock first;
    // The third argument asks for an exclusive lock and the last one is how long to wait: a wait
    // of 100 fails while the first holds the lock, and a wait of 5000 outlasts the thread's 100 ms
    // sleep.
    ASSERT_TRUE(first.Acquire(folder, kStartupLockName, true, 0));
    InstanceLock second;
    EXPECT_FALSE(second.Acquire(folder, kStartupLockName, true, 100));
    // Released by the first while the second waits: the second gets it.
    std::thread release([&] {
        usleep(100 * 1000);
        first.Release();
    });
    EXPECT_TRUE(second.Acquire(folder, kStartupLockName, true, 5000));
    release.join();
}

TEST_F(RuntimeFolderTest, SetupLockTellsThatAnEditorRuns) {
    std::string folder = RuntimeFolder();
    EXPECT_FALSE(IsEditorRunning(folder));
    InstanceLock a, b;
    // Taken shared, so several editors hold it at once; IsEditorRunning is true while any holder
    // remains and false once both have released it.
    ASSERT_TRUE(a.Acquire(folder, kSetupLockName, false, 0));
    ASSERT_TRUE(b.Acquire(folder, kSetupLockName, false, 0)); // shared by every editor
    EXPECT_TRUE(IsEditorRunning(folder));
    a.Release();
    b.Release();
    EXPECT_FALSE(IsEditorRunning(folder));
}

TEST_F(RuntimeFolderTest, SecondStartFindsTheEditorAndHandsOver) {
    std::string folder = RuntimeFolder();
    EXPECT_TRUE(FindRunningEditors(folder).empty());
    // A socket left by an editor that is gone is not an editor, and is cleared away.
    {
        // The socket is renamed to another instance's name before the server leaves scope, so
        // nothing listens on that file.
        LocalServer gone;
        ASSERT_TRUE(gone.Listen(folder));
        std::string path = gone.Path();
        std::string moved = folder + "/instance-1.sock";
        ASSERT_EQ(rename(path.c_str(), moved.c_str()), 0);
    }
    EXPECT_TRUE(FindRunningEditors(folder).empty());
    EXPECT_FALSE(FileExists(folder + "/instance-1.sock"));

    LocalServer server;
    ASSERT_TRUE(server.Listen(folder));
    // The editor's own socket is not another editor; another process's is. Pretend to be one.
    std::string theirs = folder + "/instance-999999.sock";
    // A hard link gives the live socket another process's name, so the search counts it as another
    // editor while skipping the server's own name.
    ASSERT_EQ(link(server.Path().c_str(), theirs.c_str()), 0);
    std::vector<std::string> found = FindRunningEditors(folder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], theirs);
    // Drop the probe connection the search made.
    for (int fd; (fd = server.Accept()) >= 0;)
        close(fd);

    std::string received;
    // Stands in for the running editor. It waits up to five seconds for the connection and reads
    // the record in 16-byte pieces until the reader leaves NeedMore or the peer closes. It then
    // answers with one byte, which SendHandOver reports through processed.
    std::thread editor([&] {
        pollfd wait{server.Fd(), POLLIN, 0};
        ASSERT_EQ(poll(&wait, 1, 5000), 1);
        int fd = server.Accept();
        ASSERT_GE(fd, 0);
        HandOverReader reader;
        while (reader.Current() == HandOverReader::State::NeedMore) {
            char buffer[16];
            pollfd in{fd, POLLIN, 0};
            poll(&in, 1, 5000);
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            reader.Feed(buffer, static_cast<size_t>(n));
        }
        received = reader.CommandLine();
        char yes = 1;
        send(fd, &yes, 1, MSG_NOSIGNAL);
        close(fd);
    });
    bool processed = false;
    std::string text = "korvanel \"/tmp/a long file name.txt\"";
    EXPECT_TRUE(SendHandOver(theirs, text, 5000, &processed));
    editor.join();
    EXPECT_TRUE(processed);
    EXPECT_EQ(received, text);
    // The hard link is removed by hand; Close removes the server's own socket file, as the last
    // check shows.
    unlink(theirs.c_str());
    std::string path = server.Path();
    server.Close();
    EXPECT_FALSE(FileExists(path));
}

} // namespace
} // namespace korv
