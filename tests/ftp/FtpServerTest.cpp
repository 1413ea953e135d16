// Sessions against a real server (vsftpd on loopback): login as a user and anonymously, listing,
// directories, rename and delete, text and binary files byte for byte, failed logins and a server
// that is not there, in active and passive mode over IPv4 and IPv6.
#include "FtpTestSupport.h"
#include "VsftpdServer.h"

#include "ftp/SocketErrors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sys/stat.h>

namespace korv::test {
namespace {

class FtpServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_server = new VsftpdServer(); }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override {
        if (!s_server->Unusable().empty())
            GTEST_SKIP() << "No FTP server: " << s_server->Unusable();
    }

    std::shared_ptr<FtpSession> Session(const std::string& host = "127.0.0.1", bool passive = false,
                                        bool anonymous = false) {
        auto session = m_pool.Create(ShortFtpSettings());
        session->SetProfile(LoopbackProfile(host, s_server->Port(), anonymous ? "" : kFtpUser,
                                            anonymous ? "" : kFtpPassword, passive));
        return session;
    }

    static std::optional<FtpDirEntry> Find(const std::vector<FtpDirEntry>& list, const std::string& name) {
        auto it =
            std::find_if(list.begin(), list.end(), [&](const FtpDirEntry& e) { return e.name == name; });
        return it == list.end() ? std::nullopt : std::optional<FtpDirEntry>(*it);
    }

    static VsftpdServer* s_server;
    FtpSessionPool m_pool;
};

VsftpdServer* FtpServerTest::s_server = nullptr;

std::string AllBytes() {
    std::string bytes;
    for (int round = 0; round < 300; ++round) {
        for (int b = 0; b < 256; ++b)
            bytes += static_cast<char>(b);
        bytes += "\r\n\n\r";
    }
    return bytes;
}

struct Route {
    const char* host;
    bool passive;
};

TEST_F(FtpServerTest, EveryOperationOverEachRoute) {
    const Route routes[] = {{"127.0.0.1", false}, {"127.0.0.1", true}, {"::1", false}, {"::1", true}};
    const bool ipv6 = HasIpv6Loopback();
    if (!ipv6)
        std::printf("No IPv6 loopback here: the ::1 routes are left out.\n");
    int n = 0;
    for (const Route& route : routes) {
        if (std::string(route.host) == "::1" && !ipv6)
            continue;
        SCOPED_TRACE(std::string(route.host) + (route.passive ? " passive" : " active"));
        const std::string dir = "dir" + std::to_string(++n);
        auto session = Session(route.host, route.passive);
        ASSERT_TRUE(session->DoConnect()) << session->ErrorText();
        EXPECT_TRUE(session->LoggedIn());
        EXPECT_EQ(session->CurrentDirectory(), "/");
        EXPECT_NE(session->LoginMessage().find("230"), std::string::npos);

        ASSERT_TRUE(session->DoMakeDir(dir)) << session->ErrorText();
        struct stat info;
        EXPECT_EQ(::stat(s_server->Path(dir).c_str(), &info), 0);
        const auto made = Find(session->DirList(), dir);
        ASSERT_TRUE(made);
        EXPECT_TRUE(made->isDirectory);
        EXPECT_EQ(made->format, kFtpFormatUnix);

        ASSERT_TRUE(session->DoChangeDir(dir)) << session->ErrorText();
        EXPECT_EQ(session->CurrentDirectory(), "/" + dir);
        // An empty directory lists as empty, not as a failure.
        EXPECT_TRUE(session->DoListDir()) << session->ErrorText();
        EXPECT_TRUE(session->DirList().empty());

        // Text and binary files go up and come back byte for byte.
        const std::string text = "line one\r\nline two\nlast line without end";
        const std::string binary = AllBytes();
        for (const auto& [name, bytes] :
             {std::pair{std::string("t.txt"), text}, std::pair{std::string("b.bin"), binary}}) {
            FtpTransferItem up;
            up.direction = FtpTransferItem::kUpload;
            up.remotePath = "/" + dir + "/" + name;
            up.profile = session->Profile();
            up.data = bytes;
            ASSERT_TRUE(session->DoTransfer(up)) << session->ErrorText();
            EXPECT_EQ(ReadFileBytes(s_server->Path(dir + "/" + name)), bytes);

            FtpTransferItem down;
            down.remotePath = "/" + dir + "/" + name;
            down.profile = session->Profile();
            down.length = static_cast<int64_t>(bytes.size());
            ASSERT_TRUE(session->DoTransfer(down)) << session->ErrorText();
            EXPECT_TRUE(down.data == bytes);
        }
        ASSERT_TRUE(session->DoListDir());
        const auto listed = Find(session->DirList(), "b.bin");
        ASSERT_TRUE(listed);
        EXPECT_EQ(listed->size, static_cast<int64_t>(binary.size()));

        ASSERT_TRUE(session->DoRename("t.txt", "renamed.txt")) << session->ErrorText();
        EXPECT_TRUE(Find(session->DirList(), "renamed.txt"));
        EXPECT_FALSE(Find(session->DirList(), "t.txt"));

        ASSERT_TRUE(session->DoChangeDir("")); // up
        EXPECT_EQ(session->CurrentDirectory(), "/");
        // Removing goes on past a failure: the directory is not empty yet, the files go.
        EXPECT_FALSE(session->DoRemove({dir + "/renamed.txt", dir + "/b.bin"}, {dir}));
        EXPECT_EQ(::stat(s_server->Path(dir + "/b.bin").c_str(), &info), -1);
        EXPECT_TRUE(session->DoRemove({}, {dir})) << session->ErrorText();
        EXPECT_EQ(::stat(s_server->Path(dir).c_str(), &info), -1);
        EXPECT_FALSE(Find(session->DirList(), dir));
        session->Close();
        EXPECT_FALSE(session->IsConnected());
    }
}

TEST_F(FtpServerTest, AnonymousUsersReadButCannotWrite) {
    s_server->Put("hello.txt", "hello\n");
    auto session = Session("127.0.0.1", true, true);
    ASSERT_TRUE(session->DoConnect()) << session->ErrorText();
    FtpTransferItem down;
    down.remotePath = "/hello.txt";
    down.profile = session->Profile();
    ASSERT_TRUE(session->DoTransfer(down)) << session->ErrorText();
    EXPECT_EQ(down.data, "hello\n");

    FtpTransferItem up;
    up.direction = FtpTransferItem::kUpload;
    up.remotePath = "/new.txt";
    up.profile = session->Profile();
    up.data = "x";
    EXPECT_FALSE(session->DoTransfer(up));
    EXPECT_EQ(session->ErrorText().substr(0, 2), "55") << session->ErrorText();
}

TEST_F(FtpServerTest, ThePathMeantIsThePathUsed) {
    s_server->MakeDir("sub");
    s_server->Put("x.txt", "root x");
    s_server->Put("sub/x.txt", "sub x");
    auto session = Session();
    FtpProfile profile = session->Profile();
    profile.remoteDirectory = "/sub";
    session->SetProfile(profile);
    ASSERT_TRUE(session->DoConnect());
    EXPECT_EQ(session->CurrentDirectory(), "/sub");
    FtpTransferItem root;
    root.remotePath = "/x.txt";
    root.profile = profile;
    ASSERT_TRUE(session->DoTransfer(root)) << session->ErrorText();
    EXPECT_EQ(root.data, "root x");

    // A name with a line break would smuggle in a command: it is never sent.
    EXPECT_FALSE(session->DoMakeDir("evil\r\nDELE x.txt"));
    EXPECT_FALSE(session->DoRename("x.txt", "y\nDELE x.txt"));
    FtpTransferItem evil;
    evil.remotePath = "/x.txt\r\nDELE x.txt";
    evil.profile = profile;
    EXPECT_FALSE(session->DoTransfer(evil));
    EXPECT_NE(session->ErrorText().find("line break"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(s_server->Path("x.txt")), "root x");
    EXPECT_TRUE(session->IsConnected());

    // A download shorter than the size the listing gave is a failure, and keeps nothing.
    FtpTransferItem counted;
    counted.remotePath = "/x.txt";
    counted.profile = profile;
    counted.length = 100;
    EXPECT_FALSE(session->DoTransfer(counted));
    EXPECT_TRUE(counted.data.empty());
    EXPECT_NE(session->ErrorText().find("announced 100 bytes but sent 6"), std::string::npos)
        << session->ErrorText();
}

TEST_F(FtpServerTest, OperationsRunOnWorkerThreadsAndTellTheirTarget) {
    s_server->Put("big.bin", std::string(3 << 20, 'x'));
    auto session = m_pool.Create(ShortFtpSettings());
    RecordingTarget target;
    ASSERT_TRUE(
        session->Connect(LoopbackProfile("127.0.0.1", s_server->Port(), kFtpUser, kFtpPassword), &target, 7));
    // One operation at a time.
    EXPECT_FALSE(session->ListDir());
    ASSERT_TRUE(FinishAndDrain(*session));
    const std::vector<int> connectCodes = {kFtpResolving, kFtpSocketMade,     kFtpConnecting,
                                           kFtpLoggingIn, kFtpLoggedIn,       kFtpGettingCwd,
                                           kFtpCwdKnown,  kFtpConnectFinished};
    for (int code : connectCodes)
        EXPECT_TRUE(target.Saw(code)) << code;
    EXPECT_EQ(target.codes.back(), kFtpConnectFinished);

    target.codes.clear();
    ASSERT_TRUE(session->ListDir());
    ASSERT_TRUE(FinishAndDrain(*session));
    EXPECT_EQ(target.codes, (std::vector<int>{kFtpGettingList, kFtpListReceived, kFtpListFinished}));

    target.codes.clear();
    FtpTransferItem item;
    item.remotePath = "/big.bin";
    item.profile = session->Profile();
    ASSERT_TRUE(session->Transfer(item, &target, 7));
    ASSERT_TRUE(FinishAndDrain(*session));
    EXPECT_TRUE(target.Saw(kFtpTransferCompleted));
    EXPECT_EQ(target.codes.back(), kFtpTransferFinished);
    EXPECT_EQ(session->TakeTransferItem().data.size(), size_t{3} << 20);
    // Progress is told now and then, not once per 4 KB chunk, and ends at the total.
    ASSERT_FALSE(target.progress.empty());
    EXPECT_LT(target.progress.size(), size_t{(3 << 20) / 4096});
    EXPECT_EQ(target.progress.back(), int64_t{3} << 20);

    // A failed change of directory tells the target, with the server's reply kept.
    target.codes.clear();
    ASSERT_TRUE(session->ChangeDir("/no/such/place"));
    ASSERT_TRUE(FinishAndDrain(*session));
    EXPECT_TRUE(target.Saw(kFtpChangeDirFailed));
    EXPECT_EQ(session->ErrorText().substr(0, 3), "550");

    // Closing tells "closing" and "closed"; a forgotten target hears nothing more.
    target.codes.clear();
    session->Close();
    static_cast<QueueDispatcher&>(MainDispatcher()).Drain();
    EXPECT_TRUE(target.Saw(kFtpClosing));
    EXPECT_TRUE(target.Saw(kFtpClosed));
    target.codes.clear();
    session->Abort();
    session->Close();
    static_cast<QueueDispatcher&>(MainDispatcher()).Drain();
    EXPECT_TRUE(target.codes.empty());
}

TEST_F(FtpServerTest, AWrongPasswordIsALoginFailure) {
    // The system's password check makes a failed login wait a few seconds.
    FtpSettings settings = ShortFtpSettings();
    settings.timeoutMs = 15000;
    auto session = m_pool.Create(settings);
    RecordingTarget target;
    ASSERT_TRUE(
        session->Connect(LoopbackProfile("127.0.0.1", s_server->Port(), kFtpUser, "wrong"), &target, 0));
    ASSERT_TRUE(FinishAndDrain(*session));
    EXPECT_TRUE(target.Saw(kFtpLoginFailed));
    EXPECT_FALSE(target.Saw(kFtpLoggedIn));
    EXPECT_FALSE(session->LoggedIn());
    EXPECT_EQ(session->ErrorText().substr(0, 3), "530");
}

} // namespace

TEST(FtpNoServer, ASiteThatIsNotThereIsTriedAgainAndReported) {
    FtpSessionPool pool;
    FtpSettings settings = ShortFtpSettings();
    settings.retries = 3;
    settings.intervalMs = 100;
    auto session = pool.Create(settings);
    RecordingTarget target;
    ASSERT_TRUE(session->Connect(LoopbackProfile("127.0.0.1", FreePort(), "u", "p"), &target, 0));
    ASSERT_TRUE(FinishAndDrain(*session));
    const std::string refused = SocketErrorText(kWsaEconnrefused);
    EXPECT_EQ(session->ErrorText(),
              "Attempt 1: '" + refused + "'\r\nAttempt 2: '" + refused + "'\r\nAttempt 3: '" + refused + "'");
    EXPECT_TRUE(target.Saw(kFtpSiteNotFound));
    EXPECT_EQ(target.codes.back(), kFtpConnectFinished);
    // The attempts are reported once, by the site-not-found notice.
    EXPECT_TRUE(target.socketErrors.empty());

    auto unknown = pool.Create(ShortFtpSettings());
    unknown->SetProfile(LoopbackProfile("no-such-host.invalid", 21, "u", "p"));
    EXPECT_FALSE(unknown->DoConnect());
    EXPECT_NE(unknown->ErrorText().find("Attempt 1: '"), std::string::npos);
}

} // namespace korv::test
