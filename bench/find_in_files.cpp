// Find in files against `grep -rn -E` and `rg -j1` on the same tree, in the same run:
//   bench_find_in_files [FOLDER] [PATTERN] [REPETITIONS]
// (defaults: /usr/include, "static[ \t]+inline", 5). Prints the best time of each, the result
// lines each found, and the ratios. Our search writes every result line into memory as the
// output pane would receive it.
#include "platform/Stopwatch.h"
#include "tools/FindInFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace korv;

namespace {

std::string Quote(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The best time of `repetitions` runs of a shell command with its output discarded.
double TimeCommand(const std::string& command, int repetitions) {
    double best = 1e9;
    for (int i = 0; i < repetitions; ++i) {
        Stopwatch watch;
        if (std::system((command + " > /dev/null 2>&1").c_str()) == -1)
            return -1;
        best = std::min(best, watch.Seconds());
    }
    return best;
}

long CountLines(const std::string& command) {
    FILE* pipe = ::popen((command + " 2>/dev/null | wc -l").c_str(), "r");
    long lines = -1;
    if (pipe) {
        if (std::fscanf(pipe, "%ld", &lines) != 1)
            lines = -1;
        ::pclose(pipe);
    }
    return lines;
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/usr/include";
    const std::string pattern = argc > 2 ? argv[2] : "static[ \t]+inline";
    const int repetitions = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

    FindInFilesRequest request;
    request.text = pattern;
    request.useRegex = true;
    request.matchCase = true;
    request.subfolders = true;
    request.folders = {folder};
    request.fileTypes = {"*.*"};

    double ours = 1e9;
    FindInFilesSummary summary;
    size_t bytes = 0;
    for (int i = 0; i < repetitions; ++i) {
        std::string pane;
        FindInFilesSearch search(request, [&](std::string_view text) { pane.append(text); });
        Stopwatch watch;
        summary = search.Run();
        ours = std::min(ours, watch.Seconds());
        bytes = pane.size();
    }
    const std::string grep = "grep -rn -E " + Quote(pattern) + " " + Quote(folder);
    const std::string rg = "rg -j1 -n " + Quote(pattern) + " " + Quote(folder);
    const double grepTime = TimeCommand(grep, repetitions);
    const bool haveRg = std::system("command -v rg > /dev/null 2>&1") == 0;
    const double rgTime = haveRg ? TimeCommand(rg, repetitions) : -1;

    std::printf("Find in files: %s for \"%s\", best of %d\n", folder.c_str(), pattern.c_str(), repetitions);
    std::printf("  korvanel     %.3f s  %lld lines in %lld files (%zu bytes of results)\n", ours,
                summary.matchingLines, summary.filesSearched, bytes);
    std::printf("  grep -rn -E  %.3f s  %ld lines\n", grepTime, CountLines(grep));
    if (haveRg)
        std::printf("  rg -j1       %.3f s  %ld lines\n", rgTime, CountLines(rg));
    std::printf("  korvanel / grep = %.2f (below 1: faster)\n", ours / grepTime);
    if (haveRg)
        std::printf("  korvanel / rg   = %.2f\n", ours / rgTime);
    return 0;
}
