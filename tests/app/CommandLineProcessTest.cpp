// The real program's command line: file names taken as the system gives them ("--" ending the
// switches, a warning for an unknown one), and the one-shot commands that must never destroy a
// file (--export-html over its input or a stranger's file, --import-settings merging).
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "settings/SettingsKeys.h"
#include "support/FileBytes.h"
#include "support/QtEnvironment.h"

#include <QProcess>
#include <QTest>
#include <fstream>
#include <sstream>

namespace korv {
namespace {

using test::EditorProgram;
using test::FileBytes;
using test::QtEnvironment;

// Filled in by RunEditor: exitCode stays -1 when the program did not end within the wait, and
// errors then stays empty, so a hang shows up as a failed exit-code check.
struct Outcome {
    int exitCode = -1;
    std::string errors;
};

// A one-shot command: it ends by itself.
Outcome RunEditor(const QStringList& args) {
    // Runs the program in the scratch folder, so relative names in args such as "same.c" resolve
    // there, and waits up to 60 s for it to end by itself.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Turns off AddressSanitizer's leak check, so leaks at exit neither add reports to standard
    // error nor change the exit code under test.
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(QtEnvironment::Scratch().Path()));
    process.start(QString::fromStdString(EditorProgram()), args);
    Outcome run;
    // On a timeout the process is killed and reaped so it does not outlive the test, and the
    // default -1 result is returned.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.exitCode = process.exitCode();
    run.errors = process.readAllStandardError().toStdString();
    return run;
}

// Each case starts a batch editor on a file that does not exist yet; the editor reports that and
// creates the file, which is what the test waits for. "--" ends the switches, so "-dash.c" is a
// file, while "-other.c" before any "--" is warned about as a switch and only "plain.c" is
// created.
TEST(CommandLineProcess, FileNamesAreTakenAsGivenAndUnknownSwitchesAreNamed) {
    const std::string scratch = QtEnvironment::Scratch().Path();
    struct Case {
        QStringList args;
        std::string created; // the file the batch editor is asked to create (and creates)
        std::string warning; // a piece of standard error, or ""
    } cases[] = {
        {{"it's \"q\".c"}, "it's \"q\".c", ""},
        {{"two  blanks \"\".c"}, "two  blanks \"\".c", ""},
        {{"-Bogus", "--", "-dash.c"}, "-dash.c", "korvanel: unknown switch \"-Bogus\" ignored"},
        {{"-other.c", "plain.c"}, "plain.c", "korvanel: unknown switch \"-other.c\" ignored"},
    };
    for (const Case& c : cases) {
        // The editor names and creates relative files against its working folder, so the expected
        // path is the scratch folder joined with the given name.
        const std::string expected = JoinPath(scratch, c.created);
        QProcess editor;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        environment.insert("KORVANEL_KEYS", "ctrl"); // an editor of its own
        editor.setProcessEnvironment(environment);
        editor.setWorkingDirectory(QString::fromStdString(scratch));
        editor.start(QString::fromStdString(EditorProgram()), QStringList{"-Batch", "-NoSplash"} + c.args);
        EXPECT_TRUE(QTest::qWaitFor([&] { return FileExists(expected); }, 60000)) << expected;
        // Leaves the editor a short moment after the file appears before it is killed.
        QTest::qWait(200);
        // A batch editor with a file open does not end by itself; standard error is read only
        // after it has been killed and reaped.
        editor.kill();
        editor.waitForFinished(5000);
        const std::string errors = editor.readAllStandardError().toStdString();
        EXPECT_NE(errors.find("The file \"" + expected + "\" does not exist."), std::string::npos) << errors;
        if (!c.warning.empty())
            EXPECT_NE(errors.find(c.warning), std::string::npos) << errors;
        else
            EXPECT_EQ(errors.find("unknown switch"), std::string::npos) << errors;
    }
}

// The output file comes first, then the input. A run fails with exit 1 and writes nothing when the
// output is the input (also as "./same.c" or an absolute path) or a file the exporter did not
// write itself (same.c when swapped, or out.html).
TEST(CommandLineProcess, ExportHtmlNeverWritesOverItsInputOrAFileItDidNotWrite) {
    const std::string source = "int main(void) { return 0; }\n";
    const std::string input = QtEnvironment::Scratch().File("same.c");
    // The temporary stream is closed at the end of the statement, so the file holds exactly these
    // bytes before any run.
    std::ofstream(input, std::ios::binary) << source;
    const std::string other = QtEnvironment::Scratch().File("out.html");
    std::ofstream(other, std::ios::binary) << "<p>my own page</p>\n";
    struct Case {
        QStringList args;
        std::string untouched;
        std::string before;
    } cases[] = {
        {{"--export-html", "same.c", "same.c"}, input, source},
        {{"--export-html", "./same.c", QString::fromStdString(input)}, input, source},
        {{"--export-html", "same.c", "out.html"}, input, source}, // the swapped order
        {{"--export-html", "out.html", "same.c"}, other, "<p>my own page</p>\n"},
    };
    for (const Case& c : cases) {
        Outcome run = RunEditor(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.args.join(' ').toStdString();
        EXPECT_NE(run.errors.find("nothing was written"), std::string::npos) << run.errors;
        EXPECT_EQ(FileBytes(c.untouched), c.before) << c.args.join(' ').toStdString();
        // The input must survive every case, whichever file the case names as untouched.
        EXPECT_EQ(FileBytes(input), source);
    }
    // A page of our own is replaced.
    Outcome fresh = RunEditor({"--export-html", "page.html", "same.c"});
    EXPECT_EQ(fresh.exitCode, 0) << fresh.errors;
    // Writing page.html a second time succeeds because the first run wrote it.
    Outcome again = RunEditor({"--export-html", "page.html", "same.c"});
    EXPECT_EQ(again.exitCode, 0) << again.errors;
    EXPECT_NE(FileBytes(QtEnvironment::Scratch().File("page.html")).find("<title>same.c</title>"),
              std::string::npos);
}

// TabSize is changed to 3, "BackupSuffix"=- deletes that value as in the .reg format, and UndoMax,
// which the file does not mention, keeps 77, so the import merges instead of replacing the key.
TEST(CommandLineProcess, ImportSettingsMergesIntoTheStore) {
    Registry& store = AppRegistry();
    store.WriteNumber(RegistryHive::CurrentUser, kPreferencesKey, "TabSize", 8);
    store.WriteNumber(RegistryHive::CurrentUser, kPreferencesKey, "UndoMax", 77);
    store.WriteText(RegistryHive::CurrentUser, kPreferencesKey, "BackupSuffix", ".old");
    // The blank in the name checks that the path reaches the program as one argument.
    const std::string file = QtEnvironment::Scratch().File("one value.reg");
    std::ofstream(file, std::ios::binary) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\" << kPreferencesKey
                                          << "]\n\"TabSize\"=dword:00000003\n\"BackupSuffix\"=-\n";
    Outcome run = RunEditor({"--import-settings", QString::fromStdString(file)});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    uint32_t tab = 0, undo = 0;
    std::string suffix;
    EXPECT_TRUE(store.ReadNumber(RegistryHive::CurrentUser, kPreferencesKey, "TabSize", tab));
    EXPECT_EQ(tab, 3u);
    EXPECT_TRUE(store.ReadNumber(RegistryHive::CurrentUser, kPreferencesKey, "UndoMax", undo));
    EXPECT_EQ(undo, 77u);
    // ReadText returning false shows the value is gone.
    EXPECT_FALSE(store.ReadText(RegistryHive::CurrentUser, kPreferencesKey, "BackupSuffix", suffix));
}

} // namespace
} // namespace korv
