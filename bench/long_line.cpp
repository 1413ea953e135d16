// One very long line on screen: what a key press and a caret blink cost when the caret sits in a
// line of many megabytes, with and without line wrap. A key runs TypeChar through the command
// machinery (action, undo record, re-colouring, the view's update), then the widget's work after
// it: every invalidated row in the window laid out again, the caret placed, the status text
// made. A blink lays out the caret's row and places the caret, as the widget's repaint of the
// caret cell does. Usage: bench_long_line [MEGABYTES [KEYS [whole]]].
#include "document/CTextDoc.h"
#include "document/DocumentReader.h"
#include "document/LineBuffer.h"
#include "document/LongLineColours.h"
#include "edit/CommandFactory.h"
#include "edit/CommandIds.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "platform/Stopwatch.h"
#include "syntax/CLanguages.h"
#include "view/CTextView.h"

#include "ViewBenchSupport.h"

#include "BenchSupport.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

using namespace korv;
using korv::bench::PaintHost;
using korv::bench::ThreadCpuMs;

namespace {

// C-like text with a tab now and then, a string and a comment in each statement.
std::string LongLine(size_t bytes) {
    static const char* const pieces[] = {"x1 = foo(bar, 42); ", "if (a < b) { c += \"s\\\"t\"; } ",
                                         "/* note */ y = z * 3.5e2; ", "\tq = r->s[7] ? 'c' : 0x1f; "};
    std::string line;
    line.reserve(bytes + 64);
    for (size_t i = 0; line.size() < bytes; ++i)
        line += pieces[i % 4];
    line.resize(bytes);
    return line;
}

struct Figures {
    double median = 0, max = 0;
};

Figures Summarise(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {bench::Median(ms), ms.back()};
}

} // namespace

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int keys = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    // "whole": every line coloured and laid out whole, as before long lines were kept in pieces.
    const bool whole = argc > 3 && std::string(argv[3]) == "whole";
    if (whole) {
        LongLineColours::SetSizes({SIZE_MAX, SIZE_MAX, 0});
        CTextView::SetLongLineLength(INT_MAX);
    }

    auto store = Registry::OpenInMemory();
    SetAppRegistry(store.get());
    BatchPrompter prompter;
    SetPrompter(&prompter);
    if (!Languages().ReadAll(SyntaxFolder()))
        std::fprintf(stderr, "no syntax definitions in %s: no colours\n", SyntaxFolder().c_str());

    // A C file: a few short lines, the long line, a few short lines.
    const std::string path = "/tmp/korv-long-line-" + std::to_string(getpid()) + ".c";
    {
        std::ofstream out(path, std::ios::binary);
        out << "int a;\nint b;\n" << LongLine(static_cast<size_t>(megabytes * 1024 * 1024)) << "\nint c;\n";
    }
    std::printf(
        "One line of %.1f MB in a C file, %d keys per case%s; times are the thread's processor time\n",
        megabytes, keys, whole ? ", lines coloured and laid out whole" : "");

    for (const bool wrap : {false, true}) {
        for (const bool atEnd : {false, true}) {
            CTextDoc doc;
            std::string error;
            if (!OpenDocumentFile(doc, path, &error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
            const double openCpu = ThreadCpuMs();
            CTextView view(doc);
            PaintHost host;
            view.SetHost(&host);
            view.SetCharMetrics(8, 16);
            view.SetClientSize(1280, 960); // 60 rows, about 155 columns
            view.SetLineWrap(wrap);
            DisplayRow row;
            const int line = 2;
            const int length = doc.Buffer().LineLength(line);
            view.SetCursor({line, atEnd ? length : length / 2});
            view.EnsureCursorVisible();
            host.InvalidateAll();
            host.Repaint(view, row);
            const double shown = ThreadCpuMs() - openCpu;

            std::vector<double> typed, blinks;
            for (int i = 0; i < keys; ++i) {
                const double cpu = ThreadCpuMs();
                RunCommand(view, kCmdTypeChar, {CommandArg::Number('a' + i % 26)});
                view.EnsureCursorVisible();
                host.Repaint(view, row);
                int x = 0, y = 0;
                view.PositionToPoint(view.Cursor(), &x, &y);
                const std::string status = view.StatusText();
                typed.push_back(ThreadCpuMs() - cpu);

                const double blink = ThreadCpuMs();
                view.BuildDisplayRow(view.PositionToRowColumn(view.Cursor()).row, row);
                view.PositionToPoint(view.Cursor(), &x, &y);
                blinks.push_back(ThreadCpuMs() - blink);
            }
            const Figures t = Summarise(typed);
            const Figures b = Summarise(blinks);
            std::printf("wrap %-3s caret %-6s  first screen %8.2f ms   key: median %7.3f ms, max %7.3f ms   "
                        "blink: median %7.3f ms, max %7.3f ms\n",
                        wrap ? "on" : "off", atEnd ? "at end" : "middle", shown, t.median, t.max, b.median,
                        b.max);
            view.SetHost(nullptr);
        }
    }
    std::printf("target: a key under 5 ms on a 10 MB line, with and without wrap\n");
    std::remove(path.c_str());
    return 0;
}
