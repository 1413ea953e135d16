// The debug trace: printf-style diagnostic lines. Off unless the environment variable
// KORVANEL_TRACE names a file (appended to) or "stderr".
#pragma once

namespace korv {

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool TraceEnabled();
// Re-reads KORVANEL_TRACE (tests change it between cases).
void TraceReset();

} // namespace korv
