// FTP transfer speed against curl, in the same run and with the same local vsftpd
// (tests/ftp/VsftpdServer.h starts it; root is needed), in active and passive mode:
// - download: a source file of about 100 MB opened as a document, as the editor opens a file
//   over FTP (connect, log in, RETR, the text split into the document's lines, QUIT: from
//   nothing to a document ready to show), against `curl -o /dev/null`;
// - upload: a file of random bytes sent by a session from nothing to QUIT (what saving costs
//   once the text is written out), against `curl -T FILE`.
// Prints the best elapsed time of each side, the ratio, and the CPU time each side spent (this
// process's for Korvanel, the child's for curl; the server's is in neither).
// Run: build-rel/bench_ftp_transfer [MB] [rounds]
#include "../tests/ftp/VsftpdServer.h"

#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "ftp/FtpDocumentConnection.h"
#include "ftp/FtpSession.h"
#include "ftp/FtpSessionPool.h"
#include "platform/Dispatcher.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

using namespace korv;

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double CpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Elapsed and CPU seconds of one run; elapsed -1 when it failed.
struct Timing {
    double elapsed = -1;
    double cpu = -1;
};

// A program run to its end.
Timing RunProgram(const std::vector<std::string>& words) {
    const double start = Now();
    const double cpuBefore = CpuSeconds(RUSAGE_CHILDREN);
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
    Timing timing;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        timing.elapsed = Now() - start;
        timing.cpu = CpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    }
    return timing;
}

FtpProfile Profile(int port, bool passive) {
    FtpProfile profile;
    profile.host = "127.0.0.1";
    profile.port = port;
    profile.user = korv::test::kFtpUser;
    profile.password = korv::test::kFtpPassword;
    profile.passive = passive;
    return profile;
}

FtpSettings Settings() {
    FtpSettings settings;
    settings.retries = 1;
    // The chunk sizes of the "Ftp Rx/Tx buffer size" preferences; KORV_FTP_CHUNK tries others.
    if (const char* chunk = std::getenv("KORV_FTP_CHUNK"))
        settings.receiveChunk = settings.sendChunk = std::atoi(chunk);
    return settings;
}

// The progress posts of a transfer, run as the main thread would.
void DrainPosts() {
    static_cast<QueueDispatcher&>(MainDispatcher()).Drain();
}

// Opens the remote file as a document, as the editor does; the document must have `lines`.
Timing OpenKorvanel(FtpSessionPool& pool, int port, bool passive, int lines) {
    auto doc = std::make_unique<CTextDoc>();
    std::string error;
    const double start = Now();
    const double cpuBefore = CpuSeconds(RUSAGE_SELF);
    const bool ok = OpenFtpDocument(*doc, Profile(port, passive), "/big.c", Settings(), &error, &pool);
    Timing timing;
    timing.elapsed = Now() - start;
    timing.cpu = CpuSeconds(RUSAGE_SELF) - cpuBefore;
    DrainPosts();
    if (!ok) {
        std::printf("  korvanel failed: %s\n", error.c_str());
        return Timing();
    }
    if (doc->Buffer().LineCount() != lines) {
        std::printf("  korvanel read %d lines, not %d\n", doc->Buffer().LineCount(), lines);
        return Timing();
    }
    return timing;
}

// Uploads the bytes by a session from nothing to QUIT.
Timing UploadKorvanel(FtpSessionPool& pool, int port, bool passive, const std::string& bytes) {
    FtpTransferItem item;
    item.direction = FtpTransferItem::kUpload;
    item.remotePath = "/up-korvanel.bin";
    item.data = bytes;
    item.profile = Profile(port, passive);
    const double start = Now();
    const double cpuBefore = CpuSeconds(RUSAGE_SELF);
    auto session = pool.Create(Settings());
    session->SetProfile(item.profile);
    const bool ok = session->DoTransfer(item);
    session->Close();
    Timing timing;
    timing.elapsed = Now() - start;
    timing.cpu = CpuSeconds(RUSAGE_SELF) - cpuBefore;
    pool.Destroy(session->Id());
    DrainPosts();
    if (!ok) {
        std::printf("  korvanel failed: %s\n", session->ErrorText().c_str());
        return Timing();
    }
    return timing;
}

// The best of the rounds: the least elapsed time, and the least CPU time.
Timing Best(const std::vector<Timing>& timings) {
    Timing best;
    for (const Timing& t : timings) {
        if (t.elapsed < 0)
            continue;
        if (best.elapsed < 0 || t.elapsed < best.elapsed)
            best.elapsed = t.elapsed;
        if (best.cpu < 0 || t.cpu < best.cpu)
            best.cpu = t.cpu;
    }
    return best;
}

// C-like source text of about `bytes` bytes (lines of 0 to 60 bytes); its line count in `lines`.
std::string SourceText(size_t bytes, int& lines) {
    static const char* const kKeywords[] = {"int", "char", "return", "static", "const", "double"};
    std::mt19937 random(1);
    std::string text;
    text.reserve(bytes + 128);
    char line[160];
    lines = 0;
    for (int n = 0; text.size() < bytes; ++n) {
        int length = 0;
        switch (random() % 8) {
        case 0:
            length = std::snprintf(line, sizeof line, "/* comment block %d with some words in it */\n", n);
            break;
        case 1:
            length = std::snprintf(line, sizeof line, "    // line comment %d\n", n);
            break;
        case 2:
            length = std::snprintf(line, sizeof line, "#define MACRO_%d (%d * 2)\n", n, n);
            break;
        case 3:
            length = std::snprintf(line, sizeof line, "    %s x%d = %d + y%d; /* trailing */\n",
                                   kKeywords[random() % 6], n, n, n);
            break;
        case 4:
            length = std::snprintf(line, sizeof line,
                                   "    printf(\"value %%d\\n\", some_function_%d(a, b, 0x%x));\n", n, n);
            break;
        case 5:
            length = std::snprintf(line, sizeof line, "}\n");
            break;
        case 6:
            length = std::snprintf(line, sizeof line, "static int func_%d(int a, const char *b) {\n", n);
            break;
        default:
            length = std::snprintf(line, sizeof line, "\n");
            break;
        }
        text.append(line, static_cast<size_t>(length));
        ++lines;
    }
    // The empty line after the last line end.
    ++lines;
    return text;
}

void PrintRow(const char* mode, const char* direction, const Timing& ours, const Timing& theirs) {
    const bool both = ours.elapsed > 0 && theirs.elapsed > 0;
    std::printf("%-9s %-9s %9.3fs %9.3fs %6.2fx %9.3fs %9.3fs\n", mode, direction, ours.elapsed,
                theirs.elapsed, both ? ours.elapsed / theirs.elapsed : 0.0, ours.cpu, theirs.cpu);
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
    int lines = 0;
    server.Put("big.c", SourceText(megabytes << 20, lines));
    std::string bytes(megabytes << 20, '\0');
    std::mt19937_64 random(42);
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        const uint64_t v = random();
        std::memcpy(bytes.data() + i, &v, 8);
    }
    const std::string local = server.Path("../upload-source.bin");
    korv::test::WriteFileBytes(local, bytes);
    const std::string url = "ftp://" + std::string(korv::test::kFtpUser) + ":" + korv::test::kFtpPassword +
                            "@127.0.0.1:" + std::to_string(server.Port()) + "/";
    std::printf("FTP transfer of %zu MB with vsftpd on 127.0.0.1, best of %d\n", megabytes, rounds);
    std::printf("%-9s %-9s %10s %10s %7s %10s %10s\n", "mode", "direction", "korvanel", "curl", "ratio",
                "cpu korv", "cpu curl");
    FtpSessionPool pool;
    for (const bool passive : {false, true}) {
        const std::vector<std::string> mode =
            passive ? std::vector<std::string>{"--ftp-pasv"} : std::vector<std::string>{"--ftp-port", "-"};
        for (const bool download : {true, false}) {
            std::vector<Timing> ours, theirs;
            for (int r = 0; r < rounds; ++r) {
                ours.push_back(download ? OpenKorvanel(pool, server.Port(), passive, lines)
                                        : UploadKorvanel(pool, server.Port(), passive, bytes));
                std::vector<std::string> curl = {"curl", "-s", "-S"};
                curl.insert(curl.end(), mode.begin(), mode.end());
                if (download) {
                    curl.insert(curl.end(), {"-o", "/dev/null", url + "big.c"});
                } else {
                    curl.insert(curl.end(), {"-T", local, url + "up-curl.bin"});
                }
                theirs.push_back(RunProgram(curl));
            }
            if (!download && korv::test::ReadFileBytes(server.Path("up-korvanel.bin")) != bytes)
                std::printf("  the uploaded file differs!\n");
            PrintRow(passive ? "passive" : "active", download ? "download" : "upload", Best(ours),
                     Best(theirs));
        }
    }
    return 0;
}
