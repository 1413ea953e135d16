// Opening and saving a large file: Korvanel's document against vim on the same file in the same
// run.
//
//     bench_document_open_save FILE [REPETITIONS]
//
// Open: the whole-file read, the line split and the language choice of CTextDoc, in process,
// best and median of the repetitions. Memory: the peak resident size of a fresh process that
// opens the file once, against the file's size. vim: `vim -u NONE -i NONE -n -es -c 'q!' FILE` as
// a whole process, wall time and peak resident size (wait4). Save: CTextDoc's save of the opened
// file to a new file beside it (temporary file, flush to disk, rename), checked byte for byte;
// throughput with and without the flush to disk (the page-cache figure).
#include "BenchSupport.h"
#include "document/CTextDoc.h"
#include "document/DocumentWriter.h"
#include "document/FileType.h"
#include "document/LineBuffer.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Stopwatch.h"
#include "settings/Preferences.h"
#include "syntax/CLanguage.h"
#include "syntax/CLanguages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using korv::StrFormat;
using korv::bench::Median;
using korv::bench::SameBytes;
using korv::bench::StatusBytes;

double Mib(long long bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

struct Environment {
    korv::CPreferences prefs{nullptr};
    korv::CLanguages languages;
    korv::DocumentEnvironment Get() {
        korv::DocumentEnvironment environment;
        environment.preferences = &prefs;
        environment.languages = &languages;
        return environment;
    }
    Environment() {
        prefs.EditValues().backup = false;
        languages.ReadAll(korv::SyntaxFolder());
    }
};

// The memory probe: a fresh process that opens the file once and prints its peak resident size.
int Probe(const char* path) {
    Environment environment;
    const long long before = StatusBytes("VmRSS:");
    korv::CTextDoc doc;
    doc.SetEnvironment(environment.Get());
    std::string error;
    if (!doc.LoadFile(path, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("%lld %lld %lld\n", before, StatusBytes("VmRSS:"), StatusBytes("VmHWM:"));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--probe") == 0)
        return Probe(argv[2]);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s FILE [REPETITIONS]\n", argv[0]);
        return 2;
    }
    const std::string path = korv::AbsolutePath(argv[1]);
    const int reps = argc == 3 ? std::max(1, std::atoi(argv[2])) : 5;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        std::fprintf(stderr, "cannot examine %s\n", path.c_str());
        return 1;
    }
    const long long size = info.st_size;
    Environment environment;

    // Warm the page cache so that every contender reads from memory.
    {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        std::vector<char> piece(1 << 20);
        while (file && std::fread(piece.data(), 1, piece.size(), file) > 0) {
        }
        if (file)
            std::fclose(file);
    }

    // Open, in process.
    std::vector<double> openTimes;
    int lines = 0;
    std::string language, fileType;
    for (int i = 0; i < reps; ++i) {
        korv::CTextDoc doc;
        doc.SetEnvironment(environment.Get());
        std::string error;
        korv::Stopwatch watch;
        if (!doc.LoadFile(path, &error)) {
            std::fprintf(stderr, "open failed: %s\n", error.c_str());
            return 1;
        }
        openTimes.push_back(watch.Seconds());
        lines = doc.Buffer().LineCount();
        language = doc.LanguageDisplayName();
        fileType = korv::FileTypeName(doc.FileType());
    }

    // Memory of one open, in a fresh process.
    long long probeBefore = -1, probeRss = -1, probePeak = -1;
    {
        int fds[2];
        if (pipe(fds) == 0) {
            const pid_t pid = fork();
            if (pid == 0) {
                dup2(fds[1], 1);
                close(fds[0]);
                execl("/proc/self/exe", argv[0], "--probe", path.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            close(fds[1]);
            char text[256] = {};
            const ssize_t n = read(fds[0], text, sizeof text - 1);
            close(fds[0]);
            int status = 0;
            waitpid(pid, &status, 0);
            if (n > 0)
                std::sscanf(text, "%lld %lld %lld", &probeBefore, &probeRss, &probePeak);
        }
    }

    // vim on the same file.
    std::vector<double> vimTimes;
    long vimRssKb = 0;
    bool vimRan = true;
    for (int i = 0; i < reps && vimRan; ++i) {
        const korv::bench::ProcessRun run =
            korv::bench::RunProcess({"vim", "-u", "NONE", "-i", "NONE", "-n", "-es", "-c", "q!", path});
        vimRan = WIFEXITED(run.status) && WEXITSTATUS(run.status) != 127;
        vimTimes.push_back(run.seconds);
        vimRssKb = std::max(vimRssKb, run.maxRssKb);
    }

    // Save: the document written to a new file beside the sample, checked byte for byte.
    std::vector<double> saveTimes, writeTimes;
    bool identical = true;
    {
        korv::CTextDoc doc;
        doc.SetEnvironment(environment.Get());
        std::string error;
        doc.LoadFile(path, &error);
        const std::string copy = path + ".korv-save";
        for (int i = 0; i < reps; ++i) {
            unlink(copy.c_str());
            korv::Stopwatch watch;
            if (!doc.OnSaveDocument(copy)) {
                std::fprintf(stderr, "save failed\n");
                return 1;
            }
            saveTimes.push_back(watch.Seconds());
            identical = identical && SameBytes(path, copy);
        }
        // The same text written to the page cache only: the writer without the flush to disk.
        for (int i = 0; i < reps; ++i) {
            const int fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            korv::Stopwatch watch;
            bool ok = korv::WriteDocumentText(doc.Buffer(), doc.FileType(), [fd](const char* data, size_t n) {
                return write(fd, data, n) == static_cast<ssize_t>(n);
            });
            close(fd);
            writeTimes.push_back(watch.Seconds());
            identical = identical && ok && SameBytes(path, copy);
        }
        unlink(copy.c_str());
    }

    const double openBest = *std::min_element(openTimes.begin(), openTimes.end());
    const double openMedian = Median(openTimes);
    std::printf("file:               %s\n", path.c_str());
    std::printf("size:               %s bytes (%.1f MiB), %s lines, %s, language %s\n",
                korv::GroupDigits(size).c_str(), Mib(size), korv::GroupDigits(lines).c_str(),
                fileType.c_str(), language.c_str());
    std::printf("repetitions:        %d\n", reps);
    std::printf("korvanel open:      best %.3f s, median %.3f s\n", openBest, openMedian);
    std::printf(
        "korvanel memory:    peak %.1f MiB (%.3f x size), after open %.1f MiB, before open %.1f MiB\n",
        Mib(probePeak), static_cast<double>(probePeak) / static_cast<double>(size), Mib(probeRss),
        Mib(probeBefore));
    if (vimRan && !vimTimes.empty()) {
        const double vimBest = *std::min_element(vimTimes.begin(), vimTimes.end());
        const double vimMedian = Median(vimTimes);
        std::printf("vim open:           best %.3f s, median %.3f s, peak %.1f MiB\n", vimBest, vimMedian,
                    vimRssKb / 1024.0);
        std::printf("ratio vim/korvanel: time %.2f (best), %.2f (median); memory %.2f\n", vimBest / openBest,
                    vimMedian / openMedian,
                    static_cast<double>(vimRssKb) * 1024.0 / static_cast<double>(probePeak));
    } else {
        std::printf("vim open:           vim could not be run\n");
    }
    const double saveBest = *std::min_element(saveTimes.begin(), saveTimes.end());
    const double writeBest = *std::min_element(writeTimes.begin(), writeTimes.end());
    std::printf("korvanel save:      best %.3f s, median %.3f s = %.2f GB/s (flushed to disk, renamed)\n",
                saveBest, Median(saveTimes), static_cast<double>(size) / saveBest / 1e9);
    std::printf("korvanel write:     best %.3f s, median %.3f s = %.2f GB/s (page cache, no flush)\n",
                writeBest, Median(writeTimes), static_cast<double>(size) / writeBest / 1e9);
    std::printf("byte for byte:      %s\n", identical ? "yes" : "NO");
    return identical ? 0 : 1;
}
