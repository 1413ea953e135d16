// The crash report: a real child process faults on purpose; its report and exit code are checked.
#include "platform/CrashReport.h"
#include "RegistryTestSupport.h"

#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace korv {
namespace {

// What the parent learns of one crashed child: the exit code, left at -1 when the child did not
// exit normally, and the whole text of the report file.
struct ChildResult {
    int exitCode = -1;
    std::string report;
};

// The volatile pointer keeps the store from being dropped, and noinline keeps WriteTo a stack
// frame of its own, whose symbol the first test looks for in the report.
__attribute__((noinline)) void WriteTo(uintptr_t address) {
    *reinterpret_cast<volatile int*>(address) = 1;
}

__attribute__((noinline)) int ReadFrom(uintptr_t address) {
    return *reinterpret_cast<volatile int*>(address);
}

// Forks so that the fault ends only the child. The child sends its stderr to /dev/null, installs
// the handler with a program path, version and report file, and runs the fault. The parent waits,
// then reads the file that both processes name by the same path.
template <class Fault> ChildResult CrashChild(Fault fault) {
    ScratchFolder folder;
    std::string file = folder.File("crash.txt");
    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        CrashHandler::Install();
        CrashHandler::SetProgram("/opt/korvanel/korvanel", "1.2.3");
        CrashHandler::SetReportFile(file);
        fault();
        // Reached only if the fault did not end the child; exit code 0 then fails the check
        // against kCrashExitCode, and _exit skips the atexit handlers and stdio flushing the child
        // inherited from the test process.
        _exit(0);
    }
    ChildResult result;
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    result.report = text.str();
    return result;
}

// Returns the line from the first occurrence of start up to its CRLF, or empty when start is
// absent; with no CRLF after it, npos minus at still exceeds what is left, so substr takes the
// rest.
std::string Line(const std::string& report, const std::string& start) {
    size_t at = report.find(start);
    if (at == std::string::npos)
        return "";
    return report.substr(at, report.find("\r\n", at) - at);
}

TEST(CrashReport, WriteFaultGivesTheReportAndExitCode3) {
    volatile uintptr_t address = 0x40;
    ChildResult result = CrashChild([&] { WriteTo(address); });
    EXPECT_EQ(result.exitCode, kCrashExitCode);
    const std::string& report = result.report;
    EXPECT_EQ(report.rfind("Program        : /opt/korvanel/korvanel\r\nVersion        : 1.2.3\r\n\r\n", 0),
              0u)
        << report;
    // Exception is the signal number in eight hex digits, as SIGFPE gives 00000008 in the format
    // test; Access Address is the data address written to, 0x40.
    EXPECT_EQ(Line(report, "Exception"), "Exception      : 0000000b");
    EXPECT_EQ(Line(report, "Access Type"), "Access Type    : write");
    EXPECT_EQ(Line(report, "Access Address"), "Access Address : 00000040");
    EXPECT_NE(Line(report, "Address        : "), "Address        : 00000000");
    // The stack starts at the faulting instruction, in this test program, and goes on through the
    // frames of its callers.
    size_t stack = report.find("\r\nStack:\r\n");
    ASSERT_NE(stack, std::string::npos);
    std::string first = Line(report.substr(stack), "Module: ");
    EXPECT_NE(first.find("test_platform' address: "), std::string::npos) << first;
    int frames = 0;
    for (size_t at = stack; (at = report.find("Module: '", at)) != std::string::npos; ++at)
        ++frames;
    EXPECT_GE(frames, 3) << report;
    // The unwound stack names the functions: this program's own (local ones too, from its
    // symbol table), down to the test body that faulted.
    size_t functions = report.find("\r\nFunctions:\r\n");
    ASSERT_NE(functions, std::string::npos) << report;
    std::string named = report.substr(functions);
    // The first line with a slash under Functions must hold WriteTo's mangled name plus an offset,
    // which needs WriteTo to remain a frame of its own.
    EXPECT_NE(Line(named, "/").find("test_platform(_ZN4korv12_GLOBAL__N_17WriteToEm+0x"), std::string::npos)
        << named;
    EXPECT_NE(named.find("WriteFaultGivesTheReportAndExitCode3"), std::string::npos) << named;
}

TEST(CrashReport, ReadFaultAndOtherSignals) {
    volatile uintptr_t address = 0x80;
    ChildResult read = CrashChild([&] { ReadFrom(address); });
    EXPECT_EQ(read.exitCode, kCrashExitCode);
    EXPECT_EQ(Line(read.report, "Access Type"), "Access Type    : read");
    EXPECT_EQ(Line(read.report, "Access Address"), "Access Address : 00000080");

    ChildResult aborted = CrashChild([] { std::raise(SIGABRT); });
    EXPECT_EQ(aborted.exitCode, kCrashExitCode);
    EXPECT_EQ(Line(aborted.report, "Exception"), "Exception      : 00000006");
    // A raised signal has no data access, so the type reads NA and the address zero.
    EXPECT_EQ(Line(aborted.report, "Access Type"), "Access Type    : NA");
    EXPECT_EQ(Line(aborted.report, "Access Address"), "Access Address : 00000000");
}

TEST(CrashReport, FormatsModulesAndAddressesAsTheDialogShowsThem) {
    CrashContext context;
    context.signal = SIGFPE;
    context.address = 0x401a2b;
    context.frameCount = 2;
    context.frames[0] = 0x401a2b;
    context.modules[0] = "/usr/bin/korvanel";
    context.frames[1] = 0xabc;
    std::string longName(150, 'm');
    context.modules[1] = longName.c_str();
    char out[1024];
    size_t length = FormatCrashReport(out, sizeof out, "/usr/bin/korvanel", "0.1.0", context);
    std::string report(out, length);
    // Module paths are cut to 100 characters, and frame addresses are uppercase hex right-aligned
    // in eight columns, while the Address line is lowercase with leading zeros.
    EXPECT_EQ(report, "Program        : /usr/bin/korvanel\r\nVersion        : 0.1.0\r\n\r\n"
                      "Exception      : 00000008\r\nAddress        : 00401a2b\r\n"
                      "Access Type    : NA\r\nAccess Address : 00000000\r\n"
                      "\r\nStack:\r\n"
                      "Module: '/usr/bin/korvanel' address:   401A2B\r\n"
                      "Module: '" +
                          std::string(100, 'm') + "' address:      ABC\r\n");
    // A small buffer is cut, never overrun.
    char tiny[16];
    // Sixteen bytes hold 15 characters and the terminating NUL that std::string(tiny) stops at;
    // the count returned leaves the NUL out.
    EXPECT_EQ(FormatCrashReport(tiny, sizeof tiny, "p", "v", context), 15u);
    EXPECT_EQ(std::string(tiny), "Program        ");
}

} // namespace
} // namespace korv
