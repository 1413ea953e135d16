// Edits that add or remove lines in a large document: Return with the repaint after it at the
// top, in the middle and at the end of the file, the first Return after a jump to a distant place,
// and a paste of 10,000 lines at the top with its deletion. What these cost is the buffer's work
// on its line records, which must not grow with the number of lines after the edit.
#include "document/CTextDoc.h"
#include "document/DocumentReader.h"
#include "document/LineBuffer.h"
#include "edit/CommandFactory.h"
#include "edit/CommandIds.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "platform/Stopwatch.h"
#include "syntax/CLanguages.h"
#include "view/CTextView.h"

#include "BenchSupport.h"
#include "ViewBenchSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace korv;
using korv::bench::Median;
using korv::bench::PaintHost;
using korv::bench::ThreadCpuMs;

namespace {

struct Timing {
    std::vector<double> elapsed, cpu;
    void Add(double elapsedMs, double cpuMs) {
        elapsed.push_back(elapsedMs);
        cpu.push_back(cpuMs);
    }
};

void Print(const char* what, const Timing& t, const char* target) {
    std::printf("  %-52s elapsed median %7.3f ms, max %7.3f ms; processor median %7.3f ms   %s\n", what,
                Median(t.elapsed), *std::max_element(t.elapsed.begin(), t.elapsed.end()), Median(t.cpu),
                target);
}

// Runs `work` and adds its elapsed and processor times.
template <class Work> void Time(Timing& timing, Work&& work) {
    const double cpu = ThreadCpuMs();
    Stopwatch watch;
    work();
    timing.Add(watch.Seconds() * 1e3, ThreadCpuMs() - cpu);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [REPETITIONS]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const int repetitions = argc > 2 ? std::max(3, std::atoi(argv[2])) : 200;

    auto store = Registry::OpenInMemory();
    SetAppRegistry(store.get());
    BatchPrompter prompter;
    SetPrompter(&prompter);
    if (!Languages().ReadAll(SyntaxFolder()))
        std::fprintf(stderr, "no syntax definitions in %s: editing without colours\n",
                     SyntaxFolder().c_str());

    CTextDoc doc;
    std::string error;
    if (!OpenDocumentFile(doc, path, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const int lines = doc.Buffer().LineCount();
    std::printf("File: %s, %d lines, language %s\n", path.c_str(), lines, doc.LanguageDisplayName().c_str());

    CTextView view(doc);
    PaintHost host;
    view.SetHost(&host);
    view.SetCharMetrics(8, 16);
    view.SetClientSize(1280, 960); // 60 rows, about 155 columns
    DisplayRow row;

    // Return at the end of a line's text, then the rows the view asks to repaint; the caret stays
    // on the new line, so each Return splits the line it made. The first Return at each place
    // comes after an edit at the other end of the file.
    std::printf("\nReturn and repaint, %d times at each place:\n", repetitions);
    const struct {
        const char* name;
        double where;
    } places[] = {{"near the top (line 12)", 0},
                  {"in the middle", 0.5},
                  {"near the end", 1},
                  {"near the top again", 0}};
    for (const auto& place : places) {
        const int count = doc.Buffer().LineCount();
        const int line =
            place.where == 0 ? 12 : std::min(count - 2, static_cast<int>(count * place.where) - 2);
        view.SetCursor({line, doc.Buffer().LineLength(line)});
        view.EnsureCursorVisible();
        host.Repaint(view, row);
        Timing first, repeated;
        for (int i = 0; i < repetitions; ++i) {
            Time(i == 0 ? first : repeated, [&] {
                RunCommand(view, kCmdTypeReturn);
                host.Repaint(view, row);
            });
        }
        std::printf("  %s, line %d of %d\n", place.name, line, count);
        Print("first Return there", first, "");
        Print("Return and repaint", repeated, "target: under 0.3 ms");
    }

    // A paste of 10,000 short lines at the top in one insert, and its deletion.
    std::string block;
    for (int i = 0; i < 10000; ++i)
        block += "    pasted_line(" + std::to_string(i) + ");\n";
    Timing inserts, deletes;
    for (int i = 0; i < std::min(repetitions, 20); ++i) {
        TEXTPOS after{};
        Time(inserts, [&] { after = doc.InsertText({3, 0}, block); });
        Time(deletes, [&] { doc.DeleteText({3, 0}, after); });
    }
    std::printf("\nA block of 10,000 lines (%zu bytes) at line 3:\n", block.size());
    Print("insert", inserts, "target: under 5 ms");
    Print("delete", deletes, "");
    view.SetHost(nullptr);
    return 0;
}
