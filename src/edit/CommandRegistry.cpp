/*
 * Builds the table of named editing commands once. Each entry is copied into a vector, a missing
 * tooltip is filled in with the command's name, and two maps index the vector by name and by
 * identifier. Lookups by name or identifier return pointers into that vector. For a name or
 * identifier the table lacks, the queries answer -1, "unknown" or empty text. The cursor commands
 * come in pairs, each with an Extend form that grows the selection, and Commands() gives the
 * single shared instance that the command factory consults.
 */
#include "edit/CommandRegistry.h"

#include "edit/CommandIds.h"

namespace korv {

namespace {

// The table ends with an entry of identifier 0. A null tooltip is the name itself.
const CommandInfo kTable[] = {
    {"SelectionTabify", kCmdSelectionTabify, "", nullptr},
    {"SelectionUntabify", kCmdSelectionUntabify, "", nullptr},
    {"AlignLeft", kCmdAlignLeft, "Left align the selected text or current paragraph", nullptr},
    {"AlignRight", kCmdAlignRight, "Right align the selected text or current paragraph", nullptr},
    {"AlignCentre", kCmdAlignCentre, "Centre the selected text or current paragraph", nullptr},
    {"AlignJustify", kCmdAlignJustify, "Justify the selected text or current paragraph", nullptr},
    {"AlignCenter", kCmdAlignCenter, "", nullptr},
    {"GotoMate", kCmdGotoMate, "Finds the matching brace", nullptr},
    {"GotoMateExtend", kCmdGotoMateExtend, "Finds the matching brace and extends the selection", nullptr},
    {"SelectionUpper", kCmdSelectionUpper, "Makes the current word or selection upper case", nullptr},
    {"SelectionLower", kCmdSelectionLower, "Makes the current word or selection lower case", nullptr},
    {"SelectionCapitalise", kCmdSelectionCapitalise,
     "Capitailises of the current word or each word in the selection", nullptr},
    {"SelectionToggleCase", kCmdSelectionToggleCase, "Toggle the case of the current word or selected text",
     nullptr},
    {"Indent", kCmdIndent, "Indents the selection.", nullptr},
    {"Unindent", kCmdUnindent, "Unidents the selection.", nullptr},
    {"TypeBackspace", kCmdTypeBackspace, "Deletes the selection, or the character to the left.", nullptr},
    {"TypeDelete", kCmdTypeDelete, "Deletes the selection, or the character under the cursor.", nullptr},
    {"TypeReturn", kCmdTypeReturn, "Inserts a new line.", nullptr},
    {"TypeTab", kCmdTypeTab, "Inserts a tab, or indents the selection.", nullptr},
    {"ToggleInsertMode", kCmdToggleInsertMode, "Toggles between 'Insert' mode and 'Overwrite' mode", nullptr},
    {"TypeChar", kCmdTypeChar, "", nullptr},
    {"ReplaceText", kCmdReplaceText, "", nullptr},
    {"TypeText", kCmdTypeText, "", nullptr},
    {"ReplaceAll", kCmdReplaceAll, "Replaces all occurrances of a text pattern", nullptr},
    {"FindText", kCmdFindText, "", nullptr},
    {"FindNext", kCmdFindNext, "", nullptr},
    {"FindPrev", kCmdFindPrev, "", nullptr},
    {"OpenFileAtCursor", kCmdOpenFileAtCursor, "Opens the file under the cursor", nullptr},
    {"QuoteNextKey", kCmdQuoteNextKey, "Quote next key", nullptr},
    {"Cancel", kCmdCancel, "Cancel operation", nullptr},
    {"DeleteWordRight", kCmdDeleteWordRight, "Deletes the word to the right", nullptr},
    {"DeleteWordLeft", kCmdDeleteWordLeft, "Deletes the word to the left", nullptr},
    {"DeleteWord", kCmdDeleteWord, "Deletes the current word", nullptr},
    {"DeleteLineRight", kCmdDeleteLineRight, "Deletes the line to the right", nullptr},
    {"DeleteLineLeft", kCmdDeleteLineLeft, "Deletes the line to the left", nullptr},
    {"DeleteLine", kCmdDeleteLine, "Deletes the current line", nullptr},
    {"ClipboardCopy", kCmdClipboardCopy, "Copy the selection and put it on the Clipboard", "EditCopy"},
    {"ClipboardCut", kCmdClipboardCut, "Cut the selection and put it on the Clipboard", "EditCut"},
    {"FindDlg", kCmdFindDlg, "Find the specified text", nullptr},
    {"ClipboardPaste", kCmdClipboardPaste, "Insert Clipboard contents", "EditPaste"},
    {"RepeatLast", kCmdRepeatLast, "Repeat the last action", "Repeat Last"},
    {"ReplaceDlg", kCmdReplaceDlg, "Replace specific text with different text", nullptr},

    {"CursorLeft", kCmdCursorLeft, "Move the cursor to the left.", nullptr},
    {"CursorLeftExtend", kCmdCursorLeftExtend, "Move the cursor left, extending the selection.", nullptr},
    {"CursorRight", kCmdCursorRight, "Move the cursor to the right.", nullptr},
    {"CursorRightExtend", kCmdCursorRightExtend, "Move the cursor right, extending the selection.", nullptr},
    {"CursorUp", kCmdCursorUp, "Move the cursor up one line.", nullptr},
    {"CursorUpExtend", kCmdCursorUpExtend, "Move the cursor up, extending the selection.", nullptr},
    {"CursorDown", kCmdCursorDown, "Move the cursor down one line.", nullptr},
    {"CursorDownExtend", kCmdCursorDownExtend, "Move the cursor down, extending the selection.", nullptr},
    {"CursorWordLeft", kCmdCursorWordLeft, "Move the cursor one word left.", nullptr},
    {"CursorWordLeftExtend", kCmdCursorWordLeftExtend,
     "Move the cursor one word left, extending the selection.", nullptr},
    {"CursorWordRight", kCmdCursorWordRight, "Move the cursor one word right.", nullptr},
    {"CursorWordRightExtend", kCmdCursorWordRightExtend,
     "Move the cursor one word right, extending the selection.", nullptr},
    {"CursorLineStart", kCmdCursorLineStart, "Move the cursor to the start of the line.", nullptr},
    {"CursorLineStartExtend", kCmdCursorLineStartExtend,
     "Move the cursor to the start of the line, extending the selection.", nullptr},
    {"CursorLineEnd", kCmdCursorLineEnd, "Move the cursor to the end of the line.", nullptr},
    {"CursorLineEndExtend", kCmdCursorLineEndExtend,
     "Move the cursor to the end of the line, extending the selection.", nullptr},
    {"CursorPageUp", kCmdCursorPageUp, "Move the cursor up one page.", nullptr},
    {"CursorPageUpExtend", kCmdCursorPageUpExtend, "Move the cursor up one page, extending the selection.",
     nullptr},
    {"CursorPageDown", kCmdCursorPageDown, "Move the cursor down one page.", nullptr},
    {"CursorPageDownExtend", kCmdCursorPageDownExtend,
     "Move the cursor down one page, extending the selection.", nullptr},
    {"CursorDocStart", kCmdCursorDocStart, "Move the cursor to the start of the document.", nullptr},
    {"CursorDocStartExtend", kCmdCursorDocStartExtend,
     "Move the cursor to the start of the document, extending the selection.", nullptr},
    {"CursorDocEnd", kCmdCursorDocEnd, "Move the cursor to the end of the document.", nullptr},
    {"CursorDocEndExtend", kCmdCursorDocEndExtend,
     "Move the cursor to the end of the document, extending the selection.", nullptr},
    {"CursorHome", kCmdCursorHome,
     "Move the cursor alternatively between the start of the line and the star of the text on the line.",
     nullptr},
    {"CursorHomeExtend", kCmdCursorHomeExtend,
     "Move the cursor alternatively between the start of the line and the star of the text on the line., "
     "extending "
     "the selection.",
     nullptr},
    {"CursorHomeBrief", kCmdCursorHomeBrief,
     "Move the cursor to the start of the line, top of the window, or the start of the document.", nullptr},
    {"CursorHomeBriefExtend", kCmdCursorHomeBriefExtend,
     "Move the cursor to the start of the line, top of the window, or the start of the document, extending "
     "the "
     "selection.",
     nullptr},
    {"CursorEndBrief", kCmdCursorEndBrief,
     "Move the cursor to the end of the line, bottom of the window, or the end of the document.", nullptr},
    {"CursorEndBriefExtend", kCmdCursorEndBriefExtend,
     "Move the cursor to the end of the line, bottom of the window, or the end of the document, extending "
     "the "
     "selection.",
     nullptr},
    {"CursorScrollUp", kCmdCursorScrollUp, "Scroll the document down one line", nullptr},
    {"CursorScrollDown", kCmdCursorScrollDown, "Scroll the document up one line", nullptr},
    {nullptr, 0, nullptr, nullptr},
};

} // namespace

// Reads the static table only up to the terminating entry of identifier 0, and copies each entry
// because the tooltip fallback changes it.
CommandRegistry::CommandRegistry() {
    for (const CommandInfo* entry = kTable; entry->id != 0; ++entry) {
        CommandInfo info = *entry;
        // A null tooltip becomes the name, so SelectionTabify's tooltip reads SelectionTabify
        // while ClipboardCopy keeps EditCopy.
        if (!info.tooltip)
            info.tooltip = info.name;
        m_table.push_back(info);
    }
    // Indexing waits until the vector is complete, so no later push_back can move entries after
    // their places are stored. The maps hold positions, not pointers.
    for (int i = 0; i < static_cast<int>(m_table.size()); ++i) {
        m_byName.emplace(m_table[i].name, i);
        // Both maps store the same index for one command, so Find by name and Find by identifier
        // reach the same entry; for example, SelectionTabify is index 0 in both.
        m_byId.emplace(m_table[i].id, i);
    }
}

// Answers -1 for a name the registry lacks, which RunCommandByName checks with id >= 0.
int CommandRegistry::IdFromName(std::string_view name) const {
    const CommandInfo* info = Find(name);
    return info ? info->id : -1;
}

std::string CommandRegistry::NameFromId(int id) const {
    const CommandInfo* info = Find(id);
    // An unknown identifier gives the text "unknown" rather than an empty name.
    return info ? info->name : "unknown";
}

// The pointer refers into m_table and stays valid for the registry's life, since only the
// constructor changes the vector.
const CommandInfo* CommandRegistry::Find(int id) const {
    const auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : &m_table[it->second];
}

// Returns nullptr for a name the table lacks, which IdFromName turns into -1.
const CommandInfo* CommandRegistry::Find(std::string_view name) const {
    const auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : &m_table[it->second];
}

std::string CommandRegistry::Prompt(int id) const {
    const CommandInfo* info = Find(id);
    // Empty text for an unknown identifier; otherwise the entry's prompt.
    return info ? info->prompt : "";
}

std::string CommandRegistry::Tooltip(int id) const {
    const CommandInfo* info = Find(id);
    // For a known identifier the tooltip is never missing, because the constructor filled each
    // missing one with the name.
    return info ? info->tooltip : "";
}

// A function-local static is built on the first call, with initialisation the language makes
// thread-safe, and is then shared by every caller. The const reference lets no caller change it.
const CommandRegistry& Commands() {
    static const CommandRegistry registry;
    return registry;
}

} // namespace korv
