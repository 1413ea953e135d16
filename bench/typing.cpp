// Typing into a large document: the time from a key's command to the repainted rows. Each
// character runs TypeChar through the command machinery (action, undo record, re-colouring,
// view update), then every window row the view asked to repaint is laid out again as cells, as
// the widget does before drawing them.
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

#include "ViewBenchSupport.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <time.h>
#include <vector>

using namespace korv;
using korv::bench::PaintHost;
using korv::bench::ThreadCpuMs;

namespace {

struct Stats {
    double median, p99, max;
    size_t over2ms;
};

Stats Summarise(std::vector<double> ms) {
    const size_t over =
        static_cast<size_t>(std::count_if(ms.begin(), ms.end(), [](double t) { return t >= 2.0; }));
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back(), over};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [CHARACTERS]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const int count = argc > 2 ? std::max(100, std::atoi(argv[2])) : 3000;

    auto store = Registry::OpenInMemory();
    SetAppRegistry(store.get());
    BatchPrompter prompter;
    SetPrompter(&prompter);
    if (!Languages().ReadAll(SyntaxFolder()))
        std::fprintf(stderr, "no syntax definitions in %s: typing without colours\n", SyntaxFolder().c_str());

    CTextDoc doc;
    std::string error;
    Stopwatch load;
    if (!OpenDocumentFile(doc, path, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const int lines = doc.Buffer().LineCount();
    std::printf("File: %s, %d lines, loaded in %.2f s, language %s\n", path.c_str(), lines, load.Seconds(),
                doc.LanguageDisplayName().c_str());

    for (const bool wrap : {false, true}) {
        CTextView view(doc);
        PaintHost host;
        view.SetHost(&host);
        view.SetCharMetrics(8, 16);
        view.SetClientSize(1280, 960); // 60 rows, about 155 columns
        view.SetLineWrap(wrap);
        DisplayRow row;
        // In the middle of the file, at the end of a line's text.
        const int line = lines / 2;
        view.SetCursor({line, doc.Buffer().LineLength(line)});
        view.EnsureCursorVisible();
        host.Repaint(view, row);

        // Elapsed time, and the processor time of this thread (what the work itself costs, without
        // the waits of a busy machine).
        std::vector<double> typed, returns, typedCpu;
        int painted = 0;
        for (int i = 0; i < count; ++i) {
            // A line end every 60 characters, as in real typing; timed apart from the letters.
            const bool newLine = i % 60 == 59;
            const double cpu = ThreadCpuMs();
            Stopwatch watch;
            if (newLine)
                RunCommand(view, kCmdTypeReturn);
            else
                RunCommand(view, kCmdTypeChar, {CommandArg::Number('a' + i % 26)});
            painted += host.Repaint(view, row);
            (newLine ? returns : typed).push_back(watch.Seconds() * 1e3);
            if (!newLine)
                typedCpu.push_back(ThreadCpuMs() - cpu);
        }
        const Stats t = Summarise(typed);
        const Stats c = Summarise(typedCpu);
        const Stats r = Summarise(returns);
        std::printf("\nLine wrap %s: %d characters typed at line %d, %.1f rows repainted on average\n",
                    wrap ? "on" : "off", count, line, static_cast<double>(painted) / count);
        std::printf(
            "  a character + repaint, elapsed:   median %.3f ms, 99th %.3f ms, max %.3f ms, %zu of %zu at "
            "2 ms or more   target: under 2 ms\n",
            t.median, t.p99, t.max, t.over2ms, typed.size());
        std::printf(
            "  a character + repaint, processor: median %.3f ms, 99th %.3f ms, max %.3f ms, %zu at 2 ms or "
            "more\n",
            c.median, c.p99, c.max, c.over2ms);
        std::printf("  Return + repaint, elapsed:        median %.3f ms, 99th %.3f ms, max %.3f ms\n",
                    r.median, r.p99, r.max);
        view.SetHost(nullptr);
    }
    return 0;
}
