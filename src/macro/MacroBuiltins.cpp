/*
 * Builds, once, the table of every built-in a macro can call. The fixed native rows come first,
 * each with its own identifier, then the editing commands, whose identifiers come from the command
 * registry by name. Both tables hold the return type and parameter list only as text, spelled as a
 * declaration would spell them. MacroBuiltinSignatures hands out the combined list, and the editor
 * host later answers calls by the same identifiers.
 */
#include "macro/MacroBuiltins.h"

#include "edit/CommandRegistry.h"

namespace korv {

namespace {

// There are 28 rows whose identifiers lie in 39000 to 39029, the ones the editor host's native
// switches test; 39001 and 39010 have no row. They must stay in that range, because the host sends
// every identifier from 39000 to 39999 to its native handler.
const MacroBuiltinSignature kNative[] = {
    {39000, "GetSelText", "string", "()"},
    {39002, "CursorGoto", "bool", "(int line, int col)"},
    {39003, "RunMacro", "void", "(string macro)"},
    {39004, "FileSaveAs", "void", "(string sNewName)"},
    {39005, "AppExit", "void", "()"},
    {39006, "SetReadOnly", "void", "(bool on_off)"},
    {39007, "SelectAll", "void", "()"},
    {39008, "SetLeftMargin", "int", "(int margin)"},
    {39009, "SetRightMargin", "int", "(int margin)"},
    {39011, "SetOverwriteMode", "void", "(bool bOverwrite)"},
    {39012, "Export", "void", "(string sPath, string sFormat)"},
    {39013, "SetWordWrap", "void", "(bool on_off)"},
    {39014, "GetTitle", "string", "()"},
    {39015, "GetPath", "string", "()"},
    {39016, "GetSelection", "TEXTRANGE", "()"},
    {39017, "GetLineCount", "int", "(string text)"},
    {39018, "GetLine", "string", "(int nLine)"},
    {39019, "sprintf", "string", "(string format , ...)"},
    {39020, "strpos", "int", "(string text, string substr)"},
    {39021, "strrpos", "int", "(string text, string substr)"},
    {39022, "strcmp", "int", "(string string1, string string2)"},
    {39023, "stricmp", "int", "(string string1, string string2)"},
    {39024, "strlen", "int", "(string str)"},
    {39025, "strupr", "string", "(string str)"},
    {39026, "strlwr", "string", "(string str)"},
    {39027, "atoi", "int", "(string str)"},
    {39028, "atof", "double", "(string str)"},
    {39029, "substr", "string", "(string text, int offset, int len)"},
};

// A command row has no identifier of its own: it is looked up by name when the full table is
// built.
struct CommandSignature {
    const char* name;
    const char* returns;
    const char* parameters;
};

// There are 74 commands in all. Only FindText, ReplaceAll, ReplaceText, TypeChar and TypeText take
// arguments, and FindText and ReplaceAll are the two whose results the host hands back.
const CommandSignature kCommands[] = {
    {"AlignCenter", "void", "()"},
    {"AlignCentre", "void", "()"},
    {"AlignJustify", "void", "()"},
    {"AlignLeft", "void", "()"},
    {"AlignRight", "void", "()"},
    {"Cancel", "void", "()"},
    {"ClipboardCopy", "void", "()"},
    {"ClipboardCut", "void", "()"},
    {"ClipboardPaste", "void", "()"},
    {"CursorDocEnd", "void", "()"},
    {"CursorDocEndExtend", "void", "()"},
    {"CursorDocStart", "void", "()"},
    {"CursorDocStartExtend", "void", "()"},
    {"CursorDown", "void", "()"},
    {"CursorDownExtend", "void", "()"},
    {"CursorEndBrief", "void", "()"},
    {"CursorEndBriefExtend", "void", "()"},
    {"CursorHome", "void", "()"},
    {"CursorHomeBrief", "void", "()"},
    {"CursorHomeBriefExtend", "void", "()"},
    {"CursorHomeExtend", "void", "()"},
    {"CursorLeft", "void", "()"},
    {"CursorLeftExtend", "void", "()"},
    {"CursorLineEnd", "void", "()"},
    {"CursorLineEndExtend", "void", "()"},
    {"CursorLineStart", "void", "()"},
    {"CursorLineStartExtend", "void", "()"},
    {"CursorPageDown", "void", "()"},
    {"CursorPageDownExtend", "void", "()"},
    {"CursorPageUp", "void", "()"},
    {"CursorPageUpExtend", "void", "()"},
    {"CursorRight", "void", "()"},
    {"CursorRightExtend", "void", "()"},
    {"CursorScrollDown", "void", "()"},
    {"CursorScrollUp", "void", "()"},
    {"CursorUp", "void", "()"},
    {"CursorUpExtend", "void", "()"},
    {"CursorWordLeft", "void", "()"},
    {"CursorWordLeftExtend", "void", "()"},
    {"CursorWordRight", "void", "()"},
    {"CursorWordRightExtend", "void", "()"},
    {"DeleteLine", "void", "()"},
    {"DeleteLineLeft", "void", "()"},
    {"DeleteLineRight", "void", "()"},
    {"DeleteWord", "void", "()"},
    {"DeleteWordLeft", "void", "()"},
    {"DeleteWordRight", "void", "()"},
    {"FindDlg", "void", "()"},
    {"FindNext", "void", "()"},
    {"FindPrev", "void", "()"},
    {"GotoMate", "void", "()"},
    {"GotoMateExtend", "void", "()"},
    {"Indent", "void", "()"},
    {"OpenFileAtCursor", "void", "()"},
    {"QuoteNextKey", "void", "()"},
    {"RepeatLast", "void", "()"},
    {"ReplaceDlg", "void", "()"},
    {"SelectionCapitalise", "void", "()"},
    {"SelectionLower", "void", "()"},
    {"SelectionTabify", "void", "()"},
    {"SelectionToggleCase", "void", "()"},
    {"SelectionUntabify", "void", "()"},
    {"SelectionUpper", "void", "()"},
    {"ToggleInsertMode", "void", "()"},
    {"TypeBackspace", "void", "()"},
    {"TypeDelete", "void", "()"},
    {"TypeReturn", "void", "()"},
    {"TypeTab", "void", "()"},
    {"Unindent", "void", "()"},
    {"FindText", "bool", "(string text, int flags)"},
    {"ReplaceAll", "int",
     "(string sFindWhat, string sReplaceWith, int nStartLine, int nStartCol, int nEndLine, int nEndCol, int "
     "flags)"},
    {"ReplaceText", "void", "(int nStartLine, int nStartCol, int nEndLine, int nEndCol, string sWith)"},
    {"TypeChar", "void", "(int ch)"},
    {"TypeText", "void", "(string text)"},
};

// Copies the native rows, then appends one row per command in table order, giving 28 + 74 = 102
// rows. The name, return and parameter pointers are the tables' string literals, so they stay
// valid for the whole life of the program.
std::vector<MacroBuiltinSignature> Build() {
    std::vector<MacroBuiltinSignature> all(std::begin(kNative), std::end(kNative));
    for (const CommandSignature& c : kCommands)
        all.push_back({Commands().IdFromName(c.name), c.name, c.returns, c.parameters});
    return all;
}

} // namespace

// A function-local static is initialised once, on the first call, even when calls race. The
// command registry is therefore consulted only at that first call, and every later call returns
// the same vector.
const std::vector<MacroBuiltinSignature>& MacroBuiltinSignatures() {
    static const std::vector<MacroBuiltinSignature> all = Build();
    return all;
}

} // namespace korv
