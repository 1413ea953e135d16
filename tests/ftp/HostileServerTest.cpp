// A broken or hostile server gives a clear error, never a crash, a wait without end or a damaged
// transfer: replies that are not replies, replies that never end, a listing of a million lines,
// connections dropped half way, a data connection that never comes, a failure after the data.
#include "HostileServer.h"
#include "FtpTestSupport.h"

#include <gtest/gtest.h>

namespace korv::test {
namespace {

// Creates a session against the hostile server with user "user" and password "secret". The
// time-out defaults to 500 ms and the data mode to passive.
std::shared_ptr<FtpSession> SessionFor(FtpSessionPool& pool, const HostileServer& server, int timeoutMs = 500,
                                       bool passive = true) {
    FtpSettings settings = ShortFtpSettings();
    settings.timeoutMs = timeoutMs;
    auto session = pool.Create(settings);
    session->SetProfile(LoopbackProfile("127.0.0.1", server.Port(), "user", "secret", passive));
    return session;
}

TEST(HostileServer, RepliesThatAreNotRepliesEndTheConnectWithAMessage) {
    struct Case {
        std::function<void(HostileConnection&)> greeting;
        const char* message;
    };
    // Each case is a greeting. The 20000 'x' have no line end; the endless "220-" lines stop only
    // when `Send` fails; the lone "220-" line is never finished; 421 is a real reply that refuses
    // the client.
    const Case cases[] = {
        {[](HostileConnection& c) { c.Send("hello there\r\n"); }, "has no reply code: 'hello there'"},
        {[](HostileConnection& c) { c.Send("22\r\n"); }, "is too short: '22'"},
        {[](HostileConnection& c) {
             c.Send(std::string(20000, 'x'));
             c.Silence();
         },
         "line too long"},
        {[](HostileConnection& c) {
             c.Send("220-Welcome\r\n");
             // Keeps sending until the client closes the connection or the server stops.
             while (c.Send("220-and more\r\n")) {
             }
         },
         "reply is too long"},
        {[](HostileConnection& c) {
             c.Send("220-Welcome\r\n");
             c.Silence();
         },
         "did not answer within 1 seconds"},
        {[](HostileConnection& c) { c.Send("421 Too many users\r\n"); }, "421 Too many users"},
    };
    // Each case gets a fresh server and pool, so no connection carries over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        HostileServer server(c.greeting);
        FtpSessionPool pool;
        auto session = SessionFor(pool, server);
        EXPECT_FALSE(session->DoConnect());
        // The error names the attempt it came from, as well as the case's message.
        EXPECT_NE(session->ErrorText().find("Attempt 1: '"), std::string::npos);
        EXPECT_NE(session->ErrorText().find(c.message), std::string::npos) << session->ErrorText();
        EXPECT_FALSE(session->IsConnected());
    }
}

TEST(HostileServer, MultiLineAndLineFeedOnlyRepliesAreRead) {
    HostileServer server([](HostileConnection& c) {
        // Mixes LF-only and CRLF line ends and includes a continuation line that does not start
        // with the code. Only "220 Ready" ends the reply.
        c.Send("220-Welcome\n220-to a server\r\n that ends lines as it likes\n220 Ready\n");
        // Each `Command` call takes USER, PASS and then PWD in turn, and each gets one reply.
        c.Command();
        c.Send("331 Password\n");
        c.Command();
        c.Send("230-Logged in\n\n230 Go ahead\n");
        c.Command();
        // Inside the quoted name, a doubled quote stands for one quote character.
        c.Send("257 \"/with \"\"quotes\"\" inside\" is the directory\n");
        c.Silence();
    });
    FtpSessionPool pool;
    auto session = SessionFor(pool, server);
    ASSERT_TRUE(session->DoConnect()) << session->ErrorText();
    EXPECT_EQ(session->LoginMessage(), "230-Logged in\r\n\r\n230 Go ahead");
    EXPECT_EQ(session->CurrentDirectory(), "/with \"quotes\" inside");
}

TEST(HostileServer, APwdReplyWithoutAQuotedNameLeavesTheDirectoryUnknown) {
    HostileServer server([](HostileConnection& c) {
        c.Send("220 Hi\r\n");
        for (;;) {
            // `ServeUntil` answers the login commands and returns at each PWD. That PWD gets a 257
            // reply without a quoted name; the loop ends once the client is gone.
            const std::string command = c.ServeUntil("PWD");
            if (command.empty())
                return;
            c.Send("257 is where you are\r\n");
        }
    });
    FtpSessionPool pool;
    auto session = SessionFor(pool, server);
    RecordingTarget target;
    // `Connect` returns at once and the work finishes later, so the test waits and drains before
    // checking the login and the notifications.
    ASSERT_TRUE(session->Connect(session->Profile(), &target, 0));
    ASSERT_TRUE(FinishAndDrain(*session));
    EXPECT_TRUE(session->LoggedIn());
    EXPECT_EQ(session->CurrentDirectory(), "");
    EXPECT_TRUE(target.Saw(kFtpGettingCwd));
    EXPECT_FALSE(target.Saw(kFtpCwdKnown));
}

// 1000 blocks of 1000 lines, each about 76 bytes, makes a million lines, over 70 MB.
TEST(HostileServer, AMillionLineListingIsBoundedAndReported) {
    HostileServer server([](HostileConnection& c) {
        c.Send("220 Hi\r\n");
        if (c.ServeUntil("LIST").empty())
            return;
        c.Send("150 Here it comes\r\n");
        if (!c.AcceptData())
            return;
        std::string block;
        for (int i = 0; i < 1000; ++i)
            block += "-rw-r--r--   1 owner    group        1234 Jan 15  2020 file-name-number-" +
                     std::to_string(i) + "\r\n";
        // Stops early once `SendData` fails, that is, when the client has closed the data
        // connection.
        for (int i = 0; i < 1000 && c.SendData(block); ++i) {
        }
        c.CloseData();
        c.Send("226 Done\r\n");
        c.Silence();
    });
    FtpSessionPool pool;
    // A 5000 ms time-out allows for the amount of data sent.
    auto session = SessionFor(pool, server, 5000);
    ASSERT_TRUE(session->DoConnect()) << session->ErrorText();
    EXPECT_FALSE(session->DoListDir());
    EXPECT_NE(session->ErrorText().find("The server sent more than"), std::string::npos)
        << session->ErrorText();
    // A listing that fails leaves `DirList` empty rather than partly filled.
    EXPECT_TRUE(session->DirList().empty());
}

TEST(HostileServer, ATransferThatDoesNotFinishWellFails) {
    struct Case {
        const char* what;
        bool passive;
        std::function<void(HostileConnection&)> retr;
        const char* message;
    };
    const Case cases[] = {
        {"dropped half way", true,
         [](HostileConnection& c) {
             // Announces 1000 bytes and sends 500. The script then returns, and the connection's
             // destructor closes both the data and control sockets.
             c.Send("150 Opening BINARY mode data connection for f (1000 bytes).\r\n");
             if (c.AcceptData())
                 c.SendData(std::string(500, 'a'));
             // Gone: data and control.
         },
         "closed the connection"},
        {"short of its announced size", true,
         [](HostileConnection& c) {
             // Ends with a 226 success reply, so only the announced size can show that the
             // transfer is short.
             c.Send("150 Opening BINARY mode data connection for f (1000 bytes).\r\n");
             if (c.AcceptData())
                 c.SendData(std::string(500, 'a'));
             c.CloseData();
             c.Send("226 Transfer complete\r\n");
             c.Silence();
         },
         "announced 1000 bytes but sent 500"},
        {"aborted", true,
         [](HostileConnection& c) {
             // The 150 announces no size, so only the 426 reply marks the failure.
             c.Send("150 Opening\r\n");
             if (c.AcceptData())
                 c.SendData(std::string(500, 'a'));
             c.CloseData();
             c.Send("426 Connection closed; transfer aborted.\r\n");
             c.Silence();
         },
         "426 Connection closed"},
        {"no data connection", false,
         [](HostileConnection& c) {
             // In active mode the server never connects to the client, although `ServeUntil`
             // answered PORT or EPRT with 200.
             c.Send("150 Opening\r\n");
             c.Silence();
         },
         "did not open the data connection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Captures `c` by reference; the server is destroyed at the end of each iteration, before
        // `c` moves on.
        HostileServer server([&c](HostileConnection& connection) {
            connection.Send("220 Hi\r\n");
            if (!connection.ServeUntil("RETR").empty())
                c.retr(connection);
        });
        FtpSessionPool pool;
        auto session = SessionFor(pool, server, 1000, c.passive);
        FtpTransferItem item;
        item.remotePath = "/f";
        item.profile = session->Profile();
        EXPECT_FALSE(session->DoTransfer(item));
        // A failed download leaves `item.data` empty, with no partial bytes.
        EXPECT_TRUE(item.data.empty());
        EXPECT_NE(session->ErrorText().find(c.message), std::string::npos) << session->ErrorText();
    }
}

TEST(HostileServer, AnUploadRefusedAfterItsDataFails) {
    std::string received;
    // Reads the whole upload, then refuses it with 452 after the data.
    HostileServer server([&received](HostileConnection& c) {
        c.Send("220 Hi\r\n");
        if (c.ServeUntil("STOR").empty())
            return;
        c.Send("150 Go\r\n");
        if (c.AcceptData())
            received = c.ReceiveData();
        c.CloseData();
        c.Send("452 Insufficient storage space\r\n");
        c.Silence();
    });
    FtpSessionPool pool;
    auto session = SessionFor(pool, server, 2000);
    FtpTransferItem item;
    item.direction = FtpTransferItem::kUpload;
    item.remotePath = "/dir/f.txt";
    item.profile = session->Profile();
    item.data = std::string(100000, 'z');
    EXPECT_FALSE(session->DoTransfer(item));
    // The error text is the server's reply line, without its line end.
    EXPECT_EQ(session->ErrorText(), "452 Insufficient storage space");
    // All 100000 bytes arrived, so the failure comes only from the final reply.
    EXPECT_EQ(received.size(), item.data.size());
}

TEST(HostileServer, ClosingThePoolEndsASessionBlockedInACall) {
    // The server accepts the connection but never greets, so `Connect` stays blocked waiting for a
    // reply.
    HostileServer server([](HostileConnection& c) { c.Silence(); });
    FtpSessionPool pool;
    // A time-out far longer than the test may wait.
    auto session = SessionFor(pool, server, 600000);
    RecordingTarget target;
    ASSERT_TRUE(session->Connect(session->Profile(), &target, 0));
    // Gives the session's call time to start and block.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(session->IsBusy());
    // `CloseAll` must end the blocked call long before the 600000 ms time-out.
    pool.CloseAll(10000);
    EXPECT_FALSE(session->IsBusy());
    EXPECT_EQ(pool.Count(), 0u);
    // The target was forgotten: nothing reaches it.
    static_cast<QueueDispatcher&>(MainDispatcher()).Drain();
    // Nothing posted for the closed session reaches its target, even after draining the main
    // dispatcher.
    EXPECT_TRUE(target.codes.empty());
}

} // namespace
} // namespace korv::test
