/*
 * Formats recorded actions as macro statements. MacroString escapes a text into a quoted literal,
 * and the builders below use it or StrFormat to write TypeText, TypeChar and ReplaceText
 * statements, with positions shifted to count from 1.
 */
#include "edit/MacroText.h"

#include "platform/Format.h"

namespace korv {

std::string MacroString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        default:
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string TypedCharMacro(char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    // Control bytes and DEL have no literal form here, so they are written by their code; a tab
    // becomes TypeChar (9).
    if (b < 32 || b == 127)
        return StrFormat("TypeChar (%d)", b);
    if (c == '"' || c == '\\')
        return StrFormat("TypeText (\"\\%c\")", c);
    return StrFormat("TypeText (\"%c\")", c);
}

std::string ReplaceTextMacro(TEXTRANGE range, std::string_view text) {
    // The range is normalised first, so the earlier position is always written first. Example:
    // {(2,4),(0,0)} becomes ReplaceText (1, 1, 3, 5, ...).
    range.Normalise();
    return StrFormat("ReplaceText (%d, %d, %d, %d, %s)", range.start.line + 1, range.start.col + 1,
                     range.end.line + 1, range.end.col + 1, MacroString(text).c_str());
}

} // namespace korv
