// Find and replace on a large file: Korvanel's document against sed and vim on the same file in
// the same run.
//
//     bench_find_replace FILE [REPETITIONS [replace|find|ours]]
//
// ("ours": the replace without the peers, for profiling.)
//
// Replace: open the file (CTextDoc's load), replace every match of `x([0-9]+) =` by `y$1 =` as
// one replace-all, save it to a new file (CTextDoc's save: temporary file, flush, rename); the
// same edit by `sed -E` and by vim (`:%s`, `:w`) as whole processes, each output compared byte
// for byte with ours. Then one undo, checked to give back the file's text exactly.
// Find: FindNext to a match a few lines below the cursor (cursor in the middle of the file), and
// searches that find nothing (plain, ignoring case, regular expression): a whole-document
// search, and find-from-cursor from the middle, which wraps and searches the rest.
#include "BenchSupport.h"
#include "document/CTextDoc.h"
#include "document/DocumentWriter.h"
#include "document/LineBuffer.h"
#include "platform/Format.h"
#include "platform/Stopwatch.h"
#include "search/FindInDocument.h"
#include "search/FindOptions.h"
#include "search/ReplaceAll.h"
#include "search/SearchRange.h"
#include "settings/Preferences.h"
#include "syntax/CLanguages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using korv::Stopwatch;
using korv::TEXTPOS;
using korv::bench::Median;
using korv::bench::SameBytes;

double Best(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

// A peer program's time; a failed run is reported, as its output would be wrong.
double RunProcess(const std::vector<std::string>& argv) {
    const korv::bench::ProcessRun run = korv::bench::RunProcess(argv);
    if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0)
        std::fprintf(stderr, "%s failed (status %d)\n", argv[0].c_str(), run.status);
    return run.seconds;
}

// FNV-1a over the document's text as it would be saved.
uint64_t TextHash(const korv::CTextDoc& doc) {
    uint64_t hash = 1469598103934665603ull;
    korv::WriteDocumentText(doc.Buffer(), doc.FileType(), [&](const char* data, size_t size) {
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ static_cast<unsigned char>(data[i])) * 1099511628211ull;
        return true;
    });
    return hash;
}

struct Environment {
    korv::CPreferences prefs{nullptr};
    korv::CLanguages languages;
    Environment() { prefs.EditValues().backup = false; }
    korv::DocumentEnvironment Get() {
        korv::DocumentEnvironment environment;
        environment.preferences = &prefs;
        environment.languages = &languages;
        return environment;
    }
};

// Microseconds per call, best of `rounds` batches.
template <class F> double MicrosPerCall(int rounds, int calls, F&& work) {
    std::vector<double> batches;
    for (int r = 0; r < rounds; ++r) {
        Stopwatch watch;
        for (int i = 0; i < calls; ++i)
            work();
        batches.push_back(watch.Seconds() * 1e6 / calls);
    }
    return Best(batches);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s FILE [REPETITIONS [replace|find|ours]]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::string ours = path + ".korvanel.out";
    const std::string sedOut = path + ".sed.out";
    const std::string vimOut = path + ".vim.out";
    const std::string part = argc > 3 ? argv[3] : "all";
    Environment environment;
    if (part != "find") {
        // ---- Replace all ---------------------------------------------------------------------------
        std::vector<double> opens, replaces, saves, totals, undos;
        int count = 0;
        bool undoExact = true;
        for (int r = 0; r < repetitions; ++r) {
            korv::CTextDoc doc;
            doc.SetEnvironment(environment.Get());
            Stopwatch total;
            Stopwatch step;
            std::string error;
            if (!doc.LoadFile(path, &error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
            opens.push_back(step.Seconds());
            step.Restart();
            const korv::ReplaceAllResult result =
                korv::ReplaceAll(doc, "x([0-9]+) =", "y$1 =", {{0, 0}, {-1, 0}}, korv::kFindRegex);
            replaces.push_back(step.Seconds());
            count = result.count;
            step.Restart();
            if (!doc.OnSaveDocument(ours)) {
                std::fprintf(stderr, "save failed\n");
                return 1;
            }
            saves.push_back(step.Seconds());
            totals.push_back(total.Seconds());
            if (r == 0) {
                const uint64_t replaced = TextHash(doc);
                step.Restart();
                const bool undone = doc.Undo();
                undos.push_back(step.Seconds());
                korv::CTextDoc original;
                original.SetEnvironment(environment.Get());
                original.LoadFile(path, &error);
                undoExact = undone && TextHash(doc) == TextHash(original) && replaced != TextHash(original) &&
                            !doc.GetUndoManager().CanUndo();
            }
        }
        std::vector<double> seds, vims;
        for (int r = 0; r < repetitions && part != "ours"; ++r) {
            seds.push_back(
                RunProcess({"sh", "-c", "sed -E 's/x([0-9]+) =/y\\1 =/g' \"$0\" > \"$1\"", path, sedOut}));
            vims.push_back(
                RunProcess({"vim", "-u", "NONE", "-i", "NONE", "-n", "-es", "-c",
                            "%s/x\\([0-9]\\+\\) =/y\\1 =/g", "-c", "w! " + vimOut, "-c", "q!", path}));
        }
        if (part == "ours") {
            std::printf("open %.3f replace %.3f save %.3f (best)\n", Best(opens), Best(replaces),
                        Best(saves));
            return 0;
        }
        const bool sameAsSed = SameBytes(ours, sedOut);
        const bool sameAsVim = SameBytes(ours, vimOut);

        std::printf("Replace all on %s, %d repetitions (best / median, seconds)\n", path.c_str(),
                    repetitions);
        std::printf("  replacements: %s; one undo %s (%.3f s)\n", korv::GroupDigits(count).c_str(),
                    undoExact ? "gives back the file's text exactly" : "DOES NOT RESTORE THE TEXT",
                    undos.at(0));
        std::printf("  Korvanel open        %.3f / %.3f\n", Best(opens), Median(opens));
        std::printf("  Korvanel replace all %.3f / %.3f\n", Best(replaces), Median(replaces));
        std::printf("  Korvanel save        %.3f / %.3f (flushed to disk)\n", Best(saves), Median(saves));
        std::printf("  Korvanel total       %.3f / %.3f\n", Best(totals), Median(totals));
        std::printf("  sed -E               %.3f / %.3f  output %s\n", Best(seds), Median(seds),
                    sameAsSed ? "identical" : "DIFFERS");
        std::printf("  vim :%%s             %.3f / %.3f  output %s\n", Best(vims), Median(vims),
                    sameAsVim ? "identical" : "DIFFERS");
        std::printf("  ratio Korvanel / sed %.2f, Korvanel / vim %.2f (medians)\n",
                    Median(totals) / Median(seds), Median(totals) / Median(vims));
        std::remove(ours.c_str());
        std::remove(sedOut.c_str());
        std::remove(vimOut.c_str());
    }
    if (part == "replace")
        return 0;

    // ---- Find ---------------------------------------------------------------------------------
    korv::CTextDoc doc;
    doc.SetEnvironment(environment.Get());
    std::string error;
    doc.LoadFile(path, &error);
    const korv::LineBuffer& buffer = doc.Buffer();
    const int middle = buffer.LineCount() / 2;
    // A text that first occurs a few lines below the middle: a line's longest word.
    int target = middle + 5;
    std::string word;
    for (; target < buffer.LineCount() && word.empty(); ++target) {
        const std::string_view line = buffer.LineText(target);
        for (size_t i = 0; i + 12 <= line.size(); ++i) {
            const std::string candidate(line.substr(i, 12));
            korv::SearchHit hit;
            if (korv::SearchRange(buffer, candidate, {middle, 0}, {-1, 0}, korv::kFindDown, &hit).found &&
                hit.range.start.line == target) {
                word = candidate;
                break;
            }
        }
    }
    std::printf("\nFind on %s (%s lines)\n", path.c_str(), korv::GroupDigits(buffer.LineCount()).c_str());
    const TEXTPOS cursor{middle, 0};
    int status = 0;
    const double near = MicrosPerCall(
        5, 200, [&] { status = korv::FindInDocument(buffer, word, cursor, korv::kFindDown).status; });
    std::printf("  FindNext \"%s\", %d lines below the cursor: %.1f us (found: %s)\n", word.c_str(),
                target - 1 - middle, near, status == korv::kFound ? "yes" : "no");
    // The same text as a regular expression (the word is letters, digits and "_").
    std::string regex = "[";
    regex.append(word, 0, 1).append("]").append(word, 1);
    const double nearRegex = MicrosPerCall(5, 200, [&] {
        status = korv::FindInDocument(buffer, regex, cursor, korv::kFindDown | korv::kFindRegex).status;
    });
    std::printf("  FindNext regular expression %s, the same place: %.1f us (found: %s)\n", regex.c_str(),
                nearRegex, status == korv::kFound ? "yes" : "no");

    struct Missing {
        const char* label;
        const char* pattern;
        int mask;
    };
    const Missing missing[] = {
        {"plain", "qzxjv", korv::kFindDown},
        {"plain, ignoring case", "QzXjV", korv::kFindDown | korv::kFindIgnoreCase},
        {"plain, whole word", "qzxjv", korv::kFindDown | korv::kFindWholeWord},
        {"plain, backward", "qzxjv", 0},
        {"regular expression", "qz[0-9]+xj", korv::kFindRegex | korv::kFindDown},
    };
    for (const Missing& m : missing) {
        std::vector<double> whole, fromCursor;
        bool found = false;
        for (int r = 0; r < 5; ++r) {
            Stopwatch watch;
            found = found || korv::SearchRange(buffer, m.pattern, {0, 0}, {-1, 0}, m.mask, nullptr).found;
            whole.push_back(watch.Seconds());
            watch.Restart();
            found =
                found || korv::FindInDocument(buffer, m.pattern, cursor, m.mask).status != korv::kNotFound;
            fromCursor.push_back(watch.Seconds());
        }
        std::printf(
            "  nothing found, %-22s whole document %6.1f ms, from the cursor with the wrap %6.1f ms%s\n",
            m.label, Best(whole) * 1e3, Best(fromCursor) * 1e3, found ? "  (FOUND?)" : "");
    }
    return 0;
}
