// Tags of a big tree: universal-ctags run over a folder (by default /usr/include), the tags file
// read into a database, and the "Tags View" tree filled in its slices while the event loop runs,
// offscreen. Prints the generator's time, the read time and tag count, the fill time, and the
// longest pause of the event loop during the fill (measured by a 1 ms timer):
//   bench_view_tags [FOLDER] [SYNTAX-FOLDER]   (from the repository root: data/Syntax by default)
#include "platform/Stopwatch.h"
#include "syntax/CLanguages.h"
#include "tags/TagsFileReader.h"
#include "ui/TagsView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : "/usr/include";
    const std::string syntax = argc > 2 ? argv[2] : std::string("data/Syntax");
    char scratch[] = "/tmp/korv-bench-tags-XXXXXX";
    if (!mkdtemp(scratch))
        return 1;
    const std::string tagsFile = std::string(scratch) + "/tags";

    korv::Stopwatch generate;
    const std::string command = "ctags -R --fields=+a -f '" + tagsFile + "' '" + folder + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "ctags reported a failure; reading what it wrote\n");
    const double generateSeconds = generate.Seconds();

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
    double longestPause = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestPause = std::max(longestPause, sinceTick.nsecsElapsed() / 1e9);
        sinceTick.restart();
        if (!view.IsFilling())
            app.quit();
    });
    korv::Stopwatch fill;
    view.Fill(1, db.get());
    sinceTick.start();
    ticker.start();
    app.exec();
    const double fillSeconds = fill.Seconds();

    std::printf("folder %s\n", folder.c_str());
    std::printf("ctags: %.2f s\n", generateSeconds);
    std::printf("read: %zu tags in %.3f s\n", db->Size(), readSeconds);
    std::printf("tree fill: %.3f s, longest slice %.1f ms, longest event-loop pause %.1f ms\n", fillSeconds,
                view.LongestSlice() * 1000, longestPause * 1000);
    std::remove(tagsFile.c_str());
    rmdir(scratch);
    return 0;
}
