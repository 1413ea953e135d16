// Where the macro preprocessor, lexer and compiler send their numbered errors: the compilation's
// error log implements it; MacroErrorList keeps every report for tests and tools.
#pragma once

#include <string>
#include <vector>

namespace korv {

class MacroErrorSink {
public:
    virtual ~MacroErrorSink() = default;
    // One error at a place in the sources: the file and line it was found at, its number and
    // its text (already filled in).
    virtual void Error(const std::string& file, int line, int number, const std::string& text) = 0;
};

// One reported error, as MacroErrorList keeps it.
struct MacroErrorReport {
    std::string file;
    int line = 0;
    int number = 0;
    std::string text;
};

// An error sink that keeps every report in order.
class MacroErrorList : public MacroErrorSink {
public:
    void Error(const std::string& file, int line, int number, const std::string& text) override {
        m_reports.push_back({file, line, number, text});
    }
    const std::vector<MacroErrorReport>& Reports() const { return m_reports; }
    size_t Count() const { return m_reports.size(); }

private:
    std::vector<MacroErrorReport> m_reports;
};

} // namespace korv
