// Fuzzes the colouring pass with random language definitions. The input is a syntax file; a
// line "#=" splits off the text to colour (without one, the definition colours itself). Each line
// is lexed from the state the line above ended in and from a state made of input bytes, through
// the bare pass and through a document's engine with an edit; the runs must cover each line
// exactly, with no two neighbours alike, and the joined number match must agree with the
// language's own.
#include "FuzzInput.h"

#include "document/CTextDoc.h"
#include "document/ColouringEngine.h"
#include "settings/ColourItem.h"
#include "syntax/CLanguages.h"
#include "syntax/CSyntaxReader.h"
#include "syntax/Lexer.h"
#include "syntax/LexerTables.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using korv::fuzz::Check;

void CheckRuns(std::string_view line, const korv::ColourRunList& runs) {
    size_t total = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        Check(runs[i].length > 0);
        Check(runs[i].item >= 0 && runs[i].item < korv::kColourItemCount);
        Check(i == 0 || runs[i].item != runs[i - 1].item);
        total += static_cast<size_t>(runs[i].length);
    }
    Check(total == line.size());
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

// A start state from the bytes of a line, stale indexes and all.
korv::LexState StateFrom(std::string_view bytes) {
    auto at = [&](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0; };
    korv::LexState state;
    state.inBlockComment = at(0) & 1;
    state.inString = at(1) & 1;
    state.regexpContext = at(2) % 5;
    state.regexpPhase = at(3) % 24;
    state.regexpOpenChar = static_cast<char>(at(4));
    state.commentIndex = at(5) % 4;
    state.stringIndex = at(6) % 4;
    state.tagIndexPlusOne = at(7) % 4;
    state.tagKeyword = std::string(bytes.substr(0, at(8) % 50));
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = korv::fuzz::AsText(data, size);
    const korv::fuzz::InputParts parts = korv::fuzz::SplitParts(input);
    const std::string_view definition = parts.first;
    const std::string_view text = parts.split ? parts.second : input;
    korv::CLanguages languages;
    {
        korv::CSyntaxReader reader(languages);
        reader.SetDiskReading(false);
        reader.AddMemoryFile("/fuzz/a.syntax", "[F]\n" + std::string(definition));
        reader.ReadFile("/fuzz/a.syntax");
    }
    languages.SettleAll();
    const korv::CLanguage& language = *languages.All().front();
    korv::LexerTables tables(language);

    const std::vector<std::string_view> lines = SplitLines(text);
    korv::ColourRunList runs;
    korv::LexState state, end;
    for (std::string_view line : lines) {
        korv::LexLine(line, state, &tables, nullptr, &runs, end);
        CheckRuns(line, runs);
        state = end;
        korv::LexLine(line, StateFrom(line), &tables, nullptr, &runs, end);
        CheckRuns(line, runs);
        Check(tables.NumberAt(line) == language.NumberAt(line));
    }

    // The same lines through a document: colour them all, edit the middle, colour again.
    korv::CTextDoc doc;
    for (std::string_view line : lines)
        doc.Buffer().AppendLine(line, 0);
    doc.SetLanguage(&language);
    korv::ColouringEngine& engine = doc.Colouring();
    engine.SetSyncLines(static_cast<int>(size % 7) - 1);
    const int count = doc.Buffer().LineCount();
    for (int line = 0; line < count; ++line)
        engine.ColourLine(line, &runs);
    const int middle = count / 2;
    doc.InsertText(korv::TEXTPOS{middle, 0}, definition.substr(0, 16));
    for (int line = count - 1; line >= 0; --line) {
        engine.ColourLine(line, &runs);
        CheckRuns(doc.Buffer().LineText(line), runs);
    }
    engine.Cache().CheckInvariants();
    doc.Buffer().CheckInvariants();
    return 0;
}
