// Find in files on real trees: the same lines as `grep -rn` for plain text, ignored case and
// regular expressions (whole-block and line-by-line searching alike), and the rules of the walk
// and the pattern: escaping, whole words by the editor's rule, line ends, files searched once,
// missing folders, folder loops, files that are not regular, bad patterns, stopping.
#include "tools/FindInFiles.h"
#include "platform/Paths.h"
#include "tools/OutputPane.h"
#include "tools/ToolTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace korv {
namespace {

using test::WriteFile;

// Collects every piece the search writes, joined, together with the counts it returns.
struct Result {
    std::string text; // everything written
    FindInFilesSummary summary;
};

// Runs the search synchronously on this thread; the callback only appends what it is given.
Result Search(FindInFilesRequest request) {
    Result result;
    FindInFilesSearch search(std::move(request), [&](std::string_view piece) { result.text.append(piece); });
    result.summary = search.Run();
    return result;
}

// By default a request has one folder and the type `*.*`, which matches every name.
FindInFilesRequest Request(const std::string& text, const std::string& folder,
                           std::vector<std::string> types = {"*.*"}) {
    FindInFilesRequest request;
    request.text = text;
    request.folders = {folder};
    request.fileTypes = std::move(types);
    return request;
}

// Our result lines as grep writes them, "path:line:text", sorted.
std::vector<std::string> AsGrepLines(const std::string& text) {
    std::vector<std::string> lines;
    OutputPane pane;
    pane.SetFindResults(true);
    // Each line is parsed alone in a cleared pane, so Line(0) is that line with its CR removed,
    // and Parse reads it with the find-results rules.
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        pane.Clear();
        pane.Append(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? text.size() : end + 1;
        const std::string& shown = pane.Line(0);
        OutputLocation location;
        // Folder headers, summaries and other unreadable lines have no grep equivalent and are
        // skipped.
        if (shown.empty() || shown.rfind("Searching '", 0) == 0 || !pane.Parse(0, location))
            continue;
        // The marker is searched only after the parsed file name, so a name that itself holds "
        // (3): " cannot be mistaken for it. For example, in `…/notes (3): x.txt (1): inline
        // static` the search starts after `x.txt` and finds " (1): ".
        const std::string marker = " (" + std::to_string(location.line) + "): ";
        const size_t at = shown.find(marker, location.file.size());
        lines.push_back(location.file + ":" + std::to_string(location.line) + ":" +
                        shown.substr(at + marker.size()));
    }
    // grep's order depends on the directory walk, so both sides are sorted before they are
    // compared.
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A small source tree with names that are hard to read back: blanks, "(", " (3): ".
void MakeTree(const std::string& root) {
    ::mkdir((root + "/src").c_str(), 0700);
    ::mkdir((root + "/src/deep").c_str(), 0700);
    ::mkdir((root + "/My Docs (old)").c_str(), 0700);
    WriteFile(root + "/a.c", "static inline int f(void);\nint main() { return f(); }\n// Static  Inline?\n");
    WriteFile(root + "/src/b.h", "#pragma once\nstatic\tinline void g(int (*cb)(int));\nstatic inline\n");
    // In c.cpp a match sits after 1500 characters, an empty line follows, then a line with two
    // matches, and the last line has no line end.
    WriteFile(root + "/src/deep/c.cpp",
              std::string(1500, 'x') +
                  " static inline\n\nempty above; static   inline static inline\nno end");
    WriteFile(root + "/My Docs (old)/notes (3): x.txt", "inline static\nstatic inline (really)\n");
    WriteFile(root + "/src/none.txt", "nothing here\n");
    // More than one block of the reader (1 MiB), matches on both sides of each block boundary.
    std::string big;
    // The loop stops at 5<<19 = 2,621,440 bytes, two and a half blocks, with a match every 997
    // lines.
    for (int i = 0; big.size() < (5u << 19); ++i)
        big += i % 997 == 0 ? "static inline int big_" + std::to_string(i) + ";\n"
                            : "filler line " + std::to_string(i) + std::string(60, '.') + "\n";
    WriteFile(root + "/src/big.txt", big);
}

TEST(FindInFilesTest, FindsTheSameLinesAsGrep) {
    ScratchFolder scratch;
    MakeTree(scratch.Path());
    const std::string root = scratch.Path();
    const struct {
        const char* text;
        bool useRegex;
        bool matchCase;
        const char* grep;
    } cases[] = {
        {"static inline", false, true, "grep -rnF 'static inline'"},
        {"static inline", false, false, "grep -rniF 'static inline'"},
        {"f(", false, true, "grep -rnF 'f('"},
        {"static[ \\t]+inline", true, true, "grep -rnE 'static[ \t]+inline'"},
        {"^static", true, false, "grep -rniE '^static'"},
        {"[^;]*;$", true, true, "grep -rnE '[^;]*;$'"}, // searched line by line
        {"\\s{2,}", true, true, "grep -rnP '\\s{2,}'"},
        {"x*", true, true, "grep -rnE 'x*'"}, // matches every line, empty ones too
    };
    for (const auto& c : cases) {
        FindInFilesRequest request = Request(c.text, root);
        request.useRegex = c.useRegex;
        request.matchCase = c.matchCase;
        const Result result = Search(request);
        const std::vector<std::string> grep =
            SortedLines(test::CommandOutput(std::string(c.grep) + " '" + root + "'"));
        EXPECT_FALSE(grep.empty()) << c.grep;
        const std::vector<std::string> ours = AsGrepLines(result.text);
        EXPECT_EQ(ours.size(), grep.size()) << c.text;
        // Only the first mismatch is reported, cut to its last 80 characters, since lines of c.cpp
        // and big.txt are long.
        for (size_t i = 0; i < ours.size() && i < grep.size(); ++i)
            if (ours[i] != grep[i]) {
                ADD_FAILURE() << c.text << ": "
                              << ours[i].substr(ours[i].size() > 80 ? ours[i].size() - 80 : 0) << " ("
                              << ours[i].size() << ")\n  grep: "
                              << grep[i].substr(grep[i].size() > 80 ? grep[i].size() - 80 : 0) << " ("
                              << grep[i].size() << ")";
                break;
            }
        // matchingLines counts lines, not matches, just as grep writes each line once.
        EXPECT_EQ(result.summary.matchingLines, static_cast<long long>(grep.size())) << c.text;
    }
}

TEST(FindInFilesTest, TheTextsOfASearch) {
    ScratchFolder scratch;
    MakeTree(scratch.Path());
    // Only `*.c` is searched, so b.h and c.cpp are skipped and only the two a.c lines match. `*.c`
    // does not match `.cpp`.
    FindInFilesRequest request = Request("int", scratch.Path(), {"*.c"});
    request.folders.push_back(scratch.File("missing"));
    request.folders.push_back(scratch.File("src"));
    const Result result = Search(request);
    // Every text ends with CR LF. A missing folder is reported and skipped, and the search goes on
    // to the next folder.
    const std::string expected = "Searching '" + scratch.Path() + "'...\r\n" + scratch.Path() +
                                 "/a.c (1): static inline int f(void);\r\n" + scratch.Path() +
                                 "/a.c (2): int main() { return f(); }\r\nCouldn't find folder '" +
                                 scratch.File("missing") + "', so skipping...\r\nSearching '" +
                                 scratch.File("src") +
                                 "'...\r\n2 occurances of 'int' found\r\nFinished (took ";
    EXPECT_EQ(result.text.substr(0, expected.size()), expected);
    // With no match, the "Couldn't find" line is followed straight by the "Finished" line.
    EXPECT_EQ(
        Search(Request("absent", scratch.Path())).text.find("Couldn't find 'absent'\r\nFinished (took "),
        Search(Request("absent", scratch.Path())).text.find("Couldn't find"));
    EXPECT_NE(Search(Request("absent", scratch.Path())).text.find("Couldn't find 'absent'\r\n"),
              std::string::npos);
}

TEST(FindInFilesTest, PatternsAndLines) {
    ScratchFolder scratch;
    // The lines of p.c are: 1 `a.b`, 2 `axb`, 3 `i++;`, 4 `ii++`, 5 `x = i++ + 1;`, 6 `_i++`, 7
    // `foo foo foo`, 8 `line` with CR LF, and 9 `mac` with only a CR.
    WriteFile(scratch.File("p.c"), "a.b\naxb\ni++;\nii++\nx = i++ + 1;\n_i++\nfoo foo foo\nline\r\nmac\r");
    const struct {
        const char* text;
        bool wholeWord;
        std::vector<int> lines;
    } cases[] = {
        {"a.b", false, {1}},   // plain text: the dot is a dot
        {"i++", true, {3, 5}}, // the editor's word rule: "+" ends the word, "_" does not
        {"foo", false, {7}},   // three matches, one line
        {"line", false, {8}},  // CR LF stripped before matching
        {"mac", false, {9}},   // CR at the end of the file
        {"line\r", false, {}},
    };
    for (const auto& c : cases) {
        FindInFilesRequest request = Request(c.text, scratch.Path());
        request.wholeWord = c.wholeWord;
        request.matchCase = true;
        OutputPane pane;
        pane.SetFindResults(true);
        pane.Append(Search(request).text);
        std::vector<int> lines;
        for (size_t i = 0; i < pane.LineCount(); ++i) {
            OutputLocation location;
            if (pane.Parse(i, location) && location.file == scratch.File("p.c"))
                lines.push_back(location.line);
        }
        EXPECT_EQ(lines, c.lines) << c.text;
    }
    FindInFilesRequest cr = Request("line$", scratch.Path());
    cr.useRegex = true;
    EXPECT_EQ(Search(cr).summary.matchingLines, 1);
}

TEST(FindInFilesTest, EachFileOnceEachFolderOnceRegularFilesOnly) {
    ScratchFolder scratch;
    const std::string root = scratch.Path();
    ::mkdir((root + "/sub").c_str(), 0700);
    WriteFile(root + "/x.C", "needle\n");
    WriteFile(root + "/README", "needle\n");
    WriteFile(root + "/sub/y.c", "needle\n");
    ASSERT_EQ(::symlink(root.c_str(), (root + "/sub/loop").c_str()), 0);
    ASSERT_EQ(::symlink((root + "/sub/y.c").c_str(), (root + "/link.c").c_str()), 0);
    ASSERT_EQ(::mkfifo((root + "/pipe.c").c_str(), 0600), 0);
    // "*.c" matches "x.C" (no case) and "*.*" every name; each file is searched once.
    FindInFilesRequest request = Request("needle", root, {"*.c", "*.*"});
    const Result result = Search(request);
    // The link is searched as a file of its own, the loop adds no second visit, and the FIFO is
    // not searched; opening it for reading would wait for a writer.
    EXPECT_EQ(result.summary.matchingLines, 4) << result.text; // x.C README link.c sub/y.c
    EXPECT_EQ(result.summary.filesSearched, 4);
    request.subfolders = false;
    // Without subfolders, sub/y.c drops out, leaving x.C, README and link.c.
    EXPECT_EQ(Search(request).summary.matchingLines, 3);
    request.fileTypes = {"*.h"};
    EXPECT_NE(Search(request).text.find("Couldn't find 'needle'"), std::string::npos);
}

TEST(FindInFilesTest, FilesThatCannotBeOpenedAreCounted) {
    // root ignores file permissions, so the unreadable file would open.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root opens every file";
    ScratchFolder scratch;
    WriteFile(scratch.File("locked.c"), "needle\n");
    ::chmod(scratch.File("locked.c").c_str(), 0);
    const Result result = Search(Request("needle", scratch.Path()));
    EXPECT_EQ(result.summary.filesNotOpened, 1);
    EXPECT_NE(result.text.find("1 files could not be opened\r\n"), std::string::npos);
}

TEST(FindInFilesTest, ABadPatternIsReportedBeforeAnythingIsSearched) {
    ScratchFolder scratch;
    FindInFilesRequest request = Request("(unclosed", scratch.Path());
    request.useRegex = true;
    std::string written;
    FindInFilesSearch search(request, [&](std::string_view piece) { written.append(piece); });
    // The pattern is checked when the search is built. Run then reports badPattern without writing
    // anything, and the runner returns the same error text and does not start.
    EXPECT_FALSE(search.PatternError().empty());
    EXPECT_TRUE(search.Run().badPattern);
    EXPECT_EQ(written, "");
    QueueDispatcher queue;
    FindInFilesRunner runner(queue);
    EXPECT_EQ(runner.Start(request, nullptr, nullptr), search.PatternError());
    EXPECT_FALSE(runner.IsRunning());
}

TEST(FindInFilesTest, StoppingAndASecondSearch) {
    ScratchFolder scratch;
    for (int i = 0; i < 200; ++i)
        WriteFile(scratch.File("f" + std::to_string(i) + ".txt"),
                  std::string(20000, 'a') + "\n" + "hit\nhit\n");
    std::atomic<bool> stop{false};
    std::string written;
    FindInFilesSearch search(
        Request("hit", scratch.Path()),
        [&](std::string_view piece) {
            written.append(piece);
            // The flag is set inside the callback, so the search sees it before writing a second
            // result and ends with "Stopped" instead of a count.
            if (piece.find("): hit") != std::string_view::npos)
                stop = true; // stops at the first result
        },
        &stop);
    const FindInFilesSummary summary = search.Run();
    EXPECT_TRUE(summary.stopped);
    EXPECT_EQ(summary.matchingLines, 1);
    EXPECT_NE(written.find("Stopped\r\n"), std::string::npos);
    EXPECT_EQ(written.find("occurances"), std::string::npos);

    QueueDispatcher queue;
    FindInFilesRunner runner(queue);
    std::string first, second;
    bool firstEnded = false, secondEnded = false;
    ASSERT_EQ(runner.Start(
                  Request("hit", scratch.Path()), [&](const std::string& t) { first += t; },
                  [&] { firstEnded = true; }),
              "");
    // Starting a second search while the first runs stops the first, and neither of the first
    // one's callbacks is ever called.
    ASSERT_EQ(runner.Start(
                  Request("a", scratch.Path()), [&](const std::string& t) { second += t; },
                  [&] { secondEnded = true; }),
              "");
    ASSERT_TRUE(test::PumpUntil(queue, [&] { return secondEnded; }));
    EXPECT_FALSE(firstEnded) << "the first search was stopped and its texts dropped";
    EXPECT_EQ(first, "");
    // The count is 200: one matching line per file, although each line holds 20000 matches.
    EXPECT_NE(second.find("200 occurances of 'a' found"), std::string::npos);
}

TEST(FindInFilesTest, LongLinesAreWrittenCut) {
    ScratchFolder scratch;
    WriteFile(scratch.File("long.txt"),
              std::string(100000, 'y') + "needle" + std::string(100000, 'z') + "\nneedle\n");
    const Result result = Search(Request("needle", scratch.Path()));
    EXPECT_EQ(result.summary.matchingLines, 2);
    const std::string first =
        scratch.File("long.txt") + " (1): " + std::string(FindInFilesSearch::kMaxResultText, 'y') + "\r\n";
    EXPECT_NE(result.text.find(first), std::string::npos);
    EXPECT_NE(result.text.find(scratch.File("long.txt") + " (2): needle\r\n"), std::string::npos);
}

TEST(FindInFilesTest, FileTypes) {
    // Types are split on `;`, blanks and commas, and empty entries are dropped. Matching ignores
    // case, `*.*` matches names without a dot, and `*.c` does not match `.cc`.
    EXPECT_EQ(SplitFileTypes("*.c;*.h  *.cpp,"), (std::vector<std::string>{"*.c", "*.h", "*.cpp"}));
    EXPECT_TRUE(FileTypeMatches("*.*", "Makefile"));
    EXPECT_TRUE(FileTypeMatches("*.CPP", "a.cpp"));
    EXPECT_FALSE(FileTypeMatches("*.c", "a.cc"));
    EXPECT_TRUE(FileTypeMatches("*.c", ".hidden.c")) << "a leading dot is an ordinary character";
}

} // namespace
} // namespace korv
