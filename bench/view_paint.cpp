// The text view on a large file, offscreen: opening it up to its first painted screen, jumping
// far into it (the colouring look-back), painting a full screen of coloured rows, and what an
// edit and line wrap cost the view. See bench/README.md.
#include "BenchSupport.h"
#include "document/CTextDoc.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Stopwatch.h"
#include "settings/Preferences.h"
#include "syntax/CLanguages.h"
#include "ui/TextViewWidget.h"

#include <QApplication>
#include <QFontInfo>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using korv::Stopwatch;
using korv::bench::Median;

// The widget is made tall enough for this many rows, and the "60 rows" labels in the table assume
// it.
constexpr int kRows = 60;
constexpr int kWidth = 1000;

// Callers always pass at least one run, since repetitions is never below 1 and the wrapped-split
// loop runs min(repetitions, 5) times.
double Best(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

// The text area, as a scroll or an edit repaints it (the scroll bars repaint apart).
void Paint(korv::CTextViewWidget& widget, QImage& image) {
    // Only the viewport is drawn, into the same image each time, so the scroll bars' cost is left
    // out of every figure.
    widget.viewport()->render(&image);
}

void Row(const char* what, double seconds, const char* target) {
    std::printf("| %s | %.3f ms | %s |\n", what, seconds * 1000, target);
}

// Timings are taken in seconds and printed in milliseconds as one Markdown table row.
void Row(const char* what, const std::vector<double>& seconds, const char* target) {
    std::printf("| %s | best %.3f ms, median %.3f ms (%zu runs) | %s |\n", what, Best(seconds) * 1000,
                Median(seconds) * 1000, seconds.size(), target);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [REPETITIONS]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    // A missing or non-numeric count gives atoi 0, which becomes 1.
    const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    // This is set before QApplication is built, so the platform plugin is chosen offscreen
    // whatever the environment says.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    korv::CPreferences prefs(nullptr);
    // Line numbers are on, so each paint includes the number gutter.
    prefs.EditValues().lineNrs = true;
    korv::CLanguages languages;
    if (!languages.ReadAll(korv::SyntaxFolder()))
        std::fprintf(stderr, "no syntax definitions in %s: the text is not coloured\n",
                     korv::SyntaxFolder().c_str());

    // ---- Open up to the first painted screen ----------------------------------------------------
    Stopwatch watch;
    korv::CTextDoc doc;
    // Giving the languages here lets LoadFile pick a colouring language for the file.
    doc.SetEnvironment({&prefs, &languages, nullptr});
    std::string error;
    if (!doc.LoadFile(path, &error)) {
        std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    // The watch started before the document was built, so this is the load alone, and firstScreen
    // below also includes it.
    const double loaded = watch.Seconds();
    korv::CTextViewWidget widget(doc, nullptr, &prefs);
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    // The extra 20 pixels leave room beyond the 60 full rows, for example 60 × 16 + 20 = 980 px
    // for 16-pixel rows.
    widget.resize(kWidth, kRows * widget.Painter().RowHeight() + 20);
    widget.show();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    Paint(widget, image);
    // This counts from before the load through the first render.
    const double firstScreen = watch.Seconds();

    korv::CTextView& view = *widget.Model();
    const int lines = doc.Buffer().LineCount();
    std::printf(
        "File %s: %s bytes, %s lines, language %s; font %s, cell %d x %d px, %d rows x %d columns shown\n\n",
        path.c_str(), korv::GroupDigits(static_cast<long long>(std::filesystem::file_size(path))).c_str(),
        korv::GroupDigits(lines).c_str(), doc.LanguageDisplayName().c_str(),
        QFontInfo(widget.Painter().Font()).family().toStdString().c_str(), view.CellWidth(), view.RowHeight(),
        view.RowsShown(), view.VisibleColumns());
    std::printf("| Figure | Time | Target |\n|---|---|---|\n");
    Row("open: load the file", loaded, "");
    Row("open: load and paint the first screen", firstScreen, "under 1 s");

    // ---- Jumps far into the file: each target lies in lines never coloured before ----------------
    watch.Restart();
    view.SetCursor({lines - 1, 0});
    view.EnsureCursorVisible();
    Paint(widget, image);
    Row("jump to the last line and paint", watch.Seconds(), "under 20 ms");
    std::vector<double> jumps;
    for (int i = 1; i <= repetitions; ++i) {
        // The long long product avoids int overflow. For example, with 100,000 lines and 20
        // repetitions, i = 1 gives 4,545 and i = 20 gives 90,909. The targets climb evenly and
        // stop short of the last line, which is already coloured.
        const int target = static_cast<int>(static_cast<long long>(lines) * i / (repetitions + 2));
        watch.Restart();
        view.SetCursor({target, 0});
        view.EnsureCursorVisible();
        Paint(widget, image);
        jumps.push_back(watch.Seconds());
    }
    Row("jump to an uncoloured line and paint", jumps, "under 20 ms");

    // ---- A full screen of coloured rows ---------------------------------------------------------
    std::vector<double> repaint;
    for (int i = 0; i < repetitions; ++i) {
        watch.Restart();
        // Nothing changes between these paints, so this times drawing rows that are already
        // coloured and laid out.
        Paint(widget, image);
        repaint.push_back(watch.Seconds());
    }
    Row("paint a full screen (60 rows)", repaint, "under 2 ms");
    std::vector<double> pages;
    for (int i = 0; i < repetitions; ++i) {
        watch.Restart();
        // Each pass moves a whole screen down, so each paint shows rows not yet drawn.
        view.ScrollRows(view.RowsShown());
        Paint(widget, image);
        pages.push_back(watch.Seconds());
    }
    Row("page down and paint (60 new rows)", pages, "");

    // ---- Edits: what the view does with the hints -----------------------------------------------
    view.ScrollToRow(0);
    Paint(widget, image);
    std::vector<double> typed;
    std::vector<double> split;
    for (int i = 0; i < repetitions; ++i) {
        watch.Restart();
        doc.InsertText({10, 4}, "x");
        Paint(widget, image);
        typed.push_back(watch.Seconds());
        watch.Restart();
        doc.InsertText({12, 0}, "\n");
        Paint(widget, image);
        split.push_back(watch.Seconds());
    }
    Row("type a character at the top and paint", typed, "");
    Row("split a line at the top and paint", split, "");

    // ---- Line wrap: the row map over every line -------------------------------------------------
    watch.Restart();
    // Turning wrap on maps every line of the file to rows, not just the shown ones, which is why
    // this is timed once.
    view.SetLineWrap(true);
    Paint(widget, image);
    Row("turn line wrap on (row map of every line) and paint", watch.Seconds(), "");
    std::vector<double> wrapSplit;
    // This is capped at five runs, so 20 repetitions give five splits.
    for (int i = 0; i < std::min(repetitions, 5); ++i) {
        watch.Restart();
        doc.InsertText({12, 0}, "\n");
        Paint(widget, image);
        wrapSplit.push_back(watch.Seconds());
    }
    Row("with wrap: split a line at the top and paint", wrapSplit, "");
    std::vector<double> wrapTyped;
    for (int i = 0; i < repetitions; ++i) {
        watch.Restart();
        doc.InsertText({10, 4}, "x");
        Paint(widget, image);
        wrapTyped.push_back(watch.Seconds());
    }
    Row("with wrap: type a character at the top and paint", wrapTyped, "");
    watch.Restart();
    // The cursor jumps to the middle line, column 0, with the row map already built.
    view.SetCursor({lines / 2, 0});
    view.EnsureCursorVisible();
    Paint(widget, image);
    Row("with wrap: jump to the middle and paint", watch.Seconds(), "");
    return 0;
}
