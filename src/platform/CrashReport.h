// The crash report: handlers for the fatal signals build a report of the fault (the signal for
// the exception code, the faulting address, read or write, one "Module: ..." line per stack
// frame found along the saved frame pointers, then the unwound stack with function names), print
// it to standard error, keep it in a file, show it through the crash dialog program and end the
// process with exit code 3.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korv {

inline constexpr int kCrashExitCode = 3;
inline constexpr int kMaxCrashFrames = 64;
// The longest module file name shown.
inline constexpr size_t kMaxModuleName = 100;

// One frame of the unwound stack with the function that holds it, as far as it can be named.
struct CrashFunction {
    uintptr_t address = 0;
    const char* module = nullptr; // the module's file name, or nullptr
    const char* name = nullptr;   // the function's (mangled) name, or nullptr
    uintptr_t offset = 0;         // from the function's start, or from the module's without a name
};

struct CrashContext {
    int signal = 0;
    uintptr_t address = 0; // the faulting instruction
    bool accessViolation = false;
    bool write = false;
    uintptr_t accessAddress = 0;
    int frameCount = 0;
    uintptr_t frames[kMaxCrashFrames] = {};
    const char* modules[kMaxCrashFrames] = {}; // file names of the modules, or nullptr
    // The stack as the unwinder sees it (it also crosses code built without frame pointers), each
    // frame named: the editor's own functions from the program's symbol table, read when the
    // handler is installed; other modules' from their exported symbols.
    int functionCount = 0;
    CrashFunction functions[kMaxCrashFrames] = {};
};

// Writes the report into `out` (always zero-terminated) and answers its length. Uses no heap and
// no locks, so the signal handler can call it.
size_t FormatCrashReport(char* out, size_t capacity, const char* program, const char* version,
                         const CrashContext& context);

// Unwinds the stack of the running code (the handler's own frames are skipped up to the faulting
// address `pc`, when it is found) and names each frame. No heap, no locks.
void UnwindCrashFunctions(uintptr_t pc, CrashContext& context);

// Follows the chain of saved frame pointers from (pc, fp): a frame pointer that is not a multiple
// of 4, or whose two words cannot be read, ends the walk, and so does a return address that lies
// in no loaded module. The first frame is always recorded.
void WalkCrashFrames(uintptr_t pc, uintptr_t fp, CrashContext& context);

// The process's crash handler. Install once, early; the rest can be set later.
class CrashHandler {
public:
    // Installs the handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT on an alternate stack.
    // Later calls do nothing. Answers whether the handlers are in place.
    static bool Install();
    static void SetProgram(const std::string& path, const std::string& version);
    // Where the report is kept; the dialog program is given this file.
    static void SetReportFile(const std::string& path);
    // The program started (as "<program> --crash-report <file>") to show the report; empty: none.
    static void SetDialogProgram(const std::string& program);
};

} // namespace korv
