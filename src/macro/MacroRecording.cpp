#include "macro/MacroRecording.h"

#include <cctype>
#include <string_view>

namespace korv {

namespace {

// The language's keywords and type names: a macro line naming one would not compile.
constexpr std::string_view kReserved[] = {
    "macro", "typedef",  "struct", "class",  "if",      "else",      "do",   "while", "for",
    "break", "continue", "switch", "case",   "default", "return",    "goto", "void",  "bool",
    "char",  "int",      "double", "string", "TEXTPOS", "TEXTRANGE", "true", "false",
};

} // namespace

std::string MacroRecording::Identifier(const std::string& name) {
    std::string out;
    for (const char c : name)
        out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    if (out.empty())
        return "QuickMacro";
    // The lexer starts an identifier only with a letter ("_" may follow).
    bool reserved = !std::isalpha(static_cast<unsigned char>(out[0]));
    for (std::string_view word : kReserved)
        reserved = reserved || out == word;
    return reserved ? "M_" + out : out;
}

std::vector<std::string> MacroRecording::Statements(const std::string& macroText) {
    std::vector<std::string> out;
    std::string current;
    char quote = 0;
    bool escaped = false;
    auto flush = [&] {
        size_t start = current.find_first_not_of(" \t\r");
        if (start != std::string::npos)
            out.push_back(current.substr(start));
        current.clear();
    };
    for (const char c : macroText) {
        if (quote) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;
            current += c;
            continue;
        }
        if (c == '\n') {
            flush();
            continue;
        }
        if (c == '"' || c == '\'')
            quote = c;
        current += c;
    }
    flush();
    return out;
}

MacroRecording::MacroRecording(const std::string& name, const std::string& description) {
    m_text = "macro " + Identifier(name) + "()\n";
    if (!description.empty()) {
        // "*/" would end the comment early and let the rest run as code.
        std::string safe;
        for (size_t i = 0; i < description.size(); ++i) {
            safe += description[i];
            if (description[i] == '*' && i + 1 < description.size() && description[i + 1] == '/')
                safe += ' ';
        }
        // A backslash at a line's end would join the closing "*/" to it; harmless, but keep the
        // comment's lines as typed.
        if (safe.back() == '\\')
            safe += ' ';
        m_text += "/*\n" + safe + "\n*/\n";
    }
    m_text += "{\n";
}

void MacroRecording::Add(const std::string& macroText) {
    for (const std::string& statement : Statements(macroText)) {
        m_text += "     " + statement + ";\n";
        ++m_statements;
    }
}

} // namespace korv
