// Unattended macro runs of the real program ("-NoSplash -Batch -macro REQUEST FILE..."): the README's
// example, and the exit status and messages of a macro that does not compile or fails while it runs.
#include "platform/Paths.h"
#include "support/FileBytes.h"
#include "support/QtEnvironment.h"

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace korv {
namespace {

using test::EditorProgram;
using test::FileBytes;
using test::QtEnvironment;

// Binary mode keeps the bytes exactly as given, with no newline translation.
void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// exitCode is -1 when the run timed out and -2 when it did not end normally (killed by a signal),
// so neither can be mistaken for a status the program chose.
struct Outcome {
    int exitCode = -1;
    std::string errors;
};

// The first argument is the macro request and any further ones are files to open.
Outcome RunBatch(const QStringList& args) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    environment.insert("KORVANEL_KEYS", "ctrl"); // an editor of its own
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(QtEnvironment::Scratch().Path()));
    process.start(QString::fromStdString(EditorProgram()),
                  QStringList{"-NoSplash", "-Batch", "-macro"} + args);
    Outcome run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.errors = process.readAllStandardError().toStdString();
    return run;
}

TEST(MacroBatch, TheReadmeExampleUpperCasesEveryTodo) {
    const std::string readme = FileBytes(KORV_SOURCE_DIR "/README.md");
    // The opening fence "```pmac\n" is 8 characters, so the macro text runs from block + 8 up to
    // the closing fence, a length of end - block - 8.
    const size_t block = readme.find("```pmac\n");
    ASSERT_NE(block, std::string::npos);
    const size_t end = readme.find("```\n", block + 8);
    ASSERT_NE(end, std::string::npos);
    const std::string macro = readme.substr(block + 8, end - block - 8);
    // The test runs the README's own command, so it fails when that text no longer matches.
    const size_t command =
        readme.find("korvanel -NoSplash -Batch -macro \"uppertodo.pmac::errors.txt::\" notes.txt");
    ASSERT_NE(command, std::string::npos) << "the README's command changed";

    const std::string folder = QtEnvironment::Scratch().File("readme");
    std::filesystem::create_directories(folder);
    Write(folder + "/uppertodo.pmac", macro);
    Write(folder + "/notes.txt", "a todo here\nTodo: more todos, mytodo\nTODO\n");
    Write(folder + "/other.txt", "todo\n");
    // The request "macro::errorfile::" names the macro and where its errors go; notes.txt is named
    // last and is the document the macro works on.
    const Outcome run = RunBatch(
        {QString::fromStdString(folder + "/uppertodo.pmac::" + folder + "/errors.txt::"),
         QString::fromStdString(folder + "/other.txt"), QString::fromStdString(folder + "/notes.txt")});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(FileBytes(folder + "/notes.txt"), "a TODO here\nTODO: more todos, mytodo\nTODO\n");
    EXPECT_EQ(FileBytes(folder + "/other.txt"), "todo\n"); // not the active document
    EXPECT_FALSE(FileExists(folder + "/uppertodo.lst")) << "an output beside the source";
}

// Exit 0 when the macro calls AppExit (the TypeText after it never runs), 1 when it does not
// compile or the file is missing, 2 when it fails while running, here by doubling a string until
// it is too long.
TEST(MacroBatch, ExitStatusSaysHowTheMacroEnded) {
    const std::string folder = QtEnvironment::Scratch().File("batch");
    std::filesystem::create_directories(folder);
    Write(folder + "/text.txt", "keep me\n");
    Write(folder + "/exits.pmac", "macro Exits()\n{\n    AppExit();\n    TypeText(\"never\");\n}\n");
    Write(folder + "/broken.pmac", "macro Broken()\n{\n    int = ;\n}\n");
    Write(folder + "/fails.pmac",
          "macro Fails()\n{\n    string s = \"x\";\n    while (1)\n        s = s + s;\n}\n");
    struct Case {
        std::string request;
        int exitCode;
        std::string onStderr;
    } cases[] = {
        {folder + "/exits.pmac", 0, ""},
        {folder + "/broken.pmac::" + folder + "/errors.txt::", 1, "broken.pmac (3): Error"},
        {folder + "/fails.pmac", 2, "korvanel: macro '" + folder + "/fails.pmac': A string would be longer"},
        {folder + "/missing.pmac", 1, ""},
    };
    for (const Case& c : cases) {
        const Outcome run =
            RunBatch({QString::fromStdString(c.request), QString::fromStdString(folder + "/text.txt")});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.request << "\n" << run.errors;
        // An empty onStderr always matches, since find("") returns 0.
        EXPECT_NE(run.errors.find(c.onStderr), std::string::npos) << c.request << "\n" << run.errors;
        // No case may change the open file.
        EXPECT_EQ(FileBytes(folder + "/text.txt"), "keep me\n") << c.request;
    }
    // Only the broken macro's request names errors.txt, so it holds that load error and its count
    // of one error.
    const std::string errors = FileBytes(folder + "/errors.txt");
    EXPECT_NE(errors.find("Error while loading macro '" + folder + "/broken.pmac'"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("1 errors, 0 warnings"), std::string::npos) << errors;
}

} // namespace
} // namespace korv
