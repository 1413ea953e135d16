// The text of a macro being recorded: the macro line, the description comment, one statement
// per line for each recorded action, and the closing brace. Every line it writes compiles.
#pragma once

#include <string>
#include <vector>

namespace korv {

class MacroRecording {
public:
    // "macro NAME()" with the name made a valid identifier ("QuickMacro" for the quick macro),
    // the description (if any) in a comment it cannot close, then "{".
    MacroRecording(const std::string& name, const std::string& description);

    // One action's macro text: its statements (separated by line ends outside string
    // literals), each on a line of its own, indented by five blanks and ended by ";".
    void Add(const std::string& macroText);
    // The whole macro, closed by "}".
    std::string Text() const { return m_text + "}\n"; }
    bool Empty() const { return m_statements == 0; }

    // The identifier the macro line gives a macro name: letters and digits kept, anything else
    // "_", and "M_" in front of one that does not start with a letter or is a reserved word.
    static std::string Identifier(const std::string& name);
    // The statements of an action's text: split at line ends that are not inside a string or
    // character literal; empty statements dropped.
    static std::vector<std::string> Statements(const std::string& macroText);

private:
    std::string m_text;
    int m_statements = 0;
};

} // namespace korv
