/*
 * Tests opening and saving documents on the fixture's bench. Each test writes bytes into the
 * scratch folder, opens them with Open or OpenDocumentFile, and checks the buffer, file type,
 * language and status or prompt texts. It then saves with OnSaveDocument and reads the bytes back.
 * The scripted prompter and document questions record what the user would have been asked or told,
 * so answers are scripted before an open and Texts or statusTexts are checked after it. Preference
 * values are edited between steps, and each change applies to the saves that follow it in the same
 * test.
 */
#include "document/AutosaveName.h"
#include "document/DocumentFixture.h"
#include "document/DocumentReader.h"
#include "document/FileType.h"
#include "document/LineBuffer.h"
#include "document/LineEnd.h"
#include "platform/Format.h"
#include "platform/Sound.h"
#include "syntax/CLanguage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

namespace korv {
namespace {

using test::DocumentFixture;
using test::Exists;
using test::HintRecorder;
using test::ReadBytes;
using test::WriteBytes;

// One file to load: its raw bytes, the line-end type it should be read as, the line count the
// buffer should show and the line-end kind expected on its last line.
struct FileCase {
    const char* name;
    std::string bytes;
    int fileType;
    int lines;
    int lastKind;
};

// Each file loads with the type and lines its line ends call for and saves back byte for byte.
TEST_F(DocumentFixture, FilesLoadWithTheirTypeAndSaveBackByteForByte) {
    // Backups are off so that each save writes only the file itself.
    prefs.EditValues().backup = false;
    // A trailing line end starts an empty last line, so "a\nb\n" gives 3 lines while "a\r\nb"
    // gives 2; mixed ends such as "a\r\nb\n" are read as binary, and an empty file has 0 lines.
    const std::vector<FileCase> cases = {
        {"empty", "", kLineEndUnix, 0, kLineEndNone},
        {"no line end", "int x;", kLineEndUnix, 1, kLineEndNone},
        {"unix", "a\nb\n", kLineEndUnix, 3, kLineEndNone},
        {"dos", "a\r\nb", kLineEndDos, 2, kLineEndNone},
        {"mac", "a\rb\r", kLineEndMac, 3, kLineEndNone},
        {"binary", "a\r\nb\n", kLineEndBinary, 3, kLineEndNone},
        {"lone carriage returns", "a\rb\r\nc\n\r", kLineEndBinary, 5, kLineEndNone},
        {"nul bytes", std::string("\0a\0\n\0", 5), kLineEndUnix, 2, kLineEndNone},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own file, named after the case, so the title is that name plus ".txt".
        const std::string path = folder.File(std::string(c.name) + ".txt");
        WriteBytes(path, c.bytes);
        auto doc = Open(path);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->FileType(), c.fileType);
        EXPECT_EQ(doc->Buffer().LineCount(), c.lines);
        // For the empty case c.lines is 0, so line -1 is asked for, and no line end is expected
        // there either.
        EXPECT_EQ(doc->Buffer().LineEndKind(c.lines - 1), c.lastKind);
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(doc->PathName(), path);
        EXPECT_EQ(doc->Title(), std::string(c.name) + ".txt");
        ASSERT_FALSE(questions.statusTexts.empty());
        // rfind at position 0 checks only that the status text starts with this prefix; whatever
        // follows "in " is not checked.
        EXPECT_EQ(
            questions.statusTexts.back().rfind(StrFormat("Read \"%s\" as a %s file (%d lines) in ",
                                                         path.c_str(), FileTypeName(c.fileType), c.lines),
                                               0),
            0u)
            << questions.statusTexts.back();
        // The file is overwritten first, so the byte check below proves the save wrote the
        // document's bytes rather than leaving the original in place.
        WriteBytes(path, "something else");
        ASSERT_TRUE(doc->OnSaveDocument(path));
        EXPECT_EQ(ReadBytes(path), c.bytes);
    }
    // No case raised a prompt or message box.
    EXPECT_TRUE(Texts().empty());
}

TEST_F(DocumentFixture, TheFileTypeDecidesTheLineEndsOfASave) {
    prefs.EditValues().backup = false;
    const std::string path = folder.File("mixed.txt");
    WriteBytes(path, "a\r\nb\nc");
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    // One file with mixed ends is saved under each type in turn, and the type alone picks the end
    // written between lines. The last line gets none because the file had none. The raw 7, which
    // is none of the named kinds, is expected to save like DOS.
    for (auto [type, expected] : std::vector<std::pair<int, std::string>>{{kLineEndUnix, "a\nb\nc"},
                                                                          {kLineEndMac, "a\rb\rc"},
                                                                          {kLineEndDos, "a\r\nb\r\nc"},
                                                                          {7, "a\r\nb\r\nc"}}) {
        doc->SetFileType(static_cast<LineEndKind>(type));
        ASSERT_TRUE(doc->OnSaveDocument(path));
        EXPECT_EQ(ReadBytes(path), expected) << type;
    }
}

TEST_F(DocumentFixture, OpeningChoosesTheLanguageByFirstLineThenName) {
    // The name "build" has no extension, so the CMake language must come from the first line.
    const std::string script = folder.File("build");
    WriteBytes(script, "cmake_minimum_required(VERSION 3.22)\n");
    auto byFirstLine = Open(script);
    ASSERT_TRUE(byFirstLine && byFirstLine->Language());
    EXPECT_EQ(byFirstLine->Language()->Name(), "CMake");

    const std::string source = folder.File("main.c");
    WriteBytes(source, "int main;\n");
    auto byName = Open(source);
    ASSERT_TRUE(byName && byName->Language());
    EXPECT_EQ(byName->Language()->Name(), "C");

    // With syntax colouring off in the preferences, the same .c file opens with no language.
    prefs.EditValues().useSyntax = false;
    auto without = Open(source);
    ASSERT_TRUE(without);
    EXPECT_EQ(without->Language(), nullptr);
    EXPECT_EQ(without->LanguageDisplayName(), "(none)");
    // A new document without a path shows "(blank)".
    EXPECT_EQ(NewDoc()->PathDisplayName(), "(blank)");
}

TEST_F(DocumentFixture, AMissingFileIsCreatedOnlyWhenTheUserSaysSo) {
    const std::string path = folder.File("new.c");
    // The first answer is No: the open fails and no file is made.
    prompter.Script(PromptAnswer::No);
    EXPECT_EQ(Open(path), nullptr);
    EXPECT_FALSE(Exists(path));
    ASSERT_EQ(prompter.Requests().size(), 1u);
    const PromptRequest& ask = prompter.Requests()[0];
    EXPECT_EQ(ask.text, "The file \"" + path + "\" does not exist.\nShall I create it for you?");
    EXPECT_EQ(ask.buttons, PromptButtons::YesNo);
    EXPECT_EQ(ask.icon, PromptIcon::Question);

    // Yes creates the file empty, so the buffer has zero lines.
    prompter.Script(PromptAnswer::Yes);
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(Exists(path));
    EXPECT_EQ(doc->Buffer().LineCount(), 0);

    prompter.Clear();
    // The parent folder does not exist, so creation fails after Yes. After Clear, this one open
    // makes two requests: the question, then the warning.
    const std::string nowhere = folder.File("no-such-folder/new.c");
    prompter.Script(PromptAnswer::Yes);
    EXPECT_EQ(Open(nowhere), nullptr);
    ASSERT_EQ(prompter.Requests().size(), 2u);
    EXPECT_EQ(prompter.Requests()[1].text, "Could not create \"" + nowhere + "\"");
    EXPECT_EQ(prompter.Requests()[1].icon, PromptIcon::Warning);
}

TEST_F(DocumentFixture, WhatCannotBeOpenedIsRefusedWithAReason) {
    // Opening the scratch folder itself is refused with a single message.
    EXPECT_EQ(Open(folder.Path()), nullptr);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], "\"" + folder.Path() + "\" is a folder, not a file.");

    prompter.Clear();
    const std::string fifo = folder.File("pipe");
    // A named pipe is not a regular file and is refused; only a phrase of the message is checked.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Open(fifo), nullptr);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_NE(Texts()[0].find("cannot be opened"), std::string::npos);

    const std::string big = folder.File("big.txt");
    WriteBytes(big, std::string(1000, 'x'));
    // The size limit is tried on the reader directly. maxBytes 999 against a 1,000-byte file fails
    // as TooLarge, the count is written with a thousands separator, and the buffer stays empty.
    LineBuffer buffer;
    DocumentReadOptions options;
    options.maxBytes = 999;
    DocumentReadResult result;
    EXPECT_FALSE(ReadDocumentFile(big, buffer, options, result));
    EXPECT_EQ(result.status, DocumentReadResult::TooLarge);
    EXPECT_EQ(result.message, "\"" + big +
                                  "\" is too large to open: it holds 1,000 bytes and this machine has "
                                  "memory for about 999.");
    EXPECT_EQ(buffer.LineCount(), 0);

    // Without the right to read it (as root the test runs unprivileged).
    const std::string secret = folder.File("secret.txt");
    WriteBytes(secret, "secret\n");
    // Mode 0 takes every right from the file, and the folder is set to 0755 so the child can reach
    // the file and fail on the file itself.
    chmod(secret.c_str(), 0);
    chmod(folder.Path().c_str(), 0755);
    // The child answers 0 only when the read fails as Unreadable with the system's permission
    // text; any other outcome, including a failure to drop privileges, gives a non-zero code.
    EXPECT_EQ(test::RunUnprivileged([&] {
                  LineBuffer lines;
                  DocumentReadResult failed;
                  const bool read = ReadDocumentFile(secret, lines, DocumentReadOptions(), failed);
                  return !read && failed.status == DocumentReadResult::Unreadable &&
                                 failed.message == "Could not open \"" + secret + "\": Permission denied"
                             ? 0
                             : 1;
              }),
              0);
}

TEST_F(DocumentFixture, OpenDocumentFileLoadsWithoutQuestions) {
    const std::string path = folder.File("x.cpp");
    WriteBytes(path, "int x;\r\n");
    CTextDoc doc;
    doc.SetEnvironment(environment);
    std::string error;
    // OpenDocumentFile loads without OnNewDocument and without questions; the ending CR LF gives 2
    // lines, and the .cpp name picks C++.
    ASSERT_TRUE(OpenDocumentFile(doc, path, &error));
    EXPECT_EQ(doc.Buffer().LineCount(), 2);
    EXPECT_EQ(doc.PathName(), path);
    ASSERT_TRUE(doc.Language());
    EXPECT_EQ(doc.Language()->Name(), "C++");
    // A missing file becomes an error text instead of a create question.
    EXPECT_FALSE(OpenDocumentFile(doc, folder.File("missing.cpp"), &error));
    EXPECT_EQ(error, "The file \"" + folder.File("missing.cpp") + "\" does not exist.");
    EXPECT_TRUE(prompter.Requests().empty());
    // Loading this way adds no entry to the fixture's file list.
    EXPECT_TRUE(history.Entries().empty());
}

// ---- Save ---------------------------------------------------------------------------------------

TEST_F(DocumentFixture, SavingMakesTheOldFileTheBackup) {
    const std::string path = folder.File("x.c");
    WriteBytes(path, "old\n");
    // An older backup already exists; the save replaces it with the file's previous contents.
    WriteBytes(path + ".bak", "older\n");
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    doc->InsertText({0, 0}, "new ");
    HintRecorder views;
    // The observer is attached after the edit, so what it records comes from the save, whose hint
    // carries the path.
    doc->AddObserver(&views);
    ASSERT_TRUE(doc->OnSaveDocument(path));
    EXPECT_EQ(ReadBytes(path), "new old\n");
    EXPECT_EQ(ReadBytes(path + ".bak"), "old\n");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->Title(), "x.c");
    EXPECT_EQ(views.savedPath, path);
    // "new old\n" ends with a line end, so the status counts 2 lines.
    EXPECT_EQ(questions.statusTexts.back().rfind("\"" + path + "\" saved as a UNIX file (2 lines) in ", 0),
              0u);
    doc->RemoveObserver(&views);

    // Prefix, suffix and folder.
    const std::string backups = folder.File("backups");
    // With prefix, suffix and folder all set, the backup of x.c is named ~x.c.old inside the
    // backups folder.
    mkdir(backups.c_str(), 0755);
    prefs.EditValues().backupPrefix = "~";
    prefs.EditValues().backupSuffix = ".old";
    prefs.EditValues().backupDir = backups;
    doc->InsertText({0, 0}, "newer ");
    ASSERT_TRUE(doc->OnSaveDocument(path));
    EXPECT_EQ(ReadBytes(backups + "/~x.c.old"), "new old\n");

    // Off: no backup is made.
    prefs.EditValues().backup = false;
    // The prefix and suffix stay set, so the check looks for the name a backup of y.c would have
    // had in the scratch folder.
    prefs.EditValues().backupDir.clear();
    const std::string other = folder.File("y.c");
    WriteBytes(other, "y\n");
    auto second = Open(other);
    ASSERT_TRUE(second && second->OnSaveDocument(other));
    EXPECT_FALSE(Exists(folder.File("~y.c.old")));
    EXPECT_TRUE(Texts().empty());
}

// A script written in a new window must run here: a new document ends its lines with "\n", and
// its first save names the file it went to, not the window's old title.
TEST_F(DocumentFixture, ANewDocumentIsSavedWithUnixLineEndsUnderItsNewName) {
    auto doc = NewDoc();
    // The title is set by hand; after the insert it gains " *" to mark the document modified.
    doc->SetTitle("Untitled2");
    EXPECT_EQ(doc->FileType(), kLineEndUnix);
    doc->InsertText({0, 0}, "#!/bin/sh\necho made here\n");
    EXPECT_EQ(doc->Title(), "Untitled2 *");
    const std::string path = folder.File("made.sh");
    // A new document's type is UNIX, so lines end with LF; the trailing LF makes 3 lines.
    ASSERT_TRUE(doc->OnSaveDocument(path));
    EXPECT_EQ(ReadBytes(path), "#!/bin/sh\necho made here\n");
    EXPECT_EQ(questions.statusTexts.back().rfind("\"" + path + "\" saved as a UNIX file (3 lines) in ", 0),
              0u)
        << questions.statusTexts.back();

    // A file keeps the line ends it was read with.
    const std::string dos = folder.File("dos.txt");
    WriteBytes(dos, "a\r\nb\r\n");
    auto read = Open(dos);
    ASSERT_TRUE(read);
    // The inserted "\n" is written as CR LF, like the file's other ends.
    read->InsertText({1, 0}, "new\n");
    ASSERT_TRUE(read->OnSaveDocument(dos));
    EXPECT_EQ(ReadBytes(dos), "a\r\nnew\r\nb\r\n");
}

TEST_F(DocumentFixture, ABackupThatCannotBeMadeDoesNotStopTheSave) {
    const std::string path = folder.File("x.c");
    WriteBytes(path, "old\n");
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    doc->InsertText({0, 0}, "new ");
    // The backup folder does not exist, so the backup fails and one message reports it, but the
    // save still writes the new text.
    prefs.EditValues().backupDir = folder.File("gone");
    ASSERT_TRUE(doc->OnSaveDocument(path));
    EXPECT_EQ(ReadBytes(path), "new old\n");
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], "Couldn't create backup '" + folder.File("gone/x.c.bak") +
                              "' - carrying on saving '" + path + "' regardless");

    // A backup name that is the file's own name must not cost the file.
    prompter.Clear();
    // Clearing the folder and suffix leaves a backup name that can match the file's own. The save
    // must still write the full new text, and it reports one message.
    prefs.EditValues().backupDir.clear();
    prefs.EditValues().backupSuffix.clear();
    doc->InsertText({0, 0}, "newer ");
    ASSERT_TRUE(doc->OnSaveDocument(path));
    EXPECT_EQ(ReadBytes(path), "newer new old\n");
    EXPECT_EQ(Texts().size(), 1u);
}

TEST_F(DocumentFixture, SavingKeepsPermissionsLinksAndHardLinks) {
    prefs.EditValues().backup = false;
    const std::string path = folder.File("run.sh");
    WriteBytes(path, "echo\n");
    // 0751 includes execute bits; the check masks off the file-type bits and expects the same mode
    // after the save.
    chmod(path.c_str(), 0751);
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    doc->InsertText({0, 0}, "#!/bin/sh\n");
    ASSERT_TRUE(doc->OnSaveDocument(path));
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0751u);

    // A link stays a link; the file it names takes the text.
    const std::string link = folder.File("link.sh");
    // The link is relative and in the same folder. Saving through it must leave it a link and put
    // the text into run.sh.
    ASSERT_EQ(symlink("run.sh", link.c_str()), 0);
    auto viaLink = Open(link);
    ASSERT_TRUE(viaLink);
    viaLink->InsertText({0, 0}, "# linked\n");
    ASSERT_TRUE(viaLink->OnSaveDocument(link));
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadBytes(path), "# linked\n#!/bin/sh\necho\n");

    // A file with a second name: both names see the new text.
    const std::string second = folder.File("second.sh");
    // A hard link shares the file's contents, so second sees the new text only if the save writes
    // into the existing file rather than giving the name a new one.
    ASSERT_EQ(::link(path.c_str(), second.c_str()), 0);
    viaLink->InsertText({0, 0}, "# hard\n");
    ASSERT_TRUE(viaLink->OnSaveDocument(link));
    EXPECT_EQ(ReadBytes(second), ReadBytes(path));
    EXPECT_EQ(ReadBytes(second).rfind("# hard\n", 0), 0u);
    // No temporary file is left behind.
    EXPECT_EQ(std::system(("test -z \"$(ls -A " + folder.Path() + " | grep korv)\"").c_str()), 0);
}

} // namespace
} // namespace korv
