// Tags of a big tree: universal-ctags run over a folder (by default /usr/include), the tags file
// read into a database, and the "Tags View" tree filled in its slices while the event loop runs,
// on screen (offscreen platform unless QT_QPA_PLATFORM says otherwise), so that the tree lays out
// and paints its rows as a user would see them. Prints the generator's time, the read time and
// tag count, the fill time (elapsed and processor), the longest slice, and the longest pause of
// the event loop during the fill as a 1 ms timer feels it, with what the event loop did in that
// pause (each event the application delivered, timed, by receiver and event type):
//   bench_view_tags [FOLDER-OR-TAGS-FILE] [SYNTAX-FOLDER]   (from the repository root)
// A tags file given in place of the folder is read as it stands (no ctags run).
#include "platform/Stopwatch.h"
#include "syntax/CLanguages.h"
#include "tags/TagsFileReader.h"
#include "ui/TagsView.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QMetaEnum>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Times every event the application delivers, so a long pause of the event loop can be told
// apart: the fill's slice, the view's delayed layout, the paints, the deletion of old items.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    struct Record {
        std::string what;
        int depth;
        double seconds;
    };
    bool notify(QObject* receiver, QEvent* event) override {
        if (!recording)
            return QApplication::notify(receiver, event);
        const int depth = m_depth++;
        const double start = ThreadCpuSeconds();
        const bool result = QApplication::notify(receiver, event);
        const double seconds = ThreadCpuSeconds() - start;
        --m_depth;
        if (event->type() == QEvent::Paint)
            ++paints;
        if (event->type() == QEvent::Timer && receiver->objectName() == "TagsFill")
            ++slices;
        if (seconds >= 0.0005) {
            std::string what = receiver->metaObject()->className();
            if (!receiver->objectName().isEmpty())
                what += " '" + receiver->objectName().toStdString() + "'";
            what += " ";
            what += QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
            current.push_back({std::move(what), depth, seconds});
        }
        return result;
    }
    bool recording = false;
    int paints = 0;
    int slices = 0;
    std::vector<Record> current; // the events of the pause now running

private:
    int m_depth = 0;
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TimedApplication app(argc, argv);
    const std::string source = argc > 1 ? argv[1] : "/usr/include";
    const std::string syntax = argc > 2 ? argv[2] : std::string("data/Syntax");
    char scratch[] = "/tmp/korv-bench-tags-XXXXXX";
    if (!mkdtemp(scratch))
        return 1;
    std::string tagsFile = std::string(scratch) + "/tags";

    struct stat info {};
    double generateSeconds = 0;
    if (stat(source.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        tagsFile = source;
    } else {
        korv::Stopwatch generate;
        const std::string command = "ctags -R --fields=+a -f '" + tagsFile + "' '" + source + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "ctags reported a failure; reading what it wrote\n");
        generateSeconds = generate.Seconds();
    }

    korv::CLanguages languages;
    languages.ReadAll(syntax);
    const korv::TagLanguageMap map(languages);
    korv::Stopwatch read;
    auto db = korv::ReadTagsFile(tagsFile, map);
    const double readSeconds = read.Seconds();
    if (!db) {
        std::fprintf(stderr, "no tags file\n");
        return 1;
    }

    korv::TagsView view;
    view.resize(400, 800);
    view.show();
    view.SetProject(1, "include", true);
    // The user has opened the project's item: its branches are on screen as they fill.
    view.Tree()->topLevelItem(0)->setExpanded(true);
    // Let the window come up and paint once before the fill starts.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200)
        app.processEvents();

    std::printf("source %s\n", source.c_str());
    std::printf("ctags: %.2f s\n", generateSeconds);
    std::printf("read: %zu tags in %.3f s\n", db->Size(), readSeconds);
    // The first fill, then a second one over it, as when the tags are updated again: the old
    // tree goes while the new one comes.
    for (const char* round : {"first fill", "second fill (replacing the first)"}) {
        // The window settles (and paints) before each round.
        settle.restart();
        while (settle.elapsed() < 200)
            app.processEvents();
        // A loop of its own: quitting the application's would close its windows.
        QEventLoop loop;
        double longestPause = 0;
        double longestCpuPause = 0;
        double tickCpu = 0;
        int ticks = 0;
        std::vector<TimedApplication::Record> worst;
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setObjectName("ticker");
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            ++ticks;
            const double pause = sinceTick.nsecsElapsed() / 1e9;
            const double cpuPause = ThreadCpuSeconds() - tickCpu;
            longestPause = std::max(longestPause, pause);
            if (cpuPause > longestCpuPause) {
                longestCpuPause = cpuPause;
                worst = app.current;
            }
            app.current.clear();
            sinceTick.restart();
            tickCpu = ThreadCpuSeconds();
            if (!view.IsFilling())
                loop.quit();
        });
        // Each pass of the event loop: a key press waits at most for the pass under way to end.
        double longestPass = 0, longestCpuPass = 0;
        int passes = 0;
        QElapsedTimer sincePass;
        double passCpu = 0;
        const auto connection =
            QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] {
                if (!app.recording)
                    return;
                ++passes;
                longestPass = std::max(longestPass, sincePass.nsecsElapsed() / 1e9);
                longestCpuPass = std::max(longestCpuPass, ThreadCpuSeconds() - passCpu);
                sincePass.restart();
                passCpu = ThreadCpuSeconds();
            });
        app.slices = app.paints = 0;
        app.current.clear();
        korv::Stopwatch fill;
        const double cpuBefore = CpuSeconds();
        app.recording = true;
        sinceTick.start();
        sincePass.start();
        tickCpu = passCpu = ThreadCpuSeconds();
        view.Fill(1, db.get());
        ticker.start();
        loop.exec();
        app.recording = false;
        QObject::disconnect(connection);
        const double fillSeconds = fill.Seconds();
        const double fillCpu = CpuSeconds() - cpuBefore;

        std::printf("%s: %.3f s elapsed, %.3f s processor; %d slices, %d passes of the event loop, %d ticks, "
                    "%d paints\n",
                    round, fillSeconds, fillCpu, app.slices, passes, ticks, app.paints);
        std::printf("  longest pass of the event loop %.1f ms elapsed, %.1f ms processor\n",
                    longestPass * 1000, longestCpuPass * 1000);
        std::printf("  longest pause between ticks %.1f ms elapsed, %.1f ms processor\n", longestPause * 1000,
                    longestCpuPause * 1000);
        std::printf(
            "  that pause, event by event (0.5 ms or more of processor time; nested ones indented):\n");
        for (const auto& record : worst)
            std::printf("    %*s%-60s %7.1f ms\n", record.depth * 2, "", record.what.c_str(),
                        record.seconds * 1000);
    }
    std::printf("longest slice %.1f ms elapsed\n", view.LongestSlice() * 1000);
    QTreeWidgetItem* top = view.Tree()->topLevelItem(0);
    std::printf("tree visible %d, viewport visible %d, exposed %d\n", view.Tree()->isVisible(),
                view.Tree()->viewport()->isVisible(),
                view.windowHandle() && view.windowHandle()->isExposed());
    std::printf("project item %s, %d branches, %d classes\n", top->isExpanded() ? "open" : "closed",
                top->childCount(), top->child(0)->childCount());
    if (tagsFile != source)
        std::remove(tagsFile.c_str());
    rmdir(scratch);
    return 0;
}
