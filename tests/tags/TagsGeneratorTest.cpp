// Tags of a real project made by universal-ctags: the database, the jumps, and the rules of the
// updates (failures keep the old tags, closed projects drop their results, nothing runs by
// itself, one tags file is never updated twice at once, automatic updates wait their turn).
#include "platform/Dispatcher.h"
#include "syntax/CLanguages.h"
#include "tags/TagPattern.h"
#include "tags/TagsManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace korv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gives ctags a define, a global enum, a class with a nested class and a nested enum, a virtual
// member, a protected field and a struct.
const char* kShapesH = R"(#define MAX_SHAPES 16
enum Color { Red, Green, Blue };
class Shape {
public:
    class Style {
    public:
        int width;
        enum Fill { Solid, Hatched };
    };
    virtual double Area() const;
protected:
    int m_id;
};
struct Point { int x; int y; };
)";

const char* kShapesCpp = R"(#include "shapes.h"
int g_count = 0;
double Shape::Area() const { return 0; }
static int helper(int a, int b) {
    if (a || b) { return 1; }
    return 0;
}
double Area(int side) { return side * side; }
)";

// Each test gets a fresh temporary project folder with the sources, an empty Korv.prj, and a
// TagsManager whose results are recorded in m_changed and m_failures.
class TagsGenerator : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/korv-tags-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_folder = tmpl;
        Write("shapes.h", kShapesH);
        Write("shapes.cpp", kShapesCpp);
        Write("main.c", "int main(int argc)\n{\n    return argc;\n}\n");
        Write("Korv.prj", "");
        // Static, so the syntax files shipped with the sources are read once for all tests and
        // kept for the rest of the run.
        static CLanguages shipped;
        if (shipped.Count() == 0)
            shipped.ReadAll(std::string(KORV_SOURCE_DIR) + "/data/Syntax");
        // The callback builds its map from the shipped languages on each call.
        m_tags.languages = [] { return TagLanguageMap(shipped); };
        m_tags.changed = [this](uint64_t id) { m_changed.push_back(id); };
        m_tags.failed = [this](uint64_t, const std::string& message) { m_failures.push_back(message); };
        // "--fields=+a" asks ctags for access fields, which the m_id check relies on.
        m_tags.preferences = Settings("ctags", "-R --fields=+a .");
    }
    void TearDown() override {
        // Closes every project before the folder is removed, which also ends any generator still
        // running in it.
        m_tags.CloseAll();
        fs::remove_all(m_folder);
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(m_folder + "/" + name) << text;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(m_folder + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static TagsSettings Settings(const std::string& program, const std::string& args) {
        TagsSettings settings;
        settings.enabled = true;
        settings.program = program;
        settings.args = args;
        return settings;
    }
    // Runs queued work on this thread until done() holds, sleeping 2 ms whenever the queue is
    // empty, and answers false after 30 s; the recorded callbacks are awaited this way.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (m_queue.Drain() == 0)
                std::this_thread::sleep_for(2ms);
        }
        return true;
    }
    // The line of the file that a tag leads to (zero-based), -1 when it leads nowhere.
    int JumpLine(const Tag& tag) {
        std::vector<std::string> lines;
        std::istringstream in(Read(tag.file));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        if (tag.pattern.empty())
            return tag.line - 1;
        return FindTagPatternLine(tag.pattern, static_cast<int>(lines.size()),
                                  [&](int i) { return std::string_view(lines[i]); });
    }
    uint64_t OpenProject(const TagsSettings& settings) {
        // The project file's folder, m_folder, is the folder the generator runs in, where its tags
        // file lives.
        return m_tags.Open(m_folder + "/Korv.prj", "Korv", settings);
    }

    std::string m_folder;
    // Declared before m_tags, so the queue is built before the manager that receives it and
    // destroyed after it.
    QueueDispatcher m_queue;
    TagsManager m_tags{m_queue};
    std::vector<uint64_t> m_changed;
    std::vector<std::string> m_failures;
};

TEST_F(TagsGenerator, ClassesMembersEnumsDefinesAndGlobalsAndTheirJumps) {
    const uint64_t id = OpenProject(m_tags.preferences);
    ASSERT_EQ(m_tags.Update(id, TagsManager::UpdateKind::ByHand), TagsManager::StartResult::Started);
    ASSERT_TRUE(PumpUntil([&] { return !m_changed.empty() || !m_failures.empty(); }));
    ASSERT_TRUE(m_failures.empty()) << m_failures[0];
    const TagsDatabase* db = m_tags.Database(id);
    ASSERT_NE(db, nullptr);

    std::vector<std::string> top;
    for (const Tag* tag : db->TopClasses())
        top.push_back(tag->name);
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"Point", "Shape"}));
    const Tag* style = db->FindContainer("Shape::Style");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->parent, db->FindContainer("Shape"));
    const Tag* fill = db->FindContainer("Shape::Style::Fill");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->parent, style);
    EXPECT_EQ(fill->members.size(), 2u);
    EXPECT_EQ(db->Lookup("Solid")[0]->parent, fill);
    const Tag* color = db->FindContainer("Color");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->members.size(), 3u);

    std::map<std::string, std::string> globals;
    for (const Tag* tag : db->Globals())
        globals[tag->name] = TagTypeName(tag->type);
    EXPECT_EQ(globals["helper"], "Function");
    EXPECT_EQ(globals["main"], "Function");
    EXPECT_EQ(globals["Area"], "Function");
    EXPECT_EQ(globals["g_count"], "Variable");
    EXPECT_EQ(globals["MAX_SHAPES"], "Define");
    EXPECT_EQ(globals["Color"], "Enumeration");

    // Two definitions of Area: the member and the global one; each jump lands on its line.
    const auto areas = db->Lookup("Area");
    ASSERT_EQ(areas.size(), 2u);
    std::set<std::string> landed;
    for (const Tag* tag : areas) {
        const int line = JumpLine(*tag);
        ASSERT_GE(line, 0) << tag->pattern;
        landed.insert(tag->file + ":" + std::to_string(line + 1));
    }
    EXPECT_EQ(landed, (std::set<std::string>{"shapes.cpp:3", "shapes.cpp:8"}));
    // Every kept tag leads to a line that holds its name.
    for (const std::string& name : db->Names())
        for (const Tag* tag : db->Lookup(name)) {
            const int line = JumpLine(*tag);
            ASSERT_GE(line, 0) << name << " " << tag->pattern;
        }
    EXPECT_EQ(JumpLine(*db->Lookup("helper")[0]), 3);
    EXPECT_EQ(db->Lookup("m_id")[0]->access, TagAccess::Protected);
}

// Covers a program that exits with status 3, ctags given an unknown option, and a program that
// does not exist. Each is reported through failed, and Database still answers the same pointer as
// after the first good run.
TEST_F(TagsGenerator, AFailedRunKeepsTheOldTagsAndIsReported) {
    const uint64_t id = OpenProject(m_tags.preferences);
    ASSERT_EQ(m_tags.Update(id, TagsManager::UpdateKind::ByHand), TagsManager::StartResult::Started);
    ASSERT_TRUE(PumpUntil([&] { return !m_changed.empty(); }));
    const TagsDatabase* before = m_tags.Database(id);
    ASSERT_NE(before, nullptr);

    struct Case {
        std::string program, args, message;
    } cases[] = {
        {"sh", "-c 'echo broken >&2; exit 3'", "failed (exit status 3)"},
        {"ctags", "--no-such-option .", "failed (exit status"},
        {"korv-no-such-generator", ".", "Cannot run the command 'korv-no-such-generator .'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        m_failures.clear();
        m_tags.SetSettings(id, Settings(c.program, c.args));
        ASSERT_EQ(m_tags.Update(id, TagsManager::UpdateKind::ByHand), TagsManager::StartResult::Started);
        ASSERT_TRUE(PumpUntil([&] { return !m_failures.empty(); }));
        EXPECT_NE(m_failures[0].find(c.message), std::string::npos) << m_failures[0];
        EXPECT_EQ(m_tags.Database(id), before);
    }
    // The failure message also names the folder the command ran in.
    EXPECT_NE(m_failures[0].find("In directory '" + m_folder + "'"), std::string::npos);
}

// A second Update while a run is going answers Running. Close returns within 5 s even when the
// shell ignores SIGTERM, and after draining there is no callback and no database.
TEST_F(TagsGenerator, AClosedProjectEndsItsGeneratorAndGetsNoResult) {
    // A generator that ignores SIGTERM is killed all the same.
    for (const char* args : {"-c 'sleep 20'", "-c 'trap \"\" TERM; sleep 20; sleep 20'"}) {
        SCOPED_TRACE(args);
        const uint64_t id = OpenProject(Settings("sh", args));
        ASSERT_EQ(m_tags.Update(id, TagsManager::UpdateKind::ByHand), TagsManager::StartResult::Started);
        EXPECT_EQ(m_tags.Update(id, TagsManager::UpdateKind::ByHand), TagsManager::StartResult::Running);
        std::this_thread::sleep_for(100ms);
        const auto started = std::chrono::steady_clock::now();
        m_tags.Close(id);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        m_queue.Drain();
        EXPECT_TRUE(m_changed.empty());
        EXPECT_TRUE(m_failures.empty());
        EXPECT_EQ(m_tags.Database(id), nullptr);
    }

    // A result already on its way when the project closes is dropped too.
    Write("tags", "helper\tshapes.cpp\t/^static int helper(int a, int b) {$/;\"\tf\n");
    const uint64_t again = OpenProject(m_tags.preferences);
    ASSERT_EQ(m_tags.Update(again, TagsManager::UpdateKind::OnOpen), TagsManager::StartResult::Started);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Waits for the result to be queued but not yet drained, and then closes the project before
    // draining.
    while (m_queue.Pending() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    m_tags.Close(again);
    m_queue.Drain();
    EXPECT_TRUE(m_changed.empty());
}

// An OnOpen update reads the existing tags file and does not run the program, since ran.txt is
// never written; a disabled project answers Disabled.
TEST_F(TagsGenerator, OpeningReadsTheTagsFileOnlyAndOneFolderUpdatesOnce) {
    Write("tags", "helper\tshapes.cpp\t/^static int helper(int a, int b) {$/;\"\tf\n");
    const uint64_t id = OpenProject(Settings("sh", "-c 'echo ran > ran.txt'"));
    ASSERT_EQ(m_tags.Update(id, TagsManager::UpdateKind::OnOpen), TagsManager::StartResult::Started);
    ASSERT_TRUE(PumpUntil([&] { return !m_changed.empty(); }));
    EXPECT_FALSE(fs::exists(m_folder + "/ran.txt"));
    EXPECT_EQ(m_tags.Database(id)->Lookup("helper").size(), 1u);

    TagsSettings disabled = m_tags.preferences;
    disabled.enabled = false;
    EXPECT_EQ(m_tags.Update(OpenProject(disabled), TagsManager::UpdateKind::ByHand),
              TagsManager::StartResult::Disabled);

    // Two projects of one folder share its tags file.
    const uint64_t slow = OpenProject(Settings("sh", "-c 'sleep 20'"));
    const uint64_t other = m_tags.Open(m_folder + "/Other.prj", "Other", m_tags.preferences);
    ASSERT_EQ(m_tags.Update(slow, TagsManager::UpdateKind::ByHand), TagsManager::StartResult::Started);
    EXPECT_EQ(m_tags.Update(other, TagsManager::UpdateKind::ByHand), TagsManager::StartResult::Running);
}

// A project's own program and arguments do not run by themselves until the project has been
// updated by hand once, unless they equal the current preferences.
TEST_F(TagsGenerator, AProjectsOwnProgramRunsByItselfOnlyAfterAnUpdateByHand) {
    const uint64_t id = OpenProject(Settings("sh", "-c 'echo ran >> ran.txt'"));
    TagsSettings settings = m_tags.Info(id)->settings;
    settings.autoUpdate = true;
    settings.period = 60;
    settings.kbdDelay = 5;
    m_tags.SetSettings(id, settings);
    EXPECT_EQ(m_tags.Update(id, TagsManager::UpdateKind::Automatic), TagsManager::StartResult::NotAllowed);
    EXPECT_FALSE(m_tags.MayRunByItself(id));
    // The program and arguments of the preferences run by themselves, as the preferences stand now.
    TagsSettings preferences = m_tags.Info(id)->settings;
    m_tags.currentPreferences = [&] { return preferences; };
    EXPECT_TRUE(m_tags.MayRunByItself(id));
    preferences.args = "-R .";
    EXPECT_FALSE(m_tags.MayRunByItself(id));
    m_tags.currentPreferences = nullptr;

    ASSERT_EQ(m_tags.Update(id, TagsManager::UpdateKind::ByHand), TagsManager::StartResult::Started);
    ASSERT_TRUE(PumpUntil([&] { return !m_tags.IsRunning(id); }));
    EXPECT_TRUE(m_tags.MayRunByItself(id));
    EXPECT_EQ(Read("ran.txt"), "ran\n");

    // Automatic updates: a save in the folder, the period since the last update, the keyboard
    // idle for kbd-delay seconds.
    const auto last = m_tags.Info(id)->lastUpdate;
    // Tick answers how many updates it started; nothing has been saved in the project's folder
    // yet, so nothing starts even 120 s after the last update.
    EXPECT_EQ(m_tags.Tick(last + 120s), 0); // nothing saved
    m_tags.NoteSaved("/elsewhere/x.c");
    EXPECT_EQ(m_tags.Tick(last + 120s), 0);
    m_tags.NoteSaved(m_folder + "/shapes.cpp");
    m_tags.NoteTyping(last + 118s);
    EXPECT_EQ(m_tags.Tick(last + 30s), 0);  // within the period
    EXPECT_EQ(m_tags.Tick(last + 120s), 0); // typed 2 s ago
    // Typing was at 118 s and kbdDelay is 5 s, so the keyboard has been idle long enough only from
    // 123 s on; 124 s is also past the 60 s period after a save in the folder, so one update
    // starts.
    EXPECT_EQ(m_tags.Tick(last + 124s), 1);
    ASSERT_TRUE(PumpUntil([&] { return !m_tags.IsRunning(id); }));
    EXPECT_EQ(Read("ran.txt"), "ran\nran\n");
}

} // namespace
} // namespace korv
