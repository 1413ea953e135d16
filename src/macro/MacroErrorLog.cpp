/*
 * Collects one compilation's numbered errors and warnings, counting each kind and formatting it as
 * "file (line): Error n: text". Error and Warning fill in a standard text when given none and hand
 * the line to Write. On the first message, Write prepares the pane and opens the error file, then
 * sends each line to both. Summary reports the counts the same way, and the destructor closes the
 * file.
 */
#include "macro/MacroErrorLog.h"

#include "platform/Format.h"

#include <utility>

namespace korv {

MacroErrorLog::MacroErrorLog(std::string source, std::string errorFile, MacroOutputPane* pane)
    : m_source(std::move(source)), m_errorFile(std::move(errorFile)), m_pane(pane) {}

MacroErrorLog::~MacroErrorLog() {
    if (m_file)
        std::fclose(m_file);
}

// Any number without an entry gets the internal-error text, so an empty text still produces a
// message.
const char* MacroErrorLog::StandardText(int number) {
    switch (number) {
    case 4000:
        return "'macro' keyword expected.";
    case 4001:
        return "Expected macro name after 'macro' keyword.";
    case 4002:
        return "Expected '('.";
    case 4003:
        return "Expected ')'.";
    case 4006:
        return "Expected '{'.";
    case 4007:
        return "Expected '}'.";
    case 4009:
        return "Expected ';'.";
    case 4011:
        return "Incompatible types";
    case 4021:
        return "End-of-file expected.";
    case 4022:
        return "Expected an identifier.";
    case 4023:
        return "Expected class/struct after 'class' or 'struct' keyword.";
    case 4024:
        return "'macro' keyword has already been encountered.";
    case 4025:
        return "'=' assignment operator expected.";
    case 4033:
        return "'while' expected.";
    default:
        return "INTERNAL ERROR - NO SUCH STANDARD ERROR!";
    }
}

void MacroErrorLog::Write(const std::string& message) {
    // The header and the pane's Prepare happen once, at the first Write, so a log that never
    // writes leaves the pane and the file untouched.
    if (!m_started) {
        m_started = true;
        const std::string header = StrFormat("Error while loading macro '%s'\r\n", m_source.c_str());
        if (m_pane) {
            // The file pattern captures the text before the first "(" after leading spaces, and
            // the line pattern captures the digits after "(". For "a.mac (12): Error 4002:
            // Expected '('." they give "a.mac " and "12".
            m_pane->Prepare("\\s*(.*?)\\(", "\\((\\d*)");
            m_pane->Append(header);
        }
        if (!m_errorFile.empty()) {
            // Mode "w" truncates an earlier file, so it holds only this compilation's messages.
            m_file = std::fopen(m_errorFile.c_str(), "w");
            if (m_file)
                std::fprintf(m_file, "Error while loading macro '%s'\n", m_source.c_str());
            else
                m_errorFile.clear(); // the messages go to the pane only
        }
    }
    if (m_pane)
        m_pane->Append(message + "\r\n");
    if (m_file) {
        std::fputs(message.c_str(), m_file);
        std::fputc('\n', m_file);
        // Flushing after each line keeps the file current while the log is still open.
        std::fflush(m_file);
    }
}

void MacroErrorLog::Error(const std::string& file, int line, int number, const std::string& text) {
    // Counted before writing, so a later Summary includes it.
    ++m_errors;
    Write(StrFormat("%s (%d): Error %d: %s", file.c_str(), line, number,
                    text.empty() ? StandardText(number) : text.c_str()));
}

void MacroErrorLog::Warning(const std::string& file, int line, int number, const std::string& text) {
    ++m_warnings;
    Write(StrFormat("%s (%d): Warning %d: %s", file.c_str(), line, number,
                    text.empty() ? StandardText(number) : text.c_str()));
}

void MacroErrorLog::Summary() {
    Write(StrFormat("%d errors, %d warnings", m_errors, m_warnings));
}

} // namespace korv
