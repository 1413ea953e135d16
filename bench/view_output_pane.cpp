// The output window keeping up with a search that finds very many lines: 50,000 result lines
// written by a worker thread as fast as it can, through the output channel into the "Find In
// Files" pane, offscreen. Prints the time until the last line is shown and the longest single
// hand-over (the longest the window's event loop is held up):
//   bench_view_output_pane [LINES]
#include "app/QtDispatcher.h"
#include "platform/Stopwatch.h"
#include "tools/OutputChannel.h"
#include "ui/OutputWindow.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50000;
    korv::QtDispatcher dispatcher;
    korv::OutputWindow window;
    window.show();
    korv::OutputPaneView* pane = window.Pane(korv::OutputWindow::kFindInFilesPane);
    double longest = 0;
    bool ended = false;
    korv::Stopwatch total;
    auto channel = korv::OutputChannel::Create(
        dispatcher,
        [&](const std::string& text) {
            korv::Stopwatch one;
            pane->AppendText(text);
            longest = std::max(longest, one.Seconds());
        },
        [&] {
            ended = true;
            app.quit();
        });
    std::thread worker([&] {
        char line[256];
        for (int i = 0; i < lines; ++i) {
            const int n =
                std::snprintf(line, sizeof line,
                              "/usr/include/some/folder/header_%d.h (%d): static inline int f_%d(void) "
                              "{ return %d; }\r\n",
                              i % 97, i + 1, i, i);
            channel->Write(std::string_view(line, static_cast<size_t>(n)));
        }
        channel->End();
    });
    app.exec();
    worker.join();
    std::printf("Output pane: %d result lines shown in %.3f s; longest hand-over %.1f ms; %d lines kept\n",
                lines, total.Seconds(), longest * 1000, pane->document()->blockCount());
    return ended ? 0 : 1;
}
