// The macro manager on real folders: names kept inside the macro folders, the listing, command
// identifiers in the settings store, compiling on demand, the request form, nested and stopped
// runs, and recordings that compile and are kept.
#include "macro/MacroManager.h"
#include "../document/TestFolder.h"
#include "document/EditAction.h"
#include "macro/CCompiler.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "platform/Sound.h"
#include "settings/SettingsKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <utility>

namespace korv {
namespace {

using test::DocumentTestFolder;
using test::ReadBytes;
using test::WriteBytes;

// An action that records the given text (what each editing action gives the recorder).
class TextAction : public EditAction {
public:
    explicit TextAction(std::string text) : m_text(std::move(text)) {}
    bool Do(CTextDoc&) override { return true; }
    bool Undo(CTextDoc&) override { return true; }
    std::string MacroText() const override { return m_text; }

private:
    std::string m_text;
};

// Calls to built-ins other than RunMacro, and whether recording was on during each.
class CountingHost : public MacroBuiltinHost {
public:
    explicit CountingHost(MacroManager* manager = nullptr) : m_manager(manager) {}
    void CallBuiltin(MacroBuiltinCall& call) override {
        names.push_back(call.name);
        recordingDuringCall = recordingDuringCall || (m_manager && m_manager->IsRecording());
        if (call.name == "AppExit")
            call.stop = true;
    }
    std::vector<std::string> names;
    bool recordingDuringCall = false;

private:
    MacroManager* m_manager;
};

class MacroManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(User());
        std::filesystem::create_directories(Shipped());
        std::filesystem::create_directories(Output());
        ::chmod(Output().c_str(), 0700);
        m_registry = Registry::OpenInMemory();
        MakeManager();
    }
    void MakeManager() {
        MacroManagerOptions options;
        options.userFolder = User();
        options.shippedFolder = Shipped();
        options.outputFolder = Output();
        options.registry = m_registry.get();
        m_manager = std::make_unique<MacroManager>(options);
        m_manager->SetHost(&m_host);
    }
    std::string User() const { return m_folder.File("user"); }
    std::string Shipped() const { return m_folder.File("shipped"); }
    std::string Output() const { return m_folder.File("out"); }
    void Macro(const std::string& path, const std::string& body) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteBytes(path, "macro m()\n{\n" + body + "\n}\n");
    }
    // Compiles text as it stands; the compiler's messages when it does not.
    std::string CompileErrors(const std::string& text) {
        const std::string path = m_folder.File("check.pmac");
        WriteBytes(path, text);
        MacroPaneText pane;
        CCompilerOptions options;
        options.pane = &pane;
        CCompiler compiler(path, "", "", options);
        return compiler.Compile() ? "" : pane.Text() + "\n" + text;
    }

    DocumentTestFolder m_folder;
    std::unique_ptr<Registry> m_registry;
    CountingHost m_host;
    std::unique_ptr<MacroManager> m_manager;
    CountingSoundPlayer m_sounds;
};

TEST_F(MacroManagerTest, NamesStayInsideTheMacroFolder) {
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {
        {"tidy", true},        {"sub\\tidy", true},  {"", true},        {"..", false},
        {"sub\\..\\x", false}, {"a/../../x", false}, {"/etc/x", false}, {"\\x", false},
        {"a\\\\b", false},     {"a\\", false},       {".", false},      {"odd.name", true},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(MacroFolder::ValidName(c.name, &error), c.valid) << c.name;
        const std::string path = m_manager->Folder().Resolve(c.name, &error);
        if (!c.valid) {
            EXPECT_EQ(path, "") << c.name;
            EXPECT_NE(error, "") << c.name;
            continue;
        }
        EXPECT_EQ(path.rfind(User() + "/", 0), 0u) << c.name << " -> " << path;
    }
    EXPECT_EQ(m_manager->Folder().Resolve("sub\\tidy"), User() + "/sub/tidy.pmac");
    EXPECT_EQ(m_manager->Folder().Resolve(""), User() + "/.pmac");
}

TEST_F(MacroManagerTest, ListingFollowsTheFileNamesOnly) {
    Macro(User() + "/Tidy.pmac", "");
    Macro(User() + "/sub/Deep.PMAC", "");
    Macro(User() + "/.pmac", "");                  // the quick macro
    Macro(User() + "/notes.pmac.txt", "");         // the extension is the file name's
    Macro(User() + "/folder.pmac/inner.pmac", ""); // a folder is not a macro, its files are
    Macro(m_folder.File("elsewhere/far.pmac"), "");
    std::filesystem::create_directory_symlink(m_folder.File("elsewhere"), User() + "/link");
    Macro(Shipped() + "/tidy.pmac", ""); // hidden by the user's own
    Macro(Shipped() + "/Sample.pmac", "");

    MacroFolder& folder = m_manager->Folder();
    folder.Refresh();
    std::vector<std::string> names;
    for (const MacroFile& file : folder.Macros())
        names.push_back(file.name);
    EXPECT_EQ(names, (std::vector<std::string>{"folder.pmac\\inner", "Sample", "sub\\Deep", "Tidy"}));
    EXPECT_EQ(folder.Resolve("TIDY"), User() + "/Tidy.pmac");
    EXPECT_EQ(folder.Resolve("sample"), Shipped() + "/Sample.pmac");
    EXPECT_EQ(folder.Resolve("SUB\\deep"), User() + "/sub/Deep.PMAC");
    // A recording under a shipped name goes to the user's folder.
    EXPECT_EQ(folder.RecordPath("Sample"), User() + "/Sample.pmac");
    EXPECT_TRUE(folder.Clashes().empty());

    // Two files whose names differ only in case are reported and run neither.
    Macro(User() + "/tidy.pmac", "");
    folder.Refresh();
    ASSERT_EQ(folder.Clashes().size(), 1u);
    std::string error;
    EXPECT_EQ(folder.Resolve("Tidy", &error), "");
    EXPECT_NE(error.find("'Tidy' and 'tidy'"), std::string::npos) << error;
}

TEST_F(MacroManagerTest, CommandIdsTakeTheLowestFreeAndSurviveARestart) {
    Macro(User() + "/a.pmac", "");
    Macro(User() + "/b.pmac", "");
    Macro(User() + "/c.pmac", "");
    Registry& store = *m_registry;
    store.WriteNumber(RegistryHive::CurrentUser, kMacrosKey, "Gone", 37000); // its file is gone
    store.WriteNumber(RegistryHive::CurrentUser, kMacrosKey, "B", 37001);
    store.WriteNumber(RegistryHive::CurrentUser, kMacrosKey, "c", 12); // out of the range
    m_manager->LoadCommandIds();
    EXPECT_EQ(m_manager->IdFromName("b"), 37001);
    EXPECT_EQ(m_manager->IdFromName("a"), 37000);
    EXPECT_EQ(m_manager->IdFromName("C"), 37002);
    EXPECT_EQ(m_manager->NameFromId(37001), "B");
    EXPECT_EQ(m_manager->NameFromId(37000), "a");
    EXPECT_EQ(m_manager->IdFromName("Gone"), 0);

    // A file dropped in later gets the next free one when the list is refreshed.
    Macro(User() + "/sub/d.pmac", "");
    m_manager->RefreshCommandIds();
    EXPECT_EQ(m_manager->IdFromName("sub\\d"), 37003);

    ASSERT_TRUE(m_manager->SaveCommandIds());
    uint32_t id = 0;
    EXPECT_FALSE(store.ReadNumber(RegistryHive::CurrentUser, kMacrosKey, "Gone", id));
    MakeManager();
    m_manager->LoadCommandIds();
    EXPECT_EQ(m_manager->CommandIds(), (std::vector<std::pair<std::string, int>>{
                                           {"a", 37000}, {"B", 37001}, {"c", 37002}, {"sub\\d", 37003}}));
}

TEST_F(MacroManagerTest, CompilesOnceUntilTheFileChanges) {
    Macro(User() + "/m.pmac", "int i = 1;");
    EXPECT_TRUE(m_manager->RunMacro("M").ran);
    EXPECT_TRUE(m_manager->RunMacro("m").ran);
    EXPECT_EQ(m_manager->Compilations(), 1);
    // The outputs are in the private folder, not beside the source.
    EXPECT_TRUE(test::Exists(Output() + "/m.lst"));
    EXPECT_TRUE(test::Exists(Output() + "/m.map"));
    EXPECT_FALSE(test::Exists(User() + "/m.lst"));

    Macro(User() + "/m.pmac", "int j = 2;");
    struct timespec times[2] = {{0, UTIME_OMIT}, {1234567, 0}};
    ::utimensat(AT_FDCWD, (User() + "/m.pmac").c_str(), times, 0);
    EXPECT_TRUE(m_manager->RunMacro("m").ran);
    EXPECT_EQ(m_manager->Compilations(), 2);

    // A broken file: no run, the error sound, the errors in the pane.
    MacroPaneText pane;
    m_manager->SetPane(&pane);
    Macro(User() + "/bad.pmac", "int = ;");
    const int sounds = m_sounds.Count();
    MacroRunOutcome outcome = m_manager->RunMacro("bad");
    EXPECT_FALSE(outcome.ran);
    EXPECT_TRUE(outcome.compileFailed);
    EXPECT_EQ(m_sounds.Count(), sounds + 1);
    EXPECT_NE(pane.Text().find("bad.pmac"), std::string::npos);
    // No such macro: the error sound too.
    EXPECT_FALSE(m_manager->RunMacro("none").ran);
    EXPECT_EQ(m_sounds.Count(), sounds + 2);
}

TEST_F(MacroManagerTest, OutputsAreNeverWrittenThroughALink) {
    const std::string victim = m_folder.File("victim.txt");
    WriteBytes(victim, "keep");
    std::filesystem::create_symlink(victim, Output() + "/m.lst");
    Macro(User() + "/m.pmac", "");
    EXPECT_TRUE(m_manager->RunMacro("m").ran);
    EXPECT_EQ(ReadBytes(victim), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(Output() + "/m.lst"));

    // The default folder is private, and a link in its place is refused.
    const std::string runtime = m_folder.File("runtime");
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    setenv("KORVANEL_RUNTIME_DIR", runtime.c_str(), 1);
    std::string error;
    const std::string folder = MacroOutputFolder(&error);
    ASSERT_EQ(folder, runtime + "/macro-output") << error;
    struct stat status;
    ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    std::filesystem::remove(folder);
    std::filesystem::create_directory_symlink(m_folder.File("elsewhere"), folder);
    EXPECT_EQ(MacroOutputFolder(&error), "");
    unsetenv("KORVANEL_RUNTIME_DIR");
}

TEST_F(MacroManagerTest, RequestFormNamesTheErrorFileAndTheExit) {
    const std::string source = m_folder.File("job/broken.pmac");
    Macro(source, "int = ;");
    struct Case {
        std::string request;
        bool exit;
    } cases[] = {
        {m_folder.File("job/broken"), false},
        {m_folder.File("job/broken.pmac::"), true},
        {m_folder.File("job/broken::") + m_folder.File("errs.txt"), false},
        {m_folder.File("job/broken.pmac::") + m_folder.File("errs.txt") + "::", true},
    };
    for (const Case& c : cases) {
        bool exit = !c.exit;
        EXPECT_EQ(m_manager->CompileMacro(c.request, &exit), nullptr) << c.request;
        EXPECT_EQ(exit, c.exit) << c.request;
    }
    const std::string errors = ReadBytes(m_folder.File("errs.txt"));
    EXPECT_NE(errors.find("broken.pmac"), std::string::npos) << errors;
    EXPECT_FALSE(test::Exists(m_folder.File("job/broken.lst")));

    Macro(m_folder.File("job/fine.pmac"), "AppExit();");
    MacroRunOutcome outcome = m_manager->RunMacroFile(m_folder.File("job/fine::") + m_folder.File("e2.txt"));
    EXPECT_TRUE(outcome.ran);
    EXPECT_EQ(m_host.names, std::vector<std::string>{"AppExit"});
}

TEST_F(MacroManagerTest, NestedRunsAreBoundedAndShareOneStopFlag) {
    Macro(User() + "/self.pmac", "RunMacro(\"self\");");
    MacroRunOutcome outcome = m_manager->RunMacro("self");
    EXPECT_EQ(outcome.end, MacroRunEnd::Failed);
    EXPECT_NE(outcome.message.find("16 deep"), std::string::npos) << outcome.message;
    EXPECT_EQ(m_manager->RunDepth(), 0);

    // A loop without end in a nested run: the window's pulse keeps coming, and a stop ends both.
    Macro(User() + "/outer.pmac", "RunMacro(\"spin\"); AppExit();");
    Macro(User() + "/spin.pmac", "int i = 0; while (1) { i = i + 1; }");
    int pulses = 0;
    int depthSeen = 0;
    m_manager->SetPulse(
        [&] {
            depthSeen = m_manager->RunDepth();
            if (++pulses == 3)
                m_manager->RequestStop();
        },
        5);
    outcome = m_manager->RunMacro("outer");
    EXPECT_EQ(pulses, 3);
    EXPECT_EQ(depthSeen, 2);
    EXPECT_EQ(outcome.end, MacroRunEnd::Stopped);
    EXPECT_TRUE(m_host.names.empty()) << "the outer run went on after the stop";
    EXPECT_TRUE(m_manager->StopRequested());

    // The next run starts with the flag cleared; a run that ends never sees a late pulse.
    m_manager->SetPulse([] {}, 1);
    Macro(User() + "/count.pmac", "int i = 0; while (i < 200000) { i = i + 1; } AppExit();");
    outcome = m_manager->RunMacro("count");
    EXPECT_EQ(outcome.end, MacroRunEnd::Stopped); // AppExit stops it after the call
    EXPECT_EQ(m_host.names, std::vector<std::string>{"AppExit"});
    EXPECT_FALSE(m_manager->StopRequested());
}

TEST_F(MacroManagerTest, AProgramRunningIsKeptWhenItsFileIsCompiledAgain) {
    // The macro's file changes while it runs; the run it starts itself compiles the new text,
    // and the first run goes on with its own program to its end.
    const std::string path = User() + "/self.pmac";
    Macro(path, "int i = 0; while (i < 2000000) { i = i + 1; } RunMacro(\"self\"); AppExit();");
    bool changed = false;
    m_manager->SetPulse(
        [&] {
            if (changed)
                return;
            changed = true;
            Macro(path, "GetTitle();");
            struct timespec times[2] = {{0, UTIME_OMIT}, {1234567, 0}};
            ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        },
        1);
    MacroRunOutcome outcome = m_manager->RunMacro("self");
    EXPECT_TRUE(changed);
    EXPECT_EQ(outcome.end, MacroRunEnd::Stopped) << outcome.message; // by its AppExit
    EXPECT_EQ(m_host.names, (std::vector<std::string>{"GetTitle", "AppExit"}));
    EXPECT_EQ(m_manager->Compilations(), 2);
}

TEST_F(MacroManagerTest, RecordingHasTheMacroLayoutAndPausesWhileAMacroRuns) {
    ASSERT_TRUE(m_manager->StartRecording("", ""));
    EXPECT_TRUE(m_manager->IsRecording());
    m_manager->RecordAction(TextAction("TypeText (\"a\")"));
    m_manager->RecordAction(TextAction(""));
    m_manager->RecordAction(
        TextAction("TEXTRANGE tr7 = GetSelection()\nReplaceAll (\"x\", \"y\", tr7.start.line, "
                   "tr7.start.col, tr7.end.line, tr7.end.col, 0x80)"));
    // A run is recorded as one statement; the macro's own actions are not recorded.
    Macro(User() + "/other.pmac", "AppExit();");
    CountingHost host(m_manager.get());
    m_manager->SetHost(&host);
    m_manager->RecordAction(TextAction(m_manager->RunMacroText("other")));
    EXPECT_TRUE(m_manager->RunMacro("other").ran);
    EXPECT_EQ(host.names, std::vector<std::string>{"AppExit"});
    EXPECT_FALSE(host.recordingDuringCall);
    EXPECT_TRUE(m_manager->IsRecording());
    // Playing the quick macro while recording it is not recorded.
    EXPECT_EQ(m_manager->RunMacroText(""), "");
    EXPECT_EQ(m_manager->RunMacroText("sub\\x"), "RunMacro (\"sub\\\\x\")");

    const std::string expected =
        "macro QuickMacro()\n"
        "{\n"
        "     TypeText (\"a\");\n"
        "     TEXTRANGE tr7 = GetSelection();\n"
        "     ReplaceAll (\"x\", \"y\", tr7.start.line, tr7.start.col, tr7.end.line, "
        "tr7.end.col, 0x80);\n"
        "     RunMacro (\"other\");\n"
        "}\n";
    EXPECT_EQ(m_manager->RecordedText(), expected);
    ASSERT_TRUE(m_manager->StopRecording());
    EXPECT_FALSE(m_manager->RecordingOn());
    EXPECT_EQ(ReadBytes(User() + "/.pmac"), expected);
    EXPECT_EQ(CompileErrors(expected), "");
}

TEST_F(MacroManagerTest, RecordedNamesDescriptionsAndStringsCompile) {
    struct Case {
        std::string name;
        std::string description;
        std::string statement;
    } cases[] = {
        {"if", "", "TypeText (\"x\")"},
        {"3d view", "line one\nline two */ AppExit(); /*", "FindText (\"\\\\d+\", 0x0)"},
        {"sub\\tidy-up", "ends in a backslash \\",
         "ReplaceAll (\"hi\", \"say \\\"hi\\\"\", 1, 1, -1, -1, 0x0)"},
        {"TypeText", "*/", "TypeText (\"\\\"); AppExit(); //\")"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_manager->StartRecording(c.name, c.description)) << c.name;
        m_manager->RecordAction(TextAction(c.statement));
        const std::string text = m_manager->RecordedText();
        m_manager->DiscardRecording();
        EXPECT_EQ(CompileErrors(text), "") << c.name;
        // Nothing of the description or the strings runs: no call but the recorded one.
        EXPECT_EQ(text.find("AppExit();\n"), std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), ';'),
                  1 + std::count(c.statement.begin(), c.statement.end(), ';') +
                      std::count(c.description.begin(), c.description.end(), ';'))
            << text;
    }
    // A line end inside a string literal does not split the statement.
    EXPECT_EQ(MacroRecording::Statements("A (\"x\ny\")\nB ('\n')\n\nC ()"),
              (std::vector<std::string>{"A (\"x\ny\")", "B ('\n')", "C ()"}));
}

TEST_F(MacroManagerTest, RecordingsAreKept) {
    ScriptedPrompter prompter;
    Macro(User() + "/keep.pmac", "int old;");
    // An existing name asks first; No keeps the file and starts nothing.
    prompter.Script(PromptAnswer::No);
    std::string error;
    EXPECT_FALSE(m_manager->StartRecording("KEEP", "", &error));
    EXPECT_FALSE(m_manager->RecordingOn());
    ASSERT_EQ(prompter.Requests().size(), 1u);
    EXPECT_EQ(prompter.Requests()[0].text, "The macro 'KEEP' already exists.\nDo you want to replace it?");

    // A failed write keeps the recording and says why; stopping again once the folder can be
    // written saves it, replacing the old file whole.
    prompter.Script(PromptAnswer::Yes);
    ASSERT_TRUE(m_manager->StartRecording("keep", "Replaced"));
    m_manager->RecordAction(TextAction("TypeTab ()"));
    const std::string text = m_manager->RecordedText();
    std::filesystem::rename(User(), m_folder.File("moved"));
    WriteBytes(User(), "a file where the folder was");
    prompter.Clear();
    EXPECT_FALSE(m_manager->StopRecording());
    ASSERT_EQ(prompter.Requests().size(), 1u);
    EXPECT_EQ(prompter.Requests()[0].text.rfind("Problem opening file '" + User() + "/keep.pmac'.", 0), 0u)
        << prompter.Requests()[0].text;
    EXPECT_EQ(prompter.Requests()[0].icon, PromptIcon::Warning);
    EXPECT_TRUE(m_manager->RecordingOn());
    EXPECT_EQ(m_manager->RecordedText(), text);
    std::filesystem::remove(User());
    std::filesystem::rename(m_folder.File("moved"), User());
    ASSERT_TRUE(m_manager->StopRecording());
    EXPECT_EQ(ReadBytes(User() + "/keep.pmac"), text);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(User()), {}), 1)
        << "a temporary file was left";

    // A recording open at exit is offered for saving.
    ASSERT_TRUE(m_manager->StartRecording("late", ""));
    prompter.Script(PromptAnswer::Cancel);
    EXPECT_FALSE(m_manager->OfferRecordingAtExit());
    EXPECT_TRUE(m_manager->RecordingOn());
    prompter.Script(PromptAnswer::Yes);
    EXPECT_TRUE(m_manager->OfferRecordingAtExit());
    EXPECT_TRUE(test::Exists(User() + "/late.pmac"));
    EXPECT_NE(m_manager->IdFromName("late"), 0);
}

TEST_F(MacroManagerTest, ShippedSamplesCompile) {
    int samples = 0;
    // Every macro shipped, the language menus' ones in their subfolders too.
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(KORV_SOURCE_DIR) + "/data/macros")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".pmac")
            continue;
        ++samples;
        EXPECT_EQ(CompileErrors(ReadBytes(entry.path().string())), "") << entry.path();
    }
    EXPECT_GT(samples, 0);
}

TEST_F(MacroManagerTest, SamplesAreInstalledOnFirstStartOnly) {
    Macro(Shipped() + "/Upper.pmac", "int sample;");
    std::filesystem::remove_all(User());
    ASSERT_TRUE(m_manager->Folder().InstallSamples());
    EXPECT_EQ(ReadBytes(User() + "/Upper.pmac"), ReadBytes(Shipped() + "/Upper.pmac"));
    Macro(User() + "/Upper.pmac", "int mine;");
    Macro(Shipped() + "/New.pmac", "");
    ASSERT_TRUE(m_manager->Folder().InstallSamples());
    EXPECT_NE(ReadBytes(User() + "/Upper.pmac").find("mine"), std::string::npos);
    EXPECT_FALSE(test::Exists(User() + "/New.pmac")); // found in the shipped folder instead
    m_manager->Folder().Refresh();
    EXPECT_EQ(m_manager->Folder().Resolve("new"), Shipped() + "/New.pmac");
}

} // namespace
} // namespace korv
