// FTP transfer speed against curl: a 100 MB file downloaded from and uploaded to the local vsftpd
// (tests/ftp/VsftpdServer.h starts it; root is needed), in active and passive mode, by
// Korvanel's session (connect, log in, transfer, QUIT: what opening or saving a file costs) and by
// curl (`curl -o /dev/null`, `curl -T FILE`) in the same run. Prints the best of each and the
// ratios. Run: build-rel/bench_ftp_transfer [MB] [rounds]
#include "../tests/ftp/VsftpdServer.h"

#include "ftp/FtpSession.h"
#include "ftp/FtpSessionPool.h"
#include "platform/Dispatcher.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace korv;

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Wall time of a program run to its end; -1 when it failed.
double RunProgram(const std::vector<std::string>& words) {
    const double start = Now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& w : words)
            argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double elapsed = Now() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1;
}

// Korvanel: a session from nothing to QUIT around one transfer; -1 when it failed.
double RunKorvanel(FtpSessionPool& pool, int port, bool passive, FtpTransferItem item, size_t expected) {
    FtpSettings settings;
    settings.retries = 1;
    // The chunk sizes of the "Ftp Rx/Tx buffer size" preferences; KORV_FTP_CHUNK tries others.
    if (const char* chunk = std::getenv("KORV_FTP_CHUNK"))
        settings.receiveChunk = settings.sendChunk = std::atoi(chunk);
    const double start = Now();
    auto session = pool.Create(settings);
    item.profile.host = "127.0.0.1";
    item.profile.port = port;
    item.profile.user = korv::test::kFtpUser;
    item.profile.password = korv::test::kFtpPassword;
    item.profile.passive = passive;
    session->SetProfile(item.profile);
    const bool ok = session->DoTransfer(item);
    session->Close();
    const double elapsed = Now() - start;
    pool.Destroy(session->Id());
    // The progress posts of the transfer, run as the main thread would.
    static_cast<QueueDispatcher&>(MainDispatcher()).Drain();
    if (!ok) {
        std::printf("  korvanel failed: %s\n", session->ErrorText().c_str());
        return -1;
    }
    if (item.direction == FtpTransferItem::kDownload && item.data.size() != expected)
        return -1;
    return elapsed;
}

double Best(const std::vector<double>& times) {
    double best = -1;
    for (double t : times) {
        if (t >= 0 && (best < 0 || t < best))
            best = t;
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    korv::test::VsftpdServer server;
    if (!server.Unusable().empty()) {
        std::printf("No FTP server: %s\n", server.Unusable().c_str());
        return 1;
    }
    std::string bytes(megabytes << 20, '\0');
    std::mt19937_64 random(42);
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        const uint64_t v = random();
        std::memcpy(bytes.data() + i, &v, 8);
    }
    server.Put("big.bin", bytes);
    const std::string local = server.Path("../upload-source.bin");
    korv::test::WriteFileBytes(local, bytes);
    const std::string url = "ftp://" + std::string(korv::test::kFtpUser) + ":" + korv::test::kFtpPassword +
                            "@127.0.0.1:" + std::to_string(server.Port()) + "/";
    std::printf("FTP transfer of %zu MB with vsftpd on 127.0.0.1, best of %d\n", megabytes, rounds);
    std::printf("%-9s %-9s %10s %10s %7s\n", "mode", "direction", "korvanel", "curl", "ratio");
    FtpSessionPool pool;
    for (const bool passive : {false, true}) {
        const std::vector<std::string> mode =
            passive ? std::vector<std::string>{"--ftp-pasv"} : std::vector<std::string>{"--ftp-port", "-"};
        for (const bool download : {true, false}) {
            std::vector<double> ours, theirs;
            for (int r = 0; r < rounds; ++r) {
                FtpTransferItem item;
                item.direction = download ? FtpTransferItem::kDownload : FtpTransferItem::kUpload;
                item.remotePath = download ? "/big.bin" : "/up-korvanel.bin";
                if (!download)
                    item.data = bytes;
                ours.push_back(RunKorvanel(pool, server.Port(), passive, std::move(item), bytes.size()));
                std::vector<std::string> curl = {"curl", "-s", "-S"};
                curl.insert(curl.end(), mode.begin(), mode.end());
                if (download) {
                    curl.insert(curl.end(), {"-o", "/dev/null", url + "big.bin"});
                } else {
                    curl.insert(curl.end(), {"-T", local, url + "up-curl.bin"});
                }
                theirs.push_back(RunProgram(curl));
            }
            if (!download && korv::test::ReadFileBytes(server.Path("up-korvanel.bin")) != bytes)
                std::printf("  the uploaded file differs!\n");
            const double a = Best(ours), b = Best(theirs);
            std::printf("%-9s %-9s %9.3fs %9.3fs %6.2fx\n", passive ? "passive" : "active",
                        download ? "download" : "upload", a, b, a > 0 && b > 0 ? a / b : 0.0);
        }
    }
    return 0;
}
