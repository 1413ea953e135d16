// The HTML export: the page exactly as written, the cut first and last lines of a range, the
// escaping, the failures, and the one-shot command the program runs for "--export-html".
#include "document/HtmlExport.h"
#include "document/HtmlExportCommand.h"

#include "document/CTextDoc.h"
#include "document/ColouringEngine.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "platform/RegistryKey.h"
#include "settings/Preferences.h"
#include "settings/SettingsKeys.h"
#include "syntax/CLanguages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace korv {
namespace {

// Reads the whole file in binary mode, so every byte comes back unchanged.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ExportFolder {
public:
    // mkdtemp replaces the XXXXXX in place. If it fails, m_path stays empty.
    ExportFolder() {
        std::string pattern = JoinPath(TempFolder(), "korv-export-XXXXXX");
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ExportFolder() {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing if removal fails.
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string File(const std::string& name) const { return JoinPath(m_path, name); }
    // Writes the text as given and returns the full path, so a case can both create a file and
    // name it.
    std::string Write(const std::string& name, const std::string& text) const {
        std::ofstream(File(name), std::ios::binary) << text;
        return File(name);
    }

private:
    std::string m_path;
};

const CLanguage* ShippedC() {
    // The definitions are read once, on first use, and never freed, so the returned pointer stays
    // valid for every test. The ScriptedPrompter alive during the read takes any messages reading
    // raises.
    static CLanguages* languages = [] {
        ScriptedPrompter quiet;
        auto* read = new CLanguages;
        read->ReadAll(KORV_SOURCE_DIR "/data/Syntax");
        return read;
    }();
    return languages->FindByName("C");
}

class HtmlExport : public ::testing::Test {
protected:
    // The language is set after all the lines are appended.
    void Load(const std::vector<std::string>& lines) {
        for (const std::string& line : lines)
            m_doc.Buffer().AppendLine(line, 0);
        m_doc.SetLanguage(ShippedC());
    }
    // The page written for the range, or the error.
    std::string Page(TEXTPOS start, TEXTPOS end, const std::string& title = "t.c") {
        std::string error;
        // EXPECT rather than ASSERT, so a failed write is reported and the file, possibly empty,
        // is still read.
        EXPECT_TRUE(WriteHtmlExport(m_doc, m_out, title, m_colours, start, end, &error)) << error;
        return ReadFile(m_out);
    }
    // Only the lines between <pre> and </pre>.
    std::string Body(TEXTPOS start, TEXTPOS end) {
        std::string page = Page(start, end);
        size_t from = page.find("<pre>\n"), to = page.find("</pre>\n");
        if (from == std::string::npos || to == std::string::npos)
            return "no <pre> in " + page;
        // The 6 skips the length of "<pre>\n"; the lines before "</pre>" keep their own line ends.
        return page.substr(from + 6, to - from - 6);
    }

    ExportFolder m_folder;
    std::string m_out = m_folder.File("out.html");
    CTextDoc m_doc;
    // Every slot gets colour 0x112233. The third to fifth fields turn bold, italic and underline
    // on, as the expected CSS shows. The white background never appears in the style lines.
    ColourTable m_colours = [] {
        ColourTable colours;
        colours.fill(ColourItem{Rgb(0x11, 0x22, 0x33), Rgb(0xFF, 0xFF, 0xFF), 0, 0, 0});
        colours[static_cast<size_t>(ColourId::Keyword)] = ColourItem{Rgb(0, 0, 255), 0, 1, 0, 0};
        colours[static_cast<size_t>(ColourId::Comment)] = ColourItem{Rgb(128, 128, 128), 0, 1, 1, 0};
        colours[static_cast<size_t>(ColourId::CtagsClass)] = ColourItem{Rgb(0x12, 0x34, 0x56), 0, 1, 1, 1};
        return colours;
    }();
};

TEST_F(HtmlExport, TheWholeDocumentPage) {
    // The second line holds a literal "&lt;", which must itself be escaped to "&amp;lt;", while
    // its tab is copied as it is.
    Load({"int a; // a<b", "\tchar *s = \"&lt;\";"});
    const std::string expected =
        "<html>\n"
        "<head>\n"
        "    <title>t.c</title>\n"
        "    <meta name=\"generator\" content=\"Korvanel " KORV_VERSION "\">\n"
        "    <meta charset=\"UTF-8\">\n"
        "   <style>\n"
        "   .Normaltext { color: #112233; }\n"
        "   .Selectedtext { color: #112233; }\n"
        "   .Keyword { color: #0000ff; font-weight: bold; }\n"
        "   .Comment { color: #808080; font-weight: bold; font-style: italic; }\n"
        "   .Numbers { color: #112233; }\n"
        "   .Strings { color: #112233; }\n"
        "   .Operator { color: #112233; }\n"
        "   .User1 { color: #112233; }\n"
        "   .User2 { color: #112233; }\n"
        "   .User3 { color: #112233; }\n"
        "   .Preprocessor { color: #112233; }\n"
        "   .Margin { color: #112233; }\n"
        "   .Regexpdelimiter { color: #112233; }\n"
        "   .Regularexpression { color: #112233; }\n"
        "   .Regexpspecial { color: #112233; }\n"
        "   .Function { color: #112233; }\n"
        "   .Variable { color: #112233; }\n"
        "   .Tagdelimiter { color: #112233; }\n"
        "   .Tagkeyword { color: #112233; }\n"
        "   .Tagattribute { color: #112233; }\n"
        "   .Error { color: #112233; }\n"
        "   .Highlight { color: #112233; }\n"
        "   .Foundtext { color: #112233; }\n"
        "   .Printheader { color: #112233; }\n"
        "   .Printfooter { color: #112233; }\n"
        "   .ctagsClass { color: #123456; font-weight: bold; text-decoration: underline; font-style: italic; "
        "}\n"
        "   </style>\n"
        "</head>\n"
        "<body>\n"
        "<pre>\n"
        "<span class=\"Keyword\">int</span><span class=\"Normaltext\"> </span><span "
        "class=\"Variable\">a</span>"
        "<span class=\"Operator\">; </span><span class=\"Comment\">// a&lt;b</span>\n"
        "<span class=\"Normaltext\">\t</span><span class=\"Keyword\">char</span><span class=\"Normaltext\"> "
        "</span>"
        "<span class=\"Operator\">*</span><span class=\"Variable\">s</span><span class=\"Normaltext\"> "
        "</span>"
        "<span class=\"Operator\">= </span><span class=\"Strings\">\"&amp;lt;\"</span><span "
        "class=\"Operator\">;</span>\n"
        "</pre>\n"
        "</body>\n"
        "</html>\n";
    // An end of {-1, -1} runs to the end of the document.
    EXPECT_EQ(Page(TEXTPOS{0, 0}, TEXTPOS{-1, -1}), expected);
}

TEST_F(HtmlExport, RangesCutTheirFirstAndLastLines) {
    Load({"int a = 1;", "x = \"a&b\";", "", "return 0;"});
    struct Case {
        TEXTPOS start, end;
        std::string body;
    };
    // End columns are exclusive. Example: columns 4 to 9 of "int a = 1;" are "a = 1", without the
    // ";" at column 9. A cut word keeps the class of the whole word, as "ret" keeps Keyword.
    const std::vector<Case> cases = {
        {{0, 4},
         {0, 9},
         "<span class=\"Variable\">a</span><span class=\"Normaltext\"> </span><span class=\"Operator\">= "
         "</span>"
         "<span class=\"Numbers\">1</span>\n"},
        {{0, 8},
         {3, 3},
         "<span class=\"Numbers\">1</span><span class=\"Operator\">;</span>\n"
         "<span class=\"Variable\">x</span><span class=\"Normaltext\"> </span><span class=\"Operator\">= "
         "</span>"
         "<span class=\"Strings\">\"a&amp;b\"</span><span class=\"Operator\">;</span>\n"
         "\n"
         "<span class=\"Keyword\">ret</span>\n"},
        {{3, 3},
         {0, 8}, // reversed ends are put in order
         "<span class=\"Numbers\">1</span><span class=\"Operator\">;</span>\n"
         "<span class=\"Variable\">x</span><span class=\"Normaltext\"> </span><span class=\"Operator\">= "
         "</span>"
         "<span class=\"Strings\">\"a&amp;b\"</span><span class=\"Operator\">;</span>\n"
         "\n"
         "<span class=\"Keyword\">ret</span>\n"},
        {{1, 5}, {1, -1}, "<span class=\"Strings\">a&amp;b\"</span><span class=\"Operator\">;</span>\n"},
        {{1, 4}, {1, 4}, "\n"},
        {{2, 0}, {2, -1}, "\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Body(c.start, c.end), c.body)
            << c.start.line << "," << c.start.col << " " << c.end.line << "," << c.end.col;
}

TEST_F(HtmlExport, AnEmptyDocumentAndADocumentWithoutLanguage) {
    // An empty document gives an empty body, with not even a line end.
    EXPECT_EQ(Body(TEXTPOS{0, 0}, TEXTPOS{-1, -1}), "");
    m_doc.Buffer().AppendLine("int <x> & y", 0);
    // With no language, the whole line is one Normaltext span, still escaped.
    EXPECT_EQ(Body(TEXTPOS{0, 0}, TEXTPOS{-1, -1}),
              "<span class=\"Normaltext\">int &lt;x&gt; &amp; y</span>\n");
}

TEST_F(HtmlExport, ThePageNamesTheDocumentsEncodingAndKeepsItsBytes) {
    Load({"caf\xe9 \x80"});
    m_doc.SetEncoding(TextEncoding::Cp1252);
    const std::string page = Page(TEXTPOS{0, 0}, TEXTPOS{-1, -1});
    // The charset names the document's encoding, and the bytes are written without conversion.
    EXPECT_NE(page.find("    <meta charset=\"windows-1252\">\n"), std::string::npos);
    EXPECT_NE(page.find("\xe9"), std::string::npos);
    EXPECT_NE(page.find("\x80"), std::string::npos);
}

TEST_F(HtmlExport, TitleIsEscaped) {
    Load({"x"});
    EXPECT_NE(
        Page(TEXTPOS{0, 0}, TEXTPOS{-1, -1}, "a<b>&c.c").find("    <title>a&lt;b&gt;&amp;c.c</title>\n"),
        std::string::npos);
}

TEST_F(HtmlExport, FailuresAreReportedAndNothingElseChanges) {
    Load({"int a;"});
    std::string error;
    const std::string missing = m_folder.File("no-such-folder/out.html");
    EXPECT_FALSE(WriteHtmlExport(m_doc, missing, "t", m_colours, TEXTPOS{0, 0}, TEXTPOS{-1, -1}, &error));
    // The message appends the system's error text to the path.
    EXPECT_EQ(error, "Couldn't create export file '" + missing + "': No such file or directory");
    if (FileExists("/dev/full")) {
        EXPECT_FALSE(
            WriteHtmlExport(m_doc, "/dev/full", "t", m_colours, TEXTPOS{0, 0}, TEXTPOS{-1, -1}, &error));
        EXPECT_EQ(error, "Couldn't create export file '/dev/full': No space left on device");
    }

    // The command and the macro built-in: the message box, and only "HTML" is a format.
    ScriptedPrompter prompter;
    EXPECT_FALSE(Export(m_doc, missing, "HTML", 0, 0, -1, -1));
    ASSERT_EQ(prompter.Texts().size(), 1u);
    EXPECT_EQ(prompter.Texts()[0],
              "Couldn't create export file '" + missing + "': No such file or directory");
    // An unknown format returns false without creating a file or showing a message; the message
    // count is still 1 below.
    EXPECT_FALSE(Export(m_doc, m_out, "PDF", 0, 0, -1, -1));
    EXPECT_FALSE(FileExists(m_out));
    EXPECT_TRUE(Export(m_doc, m_out, "HTML", 0, 0, -1, -1));
    EXPECT_NE(ReadFile(m_out).find("<span class=\"Keyword\">int</span>"), std::string::npos);
    EXPECT_EQ(prompter.Texts().size(), 1u);
    EXPECT_EQ(m_doc.Buffer().LineText(0), "int a;");
    // Exporting leaves the document's text and modified flag alone.
    EXPECT_FALSE(m_doc.IsModified());
}

// The command reads the program's preferences and syntax definitions: here from a store of the
// test's own and the definitions copied beside the test program.
class ExportCommand : public ::testing::Test {
protected:
    // Each test gets an empty store of its own, so preferences and syntax settings start from
    // their defaults.
    void SetUp() override {
        m_store = Registry::OpenInMemory();
        SetAppRegistry(m_store.get());
    }
    // A test may have changed preferences, such as turning syntax colouring off. Reloading them
    // from a fresh, empty store restores the defaults before the global registry is cleared.
    void TearDown() override {
        m_store = Registry::OpenInMemory();
        SetAppRegistry(m_store.get());
        Prefs().Load(); // back to the defaults for the tests that follow
        SetAppRegistry(nullptr);
    }
    ExportFolder m_folder;
    std::unique_ptr<Registry> m_store;
};

TEST_F(ExportCommand, ExportsTheWholeFileInItsLanguage) {
    const std::string input = m_folder.Write("main.c", "int main(void) {\n    return 0; /* done */\n}\n");
    const std::string output = m_folder.File("main.html");
    std::string message = "stale";
    // A successful run returns 0 and empties a message left from before.
    EXPECT_EQ(ExportHtmlCommand(output, input, message), 0);
    EXPECT_EQ(message, "");
    const std::string page = ReadFile(output);
    EXPECT_NE(page.find("    <title>main.c</title>\n"), std::string::npos);
    EXPECT_NE(page.find("<span class=\"Keyword\">int</span><span class=\"Normaltext\"> </span>"
                        "<span class=\"Function\">main</span>"),
              std::string::npos);
    // The last line, and the empty line after the file's final line end.
    EXPECT_NE(
        page.find("<span class=\"Comment\">/* done */</span>\n<span class=\"Operator\">}</span>\n\n</pre>\n"),
        std::string::npos);
}

TEST_F(ExportCommand, WithoutSyntaxColouringEverythingIsNormalText) {
    // With the UseSyntax flag off, the language is not applied.
    RegistryKey(*m_store, std::string(kPreferencesKey) + "\\Syntax").WriteFlag("UseSyntax", false);
    const std::string input = m_folder.Write("main.c", "int x;\n");
    const std::string output = m_folder.File("main.html");
    std::string message;
    EXPECT_EQ(ExportHtmlCommand(output, input, message), 0);
    EXPECT_NE(ReadFile(output).find("<pre>\n<span class=\"Normaltext\">int x;</span>\n\n</pre>"),
              std::string::npos);
}

TEST_F(ExportCommand, FailuresGiveTheMessageAndExitCode) {
    std::string message;
    // A missing input gives exit code 1, a non-empty message, and no output file.
    EXPECT_EQ(ExportHtmlCommand(m_folder.File("out.html"), m_folder.File("missing.c"), message), 1);
    EXPECT_FALSE(message.empty());
    EXPECT_FALSE(FileExists(m_folder.File("out.html")));

    const std::string input = m_folder.Write("a.c", "x\n");
    const std::string output = m_folder.File("none/out.html");
    EXPECT_EQ(ExportHtmlCommand(output, input, message), 1);
    EXPECT_EQ(message, "Couldn't create export file '" + output + "': No such file or directory");
}

TEST_F(ExportCommand, RefusesToWriteOverItsInputOrAFileItDidNotWrite) {
    const std::string source = "int main(void) { return 0; }\n";
    const std::string input = m_folder.Write("main.c", source);
    // A page the command wrote itself, used below as an output the command may overwrite.
    std::string earlier;
    {
        std::string message;
        ASSERT_EQ(ExportHtmlCommand(m_folder.File("earlier.html"), input, message), 0) << message;
        earlier = ReadFile(m_folder.File("earlier.html"));
    }
    // The hard link and the symbolic link reach the input under other names, so refusing them
    // means comparing the files themselves, not their paths.
    std::filesystem::create_hard_link(input, m_folder.File("hard.c"));
    std::filesystem::create_symlink(input, m_folder.File("soft.c"));
    struct Case {
        std::string output;
        std::string oldText; // what the output held before; "" for a new file
        bool refused;
        const char* reason;
    } cases[] = {
        {input, source, true, "is the input file"},
        {m_folder.File("sub/../main.c"), source, true, "is the input file"},
        {m_folder.File("hard.c"), source, true, "is the input file"},
        {m_folder.File("soft.c"), source, true, "is the input file"},
        {m_folder.Write("other.c", "int other;\n"), "int other;\n", true, "is not an HTML page"},
        {m_folder.Write("hand.html", "<html><body>mine</body></html>\n"), "<html><body>mine</body></html>\n",
         true, "is not an HTML page"},
        {m_folder.Write("empty.html", ""), "", true, "is not an HTML page"},
        {m_folder.Write("again.html", earlier), earlier, false, ""},
        {m_folder.File("new.html"), "", false, ""},
    };
    // "sub" must exist so that "sub/../main.c" resolves to main.c.
    std::filesystem::create_directory(m_folder.File("sub"));
    for (const Case& c : cases) {
        std::string message;
        const int code = ExportHtmlCommand(c.output, input, message);
        // Whatever happens, the input keeps its text.
        EXPECT_EQ(ReadFile(input), source) << c.output;
        if (c.refused) {
            EXPECT_EQ(code, 1) << c.output;
            EXPECT_NE(message.find(c.reason), std::string::npos) << c.output << ": " << message;
            // A refused output keeps its old bytes; for example, the empty page stays empty rather
            // than being written over.
            EXPECT_EQ(ReadFile(c.output), c.oldText) << c.output;
        } else {
            EXPECT_EQ(code, 0) << c.output << ": " << message;
            // The same input always gives the same page, so both the overwritten page and the new
            // file equal the earlier one.
            EXPECT_EQ(ReadFile(c.output), earlier) << c.output;
        }
    }
}

} // namespace
} // namespace korv
