// Macro expansion of one line: every name of the macro table is replaced, and the replacement is
// scanned again, so that the macros it names are expanded in turn.
//
// A name is not expanded again inside its own replacement (as C does it): each replacement is a
// region that hides its macro's name, for as long as the scan is inside it. This ends the
// expansion of "#define X X+1" or of two macros that name each other. The limits on the length
// of the result and on the number of replacements stop the expansions that still grow without
// end, such as macros that double their text at every level.
#include "macro/MacroPreprocessor.h"

#include "platform/Format.h"

#include <unordered_map>

namespace korv {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsIdentifierStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsIdentifierChar(char c) {
    return IsIdentifierStart(c) || IsDigit(c);
}

// The text still to be scanned, kept reversed so that taking from its front and putting a
// replacement in front of it cost only the characters taken or put.
class PendingText {
public:
    explicit PendingText(const std::string& text) : m_reversed(text.rbegin(), text.rend()) {}

    size_t Size() const { return m_reversed.size(); }
    bool Empty() const { return m_reversed.empty(); }
    // The character `ahead` places from the front; 0 past the end.
    char Peek(size_t ahead = 0) const {
        return ahead < m_reversed.size() ? m_reversed[m_reversed.size() - 1 - ahead] : '\0';
    }
    std::string Front(size_t length) const {
        return std::string(m_reversed.rbegin(), m_reversed.rbegin() + static_cast<std::ptrdiff_t>(length));
    }
    void Take(size_t length) { m_reversed.resize(m_reversed.size() - length); }
    // Takes `length` characters from the front onto the end of `out`.
    void MoveFront(size_t length, std::string& out) {
        out.append(m_reversed.rbegin(), m_reversed.rbegin() + static_cast<std::ptrdiff_t>(length));
        Take(length);
    }
    void PutFront(const std::string& text) { m_reversed.append(text.rbegin(), text.rend()); }

private:
    std::string m_reversed;
};

} // namespace

bool MacroPreprocessor::Expand(const std::string& line, std::string& out) {
    out.clear();
    PendingText pending(line);
    // Each region lasts while more than `end` characters are pending; the newest region ends
    // first, so they form a stack.
    struct Region {
        size_t end;
        std::string name;
    };
    std::vector<Region> regions;
    std::unordered_map<std::string, int> hidden;
    auto endRegions = [&] {
        while (!regions.empty() && regions.back().end >= pending.Size()) {
            auto it = hidden.find(regions.back().name);
            if (--it->second == 0)
                hidden.erase(it);
            regions.pop_back();
        }
    };
    int replacements = 0;

    while (!pending.Empty()) {
        const char c = pending.Peek();
        if (IsDigit(c)) {
            // A number's letters are not names (0x1F, 12L).
            while (IsIdentifierChar(pending.Peek()) || pending.Peek() == '.') {
                out += pending.Peek();
                pending.Take(1);
            }
            continue;
        }
        if (!IsIdentifierStart(c)) {
            size_t run = 1;
            while (run < pending.Size() && !IsIdentifierStart(pending.Peek(run)) &&
                   !IsDigit(pending.Peek(run)))
                ++run;
            pending.MoveFront(run, out);
            continue;
        }
        size_t length = 1;
        while (IsIdentifierChar(pending.Peek(length)))
            ++length;
        const std::string name = pending.Front(length);
        endRegions();
        auto found = m_macros.find(name);
        if (found == m_macros.end() || hidden.count(name) != 0) {
            out += name;
            pending.Take(length);
            continue;
        }
        const MacroDefinition& definition = found->second;

        std::vector<std::string> arguments;
        size_t callLength = length;
        if (definition.hasParameters) {
            size_t at = length;
            while (IsSpace(pending.Peek(at)))
                ++at;
            if (pending.Peek(at) != '(') {
                ReportError(2107, StrFormat("No arguments for macro '%s'", name.c_str()));
                return false;
            }
            ++at;
            const size_t count = definition.parameters.size();
            if (count == 0) {
                while (IsSpace(pending.Peek(at)))
                    ++at;
                if (at >= pending.Size()) {
                    ReportError(2108, StrFormat("Missing argument for macro '%s'", name.c_str()));
                    return false;
                }
                if (pending.Peek(at) != ')') {
                    ReportError(2108, StrFormat("Expected %d arguments for macro", 0));
                    return false;
                }
                ++at;
            }
            // Each argument runs to the "," (the ")" for the last) that is not inside parentheses
            // or a literal of its own, so that F(g(1, 2), ")") has two arguments.
            for (size_t index = 0; index < count; ++index) {
                const bool last = index + 1 == count;
                while (IsSpace(pending.Peek(at)))
                    ++at;
                std::string argument;
                int depth = 0;
                char quote = 0;
                while (true) {
                    if (at >= pending.Size()) {
                        ReportError(2108, StrFormat("Missing argument for macro '%s'", name.c_str()));
                        return false;
                    }
                    const char a = pending.Peek(at);
                    if (quote != 0) {
                        if (a == '\\' && at + 1 < pending.Size()) {
                            argument += a;
                            ++at;
                        } else if (a == quote) {
                            quote = 0;
                        }
                    } else if (a == '"' || a == '\'') {
                        quote = a;
                    } else if (a == '(') {
                        ++depth;
                    } else if (a == ')' && depth > 0) {
                        --depth;
                    } else if (a == ')') {
                        if (!last) {
                            ReportError(
                                2108, StrFormat("Expected %d arguments for macro", static_cast<int>(count)));
                            return false;
                        }
                        break;
                    } else if (a == ',' && depth == 0 && !last) {
                        break;
                    }
                    argument += pending.Peek(at);
                    ++at;
                }
                ++at; // the "," or ")"
                arguments.push_back(std::move(argument));
            }
            callLength = at;
        }

        const std::string replacement = Replacement(definition, arguments);
        pending.Take(callLength);
        // A region that ended inside the call does not cover its replacement; one that held the
        // whole call does (its end is now the front).
        while (!regions.empty() && regions.back().end > pending.Size()) {
            auto it = hidden.find(regions.back().name);
            if (--it->second == 0)
                hidden.erase(it);
            regions.pop_back();
        }
        m_expandedTotal += replacement.size();
        if (++replacements > kMaxExpansionsPerLine ||
            out.size() + pending.Size() + replacement.size() > kMaxExpandedLine ||
            m_expandedTotal > kMaxExpansionTotal) {
            ReportError(kErrorTooLong, StrFormat("Expansion of macro '%s' is too long", name.c_str()));
            return false;
        }
        regions.push_back({pending.Size(), name});
        ++hidden[name];
        pending.PutFront(replacement);
    }
    return true;
}

std::string MacroPreprocessor::Replacement(const MacroDefinition& definition,
                                           const std::vector<std::string>& arguments) const {
    switch (definition.dynamic) {
    case MacroDefinition::Dynamic::File: {
        std::string text = "\"";
        for (char c : CurrentFile()) {
            if (c == '\\' || c == '"')
                text += '\\';
            if (c == '\n')
                text += "\\n";
            else if (c == '\r')
                text += "\\r";
            else
                text += c;
        }
        return text + "\"";
    }
    case MacroDefinition::Dynamic::Line:
        return StrFormat("%d", CurrentLine());
    case MacroDefinition::Dynamic::None:
        break;
    }
    if (definition.parameters.empty())
        return definition.replacement;
    // Parameters are replaced wherever they stand as names; the arguments are not scanned here.
    const std::string& text = definition.replacement;
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (IsDigit(text[i])) {
            while (i < text.size() && (IsIdentifierChar(text[i]) || text[i] == '.'))
                out += text[i++];
            continue;
        }
        if (!IsIdentifierStart(text[i])) {
            out += text[i++];
            continue;
        }
        size_t end = i;
        while (end < text.size() && IsIdentifierChar(text[end]))
            ++end;
        const std::string name = text.substr(i, end - i);
        size_t index = 0;
        while (index < definition.parameters.size() && definition.parameters[index] != name)
            ++index;
        out += index < arguments.size() ? arguments[index] : name;
        i = end;
    }
    return out;
}

} // namespace korv
