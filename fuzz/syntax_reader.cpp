// Fuzzes the syntax-file reader and the queries the colouring engine asks of the languages it
// builds. The input is one syntax file; a line "#=" splits off a second file that the first can
// include (as "b.syntax"), and that can include the first back; the second part is also the menu
// file "b.xml", read by a "menu" line and on its own, with its key-binding texts.
#include "FuzzInput.h"

#include "edit/KeyBindingText.h"
#include "syntax/CLanguages.h"
#include "syntax/CSyntaxReader.h"
#include "syntax/MenuFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using korv::fuzz::Check;

void AskLanguage(const korv::CLanguage& language, std::string_view text) {
    // The queries start wherever the engine may stand in a line.
    const size_t positions = std::min<size_t>(text.size(), 48);
    for (size_t p = 0; p <= positions; ++p) {
        std::string_view rest = text.substr(p, 256);
        size_t wordEnd = 0;
        while (wordEnd < rest.size() && wordEnd < 39 && language.IsWordChar(rest[wordEnd]))
            ++wordEnd;
        std::string_view word = rest.substr(0, wordEnd);
        language.IsKeyword(word);
        language.IsKeywordAttribute(word, rest.substr(wordEnd, 8));
        language.IsUser1(word);
        language.IsNormalWord(word);
        Check(language.NonWordKeywordAt(rest) <= static_cast<int>(rest.size()));
        language.NonWordUser1At(rest);
        int number = language.NumberAt(rest);
        Check(number >= 0 && number <= static_cast<int>(rest.size()));
        language.LineCommentAt(rest, p == 0);
        language.LineCommentAt(rest, false);
        int block = language.BlockCommentOpenAt(rest);
        Check(block >= -1 && block < language.BlockCommentCount());
        for (int index = -1; index <= language.BlockCommentCount(); ++index)
            language.BlockCommentCloseAt(rest, index);
        int string = language.StringOpenAt(rest);
        Check(string >= -1 && string < language.StringPairCount());
        language.StringCloseAt(rest, string + 1);
        int tag = language.TagOpenAt(rest);
        language.TagCloseAt(rest, tag);
        language.TagOpenLength(tag + 1);
        if (!rest.empty()) {
            char c = rest[0];
            language.IsWordStart(c);
            language.IsRegexpStart(c);
            language.IsRegexpDelimiter(c);
            language.IsRegexpSpecial(c);
            language.IsExpectRegexpChar(c);
            language.IsPreprocessorChar(c);
        }
        std::vector<korv::MatchRule> rules;
        bool backwards = false;
        Check(language.FindMatches(rest, rules, backwards) == !rules.empty());
    }
}

// The depth of the tree, and every key-binding text in it parsed.
int WalkMenu(const korv::MenuNode& node) {
    int key = 0;
    int modifiers = 0;
    korv::ParseKeyBindingText(node.keyBinding, &key, &modifiers);
    int deepest = 0;
    for (const auto& child : node.children)
        deepest = std::max(deepest, WalkMenu(*child));
    return deepest + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = korv::fuzz::AsText(data, size);
    const korv::fuzz::InputParts parts = korv::fuzz::SplitParts(input);
    // The first file keeps the line end before the marker.
    const std::string first = std::string(parts.first) + (parts.split ? "\n" : "");
    const std::string_view second = parts.second;

    korv::CLanguages languages;
    korv::CSyntaxReader reader(languages);
    reader.SetDiskReading(false);
    reader.AddMemoryFile("/fuzz/a.syntax", first);
    reader.AddMemoryFile("/fuzz/b.syntax", std::string(second));
    reader.AddMemoryFile("/fuzz/b.xml", std::string(second));
    Check(languages.ReadOne(reader, "/fuzz/a.syntax"));
    languages.SettleAll();
    languages.SettleAll(); // settling twice changes nothing and must not break anything

    Check(reader.Errors().size() <= korv::CSyntaxReader::kMaxErrorLines + 1);
    Check(languages.ErrorCount() == static_cast<int>(reader.Errors().size()));
    Check(reader.FilesRead().size() <= 2);

    size_t asked = 0;
    for (const auto& language : languages.All()) {
        if (++asked > 8)
            break;
        AskLanguage(*language, input);
        for (const std::string& nonWord : language->NonWordKeywords())
            Check(!language->IsWord(nonWord));
    }
    std::string firstLine(input.substr(0, input.find('\n')));
    languages.FindByFirstLine(firstLine);
    languages.ChooseLanguage("/x/" + firstLine.substr(0, 64), &firstLine);
    languages.FileFilter();
    for (const auto& menu : languages.Menus())
        Check(WalkMenu(menu->Root()) <= korv::MenuFile::kMaxDepth);
    bool loaded = false;
    std::vector<korv::MenuFileError> menuErrors;
    if (auto menu = korv::MenuFile::Parse("/fuzz/b.xml", std::string(second), loaded, menuErrors))
        Check(loaded && !menu->Root().children.empty() &&
              WalkMenu(menu->Root()) <= korv::MenuFile::kMaxDepth);
    std::vector<std::string> extensions;
    languages.AllExtensions(extensions);
    return 0;
}
