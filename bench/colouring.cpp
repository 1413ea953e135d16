// Colouring speed: every line of a large C file coloured in process, the work an edit in the
// middle of it costs (counted in lexed lines, not assumed), and single very long hostile lines at
// two lengths, whose rates show that a line costs time linear in its length.
//
//     bench_colouring FILE [REPEATS] [whole]
//
// "whole" stops after the first part (every line coloured), for instruction counts under
// callgrind. The first part also prints a digest of every line's colour runs, so that two builds
// can be checked to colour the file alike.
// FILE is the 100 MB sample (sample-c.py OUT). The shipped syntax definitions are read from
// beside the program (the build copies them there).
#include "document/CTextDoc.h"
#include "document/ColouringEngine.h"
#include "document/DocumentReader.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "syntax/CLanguage.h"
#include "syntax/CLanguages.h"
#include "syntax/Lexer.h"
#include "syntax/LexerTables.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <time.h>
#include <vector>

using namespace korv;

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The processor time of this thread: what "on one core" means, whatever else the machine runs.
double CpuNow() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

struct Timing {
    double best = 1e30;  // processor time
    double median = 0;   // processor time
    double bestWall = 0; // elapsed time of the same repetitions, best
};

template <class Work> Timing Time(int repeats, Work&& work) {
    std::vector<double> times, walls;
    for (int i = 0; i < repeats; ++i) {
        double start = CpuNow(), wall = Now();
        work();
        times.push_back(CpuNow() - start);
        walls.push_back(Now() - wall);
    }
    std::sort(times.begin(), times.end());
    std::sort(walls.begin(), walls.end());
    return Timing{times.front(), times[times.size() / 2], walls.front()};
}

std::string Repeat(const std::string& piece, size_t size) {
    std::string line;
    line.reserve(size + piece.size());
    while (line.size() < size)
        line += piece;
    line.resize(size);
    return line;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [REPEATS]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const bool wholeOnly = argc > 3 && std::string(argv[3]) == "whole";

    // The user's settings are not touched: the preferences stay at their defaults.
    auto store = Registry::OpenInMemory();
    SetAppRegistry(store.get());
    BatchPrompter prompter;
    SetPrompter(&prompter);
    if (!Languages().ReadAll(SyntaxFolder())) {
        std::fprintf(stderr, "no syntax definitions in %s\n", SyntaxFolder().c_str());
        return 1;
    }

    CTextDoc doc;
    std::string error;
    if (!OpenDocumentFile(doc, path, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const LineBuffer& buffer = doc.Buffer();
    const int lines = buffer.LineCount();
    uint64_t bytes = 0;
    for (int line = 0; line < lines; ++line)
        bytes += static_cast<uint64_t>(buffer.LineLength(line));
    std::printf("File: %s, %d lines, %.1f MB of text without line ends, language %s\n", path.c_str(), lines,
                bytes / 1e6, LanguageDisplayName(doc.Language()).c_str());
    if (!doc.Language()) {
        std::fprintf(stderr, "the file has no language\n");
        return 1;
    }

    // 1. Every line coloured, runs and all, as a view or the export asks for them.
    ColouringEngine& engine = doc.Colouring();
    ColourRunList runs;
    size_t runCount = 0;
    Timing whole = Time(repeats, [&] {
        runCount = 0;
        for (int line = 0; line < lines; ++line) {
            engine.ColourLine(line, &runs);
            runCount += runs.size();
        }
    });
    std::printf(
        "\n1. Colouring every line (ColourLine with runs, %d repetitions, processor time of one core)\n",
        repeats);
    std::printf("   best %.3f s = %.0f MB/s, median %.3f s = %.0f MB/s (%zu runs; elapsed best %.3f s)   "
                "target: above 100 MB/s\n",
                whole.best, bytes / whole.best / 1e6, whole.median, bytes / whole.median / 1e6, runCount,
                whole.bestWall);
    // FNV-1a over every run of every line (its item and length) and each line's run count.
    uint64_t digest = 0xCBF29CE484222325ull;
    const auto mix = [&digest](uint64_t value) {
        for (int i = 0; i < 8; ++i) {
            digest ^= (value >> (8 * i)) & 0xFF;
            digest *= 0x100000001B3ull;
        }
    };
    for (int line = 0; line < lines; ++line) {
        engine.ColourLine(line, &runs);
        mix(runs.size());
        for (const ColourRun& run : runs)
            mix((static_cast<uint64_t>(static_cast<uint32_t>(run.item)) << 32) |
                static_cast<uint32_t>(run.length));
    }
    std::printf("   colour runs digest %016llx\n", static_cast<unsigned long long>(digest));
    if (wholeOnly)
        return 0;
    LexerTables tables(*doc.Language());
    LexState start, end;
    Timing bare = Time(repeats, [&] {
        for (int line = 0; line < lines; ++line) {
            LexLine(buffer.LineText(line), start, &tables, nullptr, &runs, end);
            start = end;
        }
    });
    std::printf("   the pass alone (LexLine, no stored states): best %.0f MB/s\n", bytes / bare.best / 1e6);

    // 2. Edits in the middle. The view then asks for the lines it shows (60 of them).
    std::printf("\n2. Re-colouring after an edit in the middle of %d lines\n", lines);
    int mid = lines / 2;
    while (mid < lines - 100 && buffer.LineText(mid) != "}")
        ++mid; // a line that "/*" at its start leaves inside a comment
    auto showScreen = [&](int from) {
        for (int line = from; line < from + 60 && line < lines; ++line)
            engine.ColourLine(line, &runs);
    };
    struct Edit {
        const char* what;
        bool insert;
        const char* text;
    };
    const Edit edits[] = {
        {"typing a letter (the carried state stays)", true, "x"},
        {"deleting it again", false, "x"},
        {"typing \"/*\" (opens a comment)", true, "/*"},
        {"deleting it again (closes it)", false, "/*"},
    };
    for (const Edit& edit : edits) {
        engine.ResetLexedLines();
        double t0 = Now();
        if (edit.insert)
            doc.InsertText(TEXTPOS{mid, 0}, edit.text);
        else
            doc.DeleteText(TEXTPOS{mid, 0}, TEXTPOS{mid, static_cast<int>(std::string(edit.text).size())});
        double editTime = Now() - t0;
        uint64_t byEdit = engine.LexedLines();
        t0 = Now();
        showScreen(mid);
        double screenTime = Now() - t0;
        std::printf("   %-45s the edit lexed %llu line(s) in %.1f us; the 60 lines shown then lexed %llu in "
                    "%.1f us\n",
                    edit.what, static_cast<unsigned long long>(byEdit), editTime * 1e6,
                    static_cast<unsigned long long>(engine.LexedLines() - byEdit), screenTime * 1e6);
    }
    std::printf("   (the whole file is %d lines)\n", lines);

    // 3. Long hostile lines: the same rate at 1 MB and at 10 MB means linear time.
    std::printf("\n3. Single long lines (MB/s at 1 MB and at 10 MB)\n");
    std::mt19937 random(7);
    std::string noise(10 << 20, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    const std::vector<std::pair<const char*, std::string>> kinds = {
        {"random bytes", noise},
        {"one word", std::string(10 << 20, 'w')},
        {"digits", std::string(10 << 20, '7')},
        {"unbalanced comment opens \"/*/\"", Repeat("/*/", 10 << 20)},
        {"unbalanced quotes", Repeat("\"\\", 10 << 20)},
        {"a preprocessor line of words", "#define " + Repeat("abcdefghij ", 10 << 20)},
        {"operators and brackets", Repeat("(<[{+-*/%}]>)", 10 << 20)},
    };
    for (const auto& [what, line] : kinds) {
        double rate[2];
        for (int i = 0; i < 2; ++i) {
            std::string_view text(line.data(), i == 0 ? (1u << 20) : line.size());
            Timing t = Time(repeats, [&] { LexLine(text, LexState{}, &tables, nullptr, &runs, end); });
            rate[i] = text.size() / t.best / 1e6;
        }
        std::printf("   %-36s %7.0f MB/s  %7.0f MB/s\n", what, rate[0], rate[1]);
    }
    SetPrompter(nullptr);
    SetAppRegistry(nullptr);
    return 0;
}
