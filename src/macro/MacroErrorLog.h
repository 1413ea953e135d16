// The error log of one compilation: counts errors and warnings, formats each message with its
// file and line, and writes them to the macro pane of the output window (through MacroOutputPane)
// and to an error file when one is named.
#pragma once

#include "macro/MacroErrorSink.h"

#include <cstdio>
#include <string>

namespace korv {

// The macro pane as the error log sees it. The output window implements it; tests read it.
class MacroOutputPane {
public:
    virtual ~MacroOutputPane() = default;
    // Before the first message of a compilation: the patterns that find the file name and the
    // line number in a message (so a double-click opens the file there); the pane is cleared and
    // shown.
    virtual void Prepare(const std::string& filePattern, const std::string& linePattern) = 0;
    virtual void Append(const std::string& text) = 0;
};

// A pane that keeps what it was given, for tests and for callers without a window.
class MacroPaneText : public MacroOutputPane {
public:
    void Prepare(const std::string& filePattern, const std::string& linePattern) override {
        m_filePattern = filePattern;
        m_linePattern = linePattern;
        m_text.clear();
        ++m_prepared;
    }
    void Append(const std::string& text) override { m_text += text; }
    const std::string& Text() const { return m_text; }
    const std::string& FilePattern() const { return m_filePattern; }
    const std::string& LinePattern() const { return m_linePattern; }
    int TimesPrepared() const { return m_prepared; }

private:
    std::string m_text, m_filePattern, m_linePattern;
    int m_prepared = 0;
};

class MacroErrorLog : public MacroErrorSink {
public:
    MacroErrorLog(std::string source, std::string errorFile, MacroOutputPane* pane);
    ~MacroErrorLog() override;
    MacroErrorLog(const MacroErrorLog&) = delete;
    MacroErrorLog& operator=(const MacroErrorLog&) = delete;

    void Error(const std::string& file, int line, int number, const std::string& text) override;
    void Warning(const std::string& file, int line, int number, const std::string& text);
    // "%d errors, %d warnings", written the same way as the messages.
    void Summary();

    int Errors() const { return m_errors; }
    int Warnings() const { return m_warnings; }

    // The text an error number has when it is reported without one of its own.
    static const char* StandardText(int number);

private:
    void Write(const std::string& message);

    std::string m_source;
    std::string m_errorFile;
    MacroOutputPane* m_pane;
    std::FILE* m_file = nullptr;
    bool m_started = false;
    int m_errors = 0;
    int m_warnings = 0;
};

} // namespace korv
