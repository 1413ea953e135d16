// FTP over TLS against a real server (vsftpd with TLS required on logins and data, and session
// reuse on the data connections) with certificates the test makes: a trusted certificate lists,
// downloads and uploads byte for byte; one that is not trusted, or names another host, is
// refused until the user accepts its fingerprint; a server without TLS never hears the password.
#include "FtpTestSupport.h"
#include "HostileServer.h"
#include "TlsVsftpdSuite.h"

#include "ftp/TlsChannel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace korv::test {
namespace {

// Fixture whose sessions come from its own pool and talk to the suite's TLS server through
// `s_server` and `s_certificates`.
class FtpTlsTest : public TlsVsftpdSuite {
protected:
    // Builds a session with TLS switched on (`profile.tls = 1`) for the given host and data mode.
    // `accepted` goes into `profile.trustedCertificate`; it is empty by default, so no certificate
    // is accepted in advance.
    std::shared_ptr<FtpSession> Session(const std::string& host, bool passive, bool trustTestCa,
                                        const std::string& accepted = std::string()) {
        FtpSettings settings = ShortFtpSettings();
        if (trustTestCa)
            settings.tlsTrustFile = s_certificates->Path("ca.pem");
        auto session = m_pool.Create(settings);
        FtpProfile profile = LoopbackProfile(host, s_server->Port(), kFtpUser, kFtpPassword, passive);
        profile.tls = 1;
        profile.trustedCertificate = accepted;
        session->SetProfile(profile);
        return session;
    }

    FtpSessionPool m_pool;
};

// Makes 700 rounds of 256 bytes, 179200 in all, each byte being (b*7 + round) & 255. Because 7 is
// odd, every round covers all 256 values, including 0, 13 and 10. For example, round 1 starts 1,
// 8, 15. Any line-end translation or text-mode transfer would therefore change the result.
std::string BinaryBytes() {
    std::string bytes;
    for (int round = 0; round < 700; ++round) {
        for (int b = 0; b < 256; ++b)
            bytes += static_cast<char>((b * 7 + round) & 255);
    }
    return bytes;
}

TEST_F(FtpTlsTest, TrustedServerListsDownloadsAndUploadsByteForByte) {
    const std::string bytes = BinaryBytes();
    s_server->Put("secret.bin", bytes);
    // Runs the whole exchange once with active data connections and once with passive ones.
    for (const bool passive : {false, true}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        auto session = Session("127.0.0.1", passive, true);
        ASSERT_TRUE(session->DoConnect()) << session->ErrorText();
        EXPECT_TRUE(session->ControlProtected());
        EXPECT_TRUE(session->DataProtected());
        // An empty problem means the certificate was verified without complaint.
        EXPECT_EQ(session->ServerCertificate().problem, "");

        // The server refuses data connections in clear and ones that do not reuse the session.
        ASSERT_TRUE(session->DoListDir()) << session->ErrorText();
        bool listed = false;
        // Looks for the file with its exact size, 179200, in the listing.
        for (const FtpDirEntry& entry : session->DirList())
            listed =
                listed || (entry.name == "secret.bin" && entry.size == static_cast<int64_t>(bytes.size()));
        EXPECT_TRUE(listed);

        FtpTransferItem down;
        down.remotePath = "/secret.bin";
        down.profile = session->Profile();
        ASSERT_TRUE(session->DoTransfer(down)) << session->ErrorText();
        // Compares with == rather than EXPECT_EQ so that a failure prints only the size, not
        // 179200 bytes.
        EXPECT_TRUE(down.data == bytes) << down.data.size() << " bytes";

        FtpTransferItem up;
        up.direction = FtpTransferItem::kUpload;
        // Uses a separate name for each mode, so each round's check reads the file that round
        // uploaded.
        up.remotePath = passive ? "/up-passive.bin" : "/up-active.bin";
        up.profile = session->Profile();
        // The "tail" makes the upload differ from secret.bin, so the server's copy of the download
        // cannot pass for it.
        up.data = bytes + "tail";
        ASSERT_TRUE(session->DoTransfer(up)) << session->ErrorText();
        // `substr(1)` drops the leading '/' to name the file relative to the server's directory.
        EXPECT_TRUE(ReadFileBytes(s_server->Path(up.remotePath.substr(1))) == bytes + "tail");
        session->Close();
    }
}

TEST_F(FtpTlsTest, UntrustedCertificateIsRefusedUntilItsFingerprintIsAccepted) {
    struct Case {
        const char* host;
        bool trustTestCa;
        const char* problem;
    };
    const Case cases[] = {
        {"127.0.0.1", false, "local issuer certificate"},
        {"::1", true, "IP address mismatch"},
    };
    const std::string expected = s_certificates->OpenSslFingerprint();
    ASSERT_FALSE(expected.empty());
    for (const Case& c : cases) {
        // The ::1 case is skipped on machines without an IPv6 loopback.
        if (std::string(c.host) == "::1" && !HasIpv6Loopback())
            continue;
        SCOPED_TRACE(c.host);
        auto refused = Session(c.host, true, c.trustTestCa);
        RecordingTarget target;
        // `FinishAndDrain` below waits for the session and runs what it posted on the main
        // dispatcher. Only after that can `Saw` see `kFtpTlsFailed`.
        refused->SetTarget(&target, 0);
        EXPECT_FALSE(refused->DoConnect());
        FinishAndDrain(*refused);
        EXPECT_TRUE(target.Saw(kFtpTlsFailed));
        EXPECT_FALSE(refused->IsConnected());
        EXPECT_FALSE(refused->LoggedIn());
        const TlsCertificate certificate = refused->RejectedCertificate();
        EXPECT_NE(certificate.problem.find(c.problem), std::string::npos) << certificate.problem;
        EXPECT_NE(refused->ErrorText().find("not trusted"), std::string::npos) << refused->ErrorText();
        EXPECT_NE(certificate.subject.find("CN=localhost"), std::string::npos) << certificate.subject;
        EXPECT_NE(certificate.issuer.find("CN=Korvanel Test CA"), std::string::npos) << certificate.issuer;
        EXPECT_EQ(TlsFingerprintForDisplay(certificate.fingerprint), expected);
        // Detaches the target, because `target` is destroyed before `refused` at the end of each
        // iteration.
        refused->SetTarget(nullptr, 0);

        // Accepted (once or for good): the same certificate now connects, and only that one.
        auto other = Session(c.host, true, c.trustTestCa, std::string(64, '0'));
        EXPECT_FALSE(other->DoConnect());
        // With the refused certificate's own fingerprint accepted, the same host and trust
        // settings now connect and list.
        auto accepted = Session(c.host, true, c.trustTestCa, certificate.fingerprint);
        ASSERT_TRUE(accepted->DoConnect()) << accepted->ErrorText();
        EXPECT_TRUE(accepted->DoListDir()) << accepted->ErrorText();
        accepted->Close();
    }
}

TEST(FtpTlsRefused, AServerWithoutTlsNeverHearsThePassword) {
    struct Case {
        const char* name;
        std::function<void(HostileConnection&)> answer;
        const char* message;
    };
    const Case cases[] = {
        {"AUTH refused", [](HostileConnection& c) { c.Send("530 Please login with USER and PASS.\r\n"); },
         "does not offer FTP over TLS: '530 Please login"},
        // A reply slipped in after the 234 (in clear, before the handshake) is not believed.
        {"answer injected", [](HostileConnection& c) { c.Send("234 Go ahead\r\n230 Logged in\r\n"); },
         "more than its answer"},
        {"no handshake",
         [](HostileConnection& c) {
             // Sends the 234 alone, so this case is not taken for the injected reply of the case
             // above.
             c.Send("234 Go ahead\r\n");
             // The pause sends the non-TLS bytes separately from the 234, so they are what the
             // handshake receives.
             std::this_thread::sleep_for(std::chrono::milliseconds(200));
             c.Send("this is not TLS at all\r\n\r\n");
         },
         "TLS failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> heard;
        // The script greets the client and records every command. It answers AUTH TLS with the
        // case's reply and anything else with 331. It ends when `Command` returns "", that is,
        // when the client has gone or the server is stopping.
        auto server = std::make_unique<HostileServer>([&](HostileConnection& connection) {
            connection.Send("220 Hello\r\n");
            for (std::string command = connection.Command(); !command.empty();
                 command = connection.Command()) {
                heard.push_back(command);
                if (command == "AUTH TLS")
                    c.answer(connection);
                else
                    connection.Send("331 Go on\r\n");
            }
        });
        FtpSessionPool pool;
        auto session = pool.Create(ShortFtpSettings());
        FtpProfile profile = LoopbackProfile("127.0.0.1", server->Port(), "user", "never-in-clear", true);
        profile.tls = 1;
        session->SetProfile(profile);
        EXPECT_FALSE(session->DoConnect());
        EXPECT_NE(session->ErrorText().find(c.message), std::string::npos) << session->ErrorText();
        EXPECT_FALSE(session->IsConnected());
        // Dropping the session and closing the pool ends the client's connection, so the script's
        // `Command` returns "" and its loop ends.
        session.reset();
        pool.CloseAll();
        // Joining the server thread here means `heard` is read only after the script can no longer
        // write to it.
        server.reset(); // its thread has ended: what it heard is all there is
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard[0], "AUTH TLS");
        for (const std::string& command : heard)
            EXPECT_EQ(command.find("never-in-clear"), std::string::npos) << command;
        // Exactly one command reached the server: the client stopped after AUTH TLS and sent
        // neither USER nor PASS.
        EXPECT_EQ(heard.size(), 1u);
    }
}

} // namespace
} // namespace korv::test
