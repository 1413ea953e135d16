// Printing through the main frame into PDF files, read back with poppler's pdftotext: the number
// of pages, the header and footer texts and where they stand on the sheet, the body lines of each
// page; the page-setup dialog's refusal of margins that leave no room; the preview.
#include "app/MainFrame.h"
#include "app/QtDispatcher.h"
#include "document/CTextDoc.h"
#include "platform/Dispatcher.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "platform/RegistryKey.h"
#include "settings/Preferences.h"
#include "settings/SettingsKeys.h"
#include "support/QtEnvironment.h"
#include "support/QtMenus.h"
#include "syntax/CLanguages.h"
#include "ui/DocumentPrinter.h"
#include "ui/PageSetupDialog.h"
#include "view/CTextView.h"
#include "view/PageSetup.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPageSize>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace korv {
namespace {

std::string Shell(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// A word of a PDF page with its box, in points from the top left of the sheet.
struct Word {
    std::string text;
    double xMin, yMin, xMax, yMax;
};
struct Page {
    double width = 0, height = 0;
    std::vector<Word> words;
    // The words whose tops are within a point of each other, left to right, as one text.
    std::string LineAt(double y) const {
        std::string line;
        for (const Word& word : words)
            if (std::abs(word.yMin - y) < 1)
                line += (line.empty() ? "" : " ") + word.text;
        return line;
    }
    const Word* Find(const std::string& text) const {
        for (const Word& word : words)
            if (word.text == text)
                return &word;
        return nullptr;
    }
};

std::vector<Page> ReadPdf(const std::string& pdf) {
    std::vector<Page> pages;
    const std::string xml = Shell("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
    static const std::regex page(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
    static const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::istringstream lines(xml);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, m, page))
            pages.push_back({std::stod(m[1]), std::stod(m[2]), {}});
        else if (std::regex_search(line, m, word) && !pages.empty())
            pages.back().words.push_back(
                {m[5].str(), std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
    }
    return pages;
}

// The pages as `pdftotext -layout` lays them out, split at the form feeds.
std::vector<std::string> LayoutPages(const std::string& pdf) {
    std::vector<std::string> pages;
    std::string text = Shell("pdftotext -layout '" + pdf + "' - 2>/dev/null");
    size_t start = 0;
    for (size_t feed; (feed = text.find('\f', start)) != std::string::npos; start = feed + 1)
        pages.push_back(text.substr(start, feed - start));
    return pages;
}

// The pixels of a page drawn by pdftoppm, as (red, green, blue) triples.
std::vector<std::array<int, 3>> PagePixels(const std::string& pdf, const std::string& scratch) {
    std::vector<std::array<int, 3>> pixels;
    const std::string base = scratch + "/page";
    Shell("pdftoppm -r 60 -f 1 -l 1 -singlefile '" + pdf + "' '" + base + "' 2>/dev/null");
    std::ifstream in(base + ".ppm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0, depth = 0;
    in >> magic >> width >> height >> depth;
    in.get();
    if (magic != "P6" || depth != 255)
        return pixels;
    std::vector<unsigned char> bytes(static_cast<size_t>(width) * height * 3);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    for (size_t i = 0; i + 2 < bytes.size(); i += 3)
        pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
    return pixels;
}

// Pixels clearly of a colour, not a grey of anti-aliased black text.
int ColouredPixels(const std::vector<std::array<int, 3>>& pixels) {
    int count = 0;
    for (const auto& [r, g, b] : pixels)
        count += std::max({r, g, b}) - std::min({r, g, b}) > 60;
    return count;
}

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Shell("command -v pdftotext").empty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        Prefs() = CPreferences();
        Prefs().EditValues().printLineNr = 0; // the body starts on the left margin
        AppPageSetup() = PageSetup();
        SetMainDispatcher(&m_dispatcher);
        m_frame = std::make_unique<CMainFrame>();
        m_frame->show();
    }
    void TearDown() override {
        if (m_frame)
            for (CTextDoc* doc : m_frame->Documents())
                doc->SetModified(false);
        m_frame.reset();
        SetMainDispatcher(nullptr);
        AppPageSetup() = PageSetup();
    }
    CTextDoc* Open(const std::string& name, const std::string& text) {
        const std::string path = m_scratch.File(name);
        std::ofstream(path, std::ios::binary) << text;
        return m_frame->OpenDocument(path);
    }
    // Prints the active document on US Letter (612 x 792 points) into a PDF file.
    std::string PrintToPdf(const std::string& name) {
        const std::string pdf = m_scratch.File(name);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setPageSize(QPageSize(QPageSize::Letter));
        EXPECT_TRUE(m_frame->PrintActiveDocument(printer));
        // KORV_PRINT_KEEP=FOLDER keeps the printed files, to look at them.
        if (const char* keep = std::getenv("KORV_PRINT_KEEP"))
            std::filesystem::copy_file(pdf, std::string(keep) + "/" + name,
                                       std::filesystem::copy_options::overwrite_existing);
        return pdf;
    }
    int LinesPerPage() {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setFullPage(true);
        DocumentPrinter job(*m_frame->ActiveView(), Prefs(), AppPageSetup(), "", "");
        return job.Layout(printer).LinesPerPage();
    }
    static std::string Numbered(int count) {
        std::string text;
        for (int i = 1; i <= count; ++i)
            text += "line" + std::to_string(i) + "\n";
        return text;
    }

    ScratchFolder m_scratch;
    QtDispatcher m_dispatcher;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(PrintTest, PagesCarryTheirLinesHeaderAndFooter) {
    ASSERT_NE(Open("sample.c", Numbered(120)), nullptr);
    const int perPage = LinesPerPage();
    ASSERT_GT(perPage, 10);
    const int expectedPages = (120 + perPage - 1) / perPage;
    const std::vector<Page> pages = ReadPdf(PrintToPdf("sample.pdf"));
    ASSERT_EQ(static_cast<int>(pages.size()), expectedPages);
    ASSERT_EQ(static_cast<int>(LayoutPages(m_scratch.File("sample.pdf")).size()), expectedPages);
    for (int p = 1; p <= expectedPages; ++p) {
        SCOPED_TRACE(p);
        const Page& page = pages[static_cast<size_t>(p - 1)];
        EXPECT_NEAR(page.width, 612, 1);
        // The header: the file name, centred, on the top margin (half an inch).
        const Word* header = page.Find("sample.c");
        ASSERT_NE(header, nullptr);
        EXPECT_NEAR((header->xMin + header->xMax) / 2, page.width / 2, 2);
        EXPECT_NEAR(header->yMin, 36, 4);
        // The footer "Page n", centred, above the bottom margin, below every body line.
        const Word* number = page.Find(std::to_string(p));
        const Word* word = page.Find("Page");
        ASSERT_NE(word, nullptr);
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(page.LineAt(word->yMin), "Page " + std::to_string(p));
        EXPECT_NEAR((word->xMin + number->xMax) / 2, page.width / 2, 2);
        EXPECT_LE(word->yMax, page.height - 36 + 1);
        // The body: this page's share of lines, from the second line after the header.
        const int first = (p - 1) * perPage + 1;
        const int last = std::min(120, p * perPage);
        const Word* top = page.Find("line" + std::to_string(first));
        const Word* bottom = page.Find("line" + std::to_string(last));
        ASSERT_NE(top, nullptr);
        ASSERT_NE(bottom, nullptr);
        EXPECT_NEAR(top->xMin, 36, 2);
        const double lineHeight = (bottom->yMin - top->yMin) / std::max(1, last - first);
        EXPECT_NEAR(top->yMin - header->yMin, 2 * lineHeight, 2);
        EXPECT_LT(bottom->yMax, word->yMin);
        EXPECT_EQ(page.Find("line" + std::to_string(first - 1)), nullptr);
        EXPECT_EQ(page.Find("line" + std::to_string(last + 1)), nullptr);
    }
}

TEST_F(PrintTest, TemplatesSplitAndStayLiteral) {
    // A file name that holds codes prints as it is; left and right parts sit on the margins.
    ASSERT_NE(Open("report%d%r.txt", "alpha\nbeta\n"), nullptr);
    AppPageSetup().header = "%f%rPage %n";
    AppPageSetup().footer = "%p";
    AppPageSetup().left = AppPageSetup().right = 1; // inches
    const std::vector<Page> pages = ReadPdf(PrintToPdf("templates.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    const Page& page = pages[0];
    const Word* name = page.Find("report%d%r.txt");
    ASSERT_NE(name, nullptr);
    EXPECT_NEAR(name->xMin, 72, 2);
    const Word* number = page.Find("1");
    ASSERT_NE(number, nullptr);
    EXPECT_NEAR(number->xMax, page.width - 72, 2);
    EXPECT_NEAR(number->yMin, name->yMin, 1);
    // The footer is the full path, wholly left-aligned.
    const Word* path = page.Find(m_scratch.File("report%d%r.txt"));
    ASSERT_NE(path, nullptr);
    EXPECT_NEAR(path->xMin, 72, 2);
}

TEST_F(PrintTest, EmptyDocumentNoHeaderAndLineNumbers) {
    // An empty document still prints its page, with the footer.
    ASSERT_NE(Open("empty.txt", ""), nullptr);
    AppPageSetup().header.clear();
    std::vector<Page> pages = ReadPdf(PrintToPdf("empty.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].Find("Page"), nullptr);
    EXPECT_EQ(pages[0].Find("empty.txt"), nullptr);

    // No header: the body starts on the top margin. Every fifth line is numbered.
    ASSERT_NE(Open("numbers.txt", Numbered(12)), nullptr);
    Prefs().EditValues().printLineNr = 5;
    pages = ReadPdf(PrintToPdf("numbers.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    const Word* first = pages[0].Find("line1");
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->yMin, 36, 4);
    const std::string page = LayoutPages(m_scratch.File("numbers.pdf")).at(0);
    EXPECT_NE(page.find(" 5 line5"), std::string::npos) << page;
    EXPECT_NE(page.find("10 line10"), std::string::npos) << page;
    EXPECT_EQ(page.find("4 line4"), std::string::npos) << page;
}

TEST_F(PrintTest, PrintStylesColourOnlyWhenAsked) {
    Languages().ReadAll(SyntaxFolder());
    CTextDoc* doc = Open("styles.c", "int main(void)\n{\n    return 0; /* done */\n}\n");
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->Language(), nullptr);
    AppPageSetup().header.clear();
    AppPageSetup().footer.clear();
    struct Case {
        bool colour;
        bool pretty;
        bool coloured;
    } cases[] = {{true, false, true}, {false, true, false}, {false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour ? "colour" : c.pretty ? "pretty" : "plain");
        Prefs().EditValues().printColour = c.colour;
        Prefs().EditValues().prettyPrint = c.pretty;
        const std::string pdf = PrintToPdf("styles.pdf");
        ASSERT_NE(LayoutPages(pdf).at(0).find("return 0; /* done */"), std::string::npos);
        const auto pixels = PagePixels(pdf, m_scratch.Path());
        ASSERT_FALSE(pixels.empty()) << "pdftoppm drew nothing";
        EXPECT_EQ(ColouredPixels(pixels) > 0, c.coloured);
    }
}

TEST_F(PrintTest, MarginsWithoutRoomAreRefused) {
    ASSERT_NE(Open("a.txt", "x\n"), nullptr);
    // Settings written by hand may still hold such margins: printing says so and prints nothing.
    AppPageSetup().top = 20;
    ScriptedPrompter prompter;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(m_scratch.File("none.pdf")));
    EXPECT_FALSE(m_frame->PrintActiveDocument(printer));
    ASSERT_EQ(prompter.Requests().size(), 1u);
    EXPECT_NE(prompter.Texts()[0].find("leave no room"), std::string::npos);

    // The dialog refuses them and stays open; margins that fit are taken.
    const PageMetrics letter{612, 792, 72, 72, 12};
    PageSetupDialog dialog(PageSetup(), letter);
    dialog.show();
    dialog.MarginBox(1)->setValue(10.5); // 10.5 + 0.5 of 11 inches: 36 points, 4 lines needed
    dialog.accept();
    EXPECT_EQ(prompter.Requests().size(), 2u);
    EXPECT_TRUE(dialog.isVisible());
    dialog.MarginBox(1)->setValue(1.25);
    dialog.HeaderBox()->setText("%f%r%t");
    // Centimetres: the margins keep their size.
    dialog.UnitsBox()->setCurrentIndex(1);
    EXPECT_NEAR(dialog.MarginBox(0)->value(), 1.27, 0.001);
    dialog.UnitsBox()->setCurrentIndex(0);
    dialog.accept();
    EXPECT_EQ(prompter.Requests().size(), 2u);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Edited().top, 1.25);
    EXPECT_EQ(dialog.Edited().header, "%f%r%t");
}

TEST_F(PrintTest, FileMenuReachesPageSetupAndPreview) {
    ASSERT_NE(Open("menu.c", Numbered(70)), nullptr);
    QMenuBar* bar = m_frame->menuBar();
    QAction* preview = test::MenuItemAt(bar, "&File/Pr&int Preview...");
    QAction* print = test::MenuItemAt(bar, "&File/&Print...");
    QAction* setup = test::MenuItemAt(bar, "&File/Pa&ge Setup...");
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(print, nullptr);
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(print->shortcut(), QKeySequence(QKeySequence::Print));

    int pages = 0;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTest::qWait(50);
        // The preview shows the pages it printed.
        if (auto* widget = dialog->findChild<QPrintPreviewWidget*>())
            pages = widget->pageCount();
        if (const char* shot = std::getenv("KORV_PREVIEW_SHOT"))
            dialog->grab().save(QString::fromUtf8(shot));
        dialog->reject();
    });
    preview->trigger();
    EXPECT_EQ(pages, 2);

    // Page Setup's OK stores the record.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<PageSetupDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->FooterBox()->setText("%rPage %n of %f");
        dialog->accept();
    });
    setup->trigger();
    EXPECT_EQ(AppPageSetup().footer, "%rPage %n of %f");
    std::string stored;
    EXPECT_TRUE(RegistryKey(AppRegistry(), kPageSetupKey).ReadText("Footer", stored));
    EXPECT_EQ(stored, "%rPage %n of %f");
}

} // namespace
} // namespace korv
