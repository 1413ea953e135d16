/*
 * Writes debug lines to a destination chosen from KORVANEL_TRACE on first use and then cached. One
 * mutex guards both that cached state and each write, so lines from several threads do not
 * interleave. TraceReset closes any opened file and makes the next call read the variable again.
 */
#include "platform/Trace.h"

#include "platform/Format.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace korv {
namespace {

std::mutex g_traceLock;
bool g_traceRead = false;
FILE* g_traceFile = nullptr;

// Must be called with g_traceLock held. The variable is read only once, so a file that fails to
// open leaves tracing off until TraceReset.
FILE* TraceFileLocked() {
    if (!g_traceRead) {
        g_traceRead = true;
        const char* target = std::getenv("KORVANEL_TRACE");
        if (target && *target) {
            if (std::strcmp(target, "stderr") == 0)
                g_traceFile = stderr;
            else
                g_traceFile = std::fopen(target, "a");
        }
    }
    return g_traceFile;
}

} // namespace

bool TraceEnabled() {
    std::lock_guard<std::mutex> lock(g_traceLock);
    return TraceFileLocked() != nullptr;
}

void TraceReset() {
    std::lock_guard<std::mutex> lock(g_traceLock);
    // stderr is shared with the rest of the process, so only a file this code opened is closed.
    if (g_traceFile && g_traceFile != stderr)
        std::fclose(g_traceFile);
    g_traceFile = nullptr;
    g_traceRead = false;
}

void Trace(const char* format, ...) {
    std::lock_guard<std::mutex> lock(g_traceLock);
    FILE* out = TraceFileLocked();
    if (!out)
        return;
    va_list args;
    va_start(args, format);
    std::string line = StrFormatV(format, args);
    va_end(args);
    std::fwrite(line.data(), 1, line.size(), out);
    // Flushed after every line so each line reaches the file as soon as Trace returns.
    std::fflush(out);
}

} // namespace korv
