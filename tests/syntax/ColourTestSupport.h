// Helpers of the colouring tests: languages from definition text or from the shipped folder,
// and colour runs written out as text ("[Keyword]int[Normaltext] [Variable]x") so that an
// expected line reads like the line itself.
#pragma once

#include "platform/Prompter.h"
#include "settings/ColourItem.h"
#include "support/LanguageFromText.h"
#include "syntax/CLanguages.h"
#include "syntax/ColourRun.h"
#include "syntax/LexState.h"
#include "syntax/Lexer.h"
#include "syntax/LexerTables.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korv::colourtest {

inline std::string ItemTag(int item) {
    std::string name = ColourItemName(item);
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return "[" + name + "]";
}

// The line cut into its runs, each after its colour item's name. A run list that does not
// cover the line exactly shows as such.
inline std::string RenderRuns(std::string_view text, const ColourRunList& runs) {
    std::string out;
    size_t at = 0;
    for (const ColourRun& run : runs) {
        if (run.length <= 0 || at + static_cast<size_t>(run.length) > text.size())
            return out + "<runs beyond the line>";
        out += ItemTag(run.item);
        out.append(text.substr(at, static_cast<size_t>(run.length)));
        at += static_cast<size_t>(run.length);
    }
    if (at != text.size())
        out += "<runs short of the line>";
    return out;
}

using test::LanguageFromText;

// The shipped definitions, read once.
inline CLanguages& ShippedLanguages() {
    static CLanguages* languages = [] {
        ScriptedPrompter quiet; // an error report would be recorded, not shown
        auto* read = new CLanguages;
        read->ReadAll(KORV_SOURCE_DIR "/data/Syntax");
        read->SettleAll(); // the tests colour every language, not only those looked up
        return read;
    }();
    return *languages;
}

// Lexes the lines in order, each from the end state of the one before, and renders each.
// `ends` receives the end states when given.
inline std::vector<std::string> LexLines(const LexerTables* tables, const std::vector<std::string>& lines,
                                         std::vector<LexState>* ends = nullptr,
                                         const TagKindSource* ctags = nullptr) {
    std::vector<std::string> rendered;
    LexState state, next;
    ColourRunList runs;
    for (const std::string& line : lines) {
        LexLine(line, state, tables, ctags, &runs, next);
        rendered.push_back(RenderRuns(line, runs));
        state = next;
        if (ends)
            ends->push_back(state);
    }
    return rendered;
}

} // namespace korv::colourtest
