// korvanel-shot: draws the text view offscreen and writes it as a PNG, for looking at the view
// without a display (a change to painting, fonts or colours). By default it shows a small C
// sample with tabs, invisible marks, line numbers, a bookmark and a selection, coloured by the
// shipped C definition; given a file it shows the start of that file, coloured by its name.
//
// --utf8 reads the file as UTF-8 even where it is not valid UTF-8 (View > UTF-8 Text), to look at
// the cells of stray bytes.
//
//     korvanel-shot [--size WIDTHxHEIGHT] [--utf8] OUT.png [FILE]
#include "document/CTextDoc.h"
#include "document/LineEnd.h"
#include "platform/Paths.h"
#include "settings/Preferences.h"
#include "syntax/CLanguages.h"
#include "ui/TextViewWidget.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kSample = {
    "/* Tabs, spaces and marks */",
    "#include <stdio.h>",
    "",
    "int\tmain(void)",
    "{",
    "\tint\tcount = 0;\t// counter",
    "\tconst char *name = \"korvanel\";",
    "\tfor (int i = 0; i < 10; ++i)",
    "\t\tcount += i * 0x1F;",
    "\tprintf(\"%s %d\\n\", name, count);",
    "\treturn count;",
    "}",
    "",
    "Bytes: \x80 \xA9 \xE9 \x01 end",
};

int Usage() {
    std::fprintf(stderr, "usage: korvanel-shot [--size WIDTHxHEIGHT] [--utf8] OUT.png [FILE]\n");
    return 2;
}

// The shipped definitions: beside the program, or in the build folder above a tools folder.
std::string SyntaxFolderFor() {
    const std::string shipped = korv::SyntaxFolder();
    if (korv::IsDirectory(shipped))
        return shipped;
    return korv::JoinPath(korv::FolderPart(korv::ProgramFolder()), "Syntax");
}

} // namespace

int main(int argc, char** argv) {
    int width = 720, height = 300;
    std::vector<std::string> args;
    bool utf8 = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--utf8") {
            utf8 = true;
        } else if (arg == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 16 || height < 16)
                return Usage();
        } else if (arg.starts_with("-")) {
            return Usage();
        } else {
            args.push_back(arg);
        }
    }
    if (args.empty() || args.size() > 2)
        return Usage();
    const std::string out = args[0];
    const std::string file = args.size() > 1 ? args[1] : "sample.c";

    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);

    korv::CPreferences prefs;
    prefs.ResetColours();
    prefs.EditValues().lineNrs = true;
    korv::CLanguages languages;
    languages.ReadAll(SyntaxFolderFor());

    korv::CTextDoc doc;
    doc.SetTabSize(4);
    doc.SetEnvironment({&prefs, nullptr, nullptr});
    if (args.size() > 1) {
        std::string error;
        if (!doc.LoadFile(file, &error)) {
            std::fprintf(stderr, "korvanel-shot: cannot open %s: %s\n", file.c_str(), error.c_str());
            return 1;
        }
        if (utf8)
            doc.SetEncoding(korv::TextEncoding::Utf8);
    } else {
        for (size_t i = 0; i < kSample.size(); ++i)
            doc.Buffer().AppendLine(kSample[i],
                                    i + 1 < kSample.size() ? korv::kLineEndUnix : korv::kLineEndNone);
        doc.Buffer().SetBookmarked(4, true);
    }
    const std::string firstLine(doc.Buffer().LineText(0));
    doc.SetLanguage(languages.ChooseLanguage(file, &firstLine));

    korv::CTextViewWidget widget(doc, nullptr, &prefs);
    widget.resize(width, height);
    if (args.size() == 1) {
        widget.Model()->SetShowInvisibles(true);
        widget.Model()->SetSelection({5, 5}, {6, 12});
    }
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget)) {
        std::fprintf(stderr, "korvanel-shot: the window was not shown\n");
        return 1;
    }
    const QImage image = widget.grab().toImage();
    if (!image.save(QString::fromStdString(out), "PNG")) {
        std::fprintf(stderr, "korvanel-shot: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %dx%d\n", out.c_str(), image.width(), image.height());
    return 0;
}
