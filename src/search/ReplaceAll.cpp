#include "search/ReplaceAll.h"

#include "document/CTextDoc.h"
#include "document/DocumentReader.h"
#include "document/LineBuffer.h"
#include "platform/Trace.h"
#include "search/FindOptions.h"
#include "search/FindSettings.h"
#include "search/ReplaceEdits.h"
#include "search/ReplaceTemplate.h"
#include "search/SearchPattern.h"
#include "search/SearchScanner.h"
#include "syntax/WordChars.h"

#include <memory>

namespace korv {

std::string ReplacementFor(std::string_view replacement, const SearchHit& hit, std::string_view matched,
                           int mask) {
    if (mask & kFindRegex)
        return ExpandReplaceTemplate(replacement, hit.groups);
    if (mask & kFindKeepCase)
        return KeepCase(replacement, matched);
    return std::string(replacement);
}

namespace {

// Where the next search begins, as the text looks once the replacements so far are made: the
// search goes on over the original text (nothing has been replaced yet), so what differs
// before that point is carried along.
struct Continuation {
    TEXTPOS at;     // in the original text
    int column = 0; // its column in the replaced text
    int charBefore = -1;
};

// The character before byte `end` of `text` (end > 0), as the whole-word search reads it:
// -1 for a line end.
int CharacterBefore(std::string_view text, size_t end, TextEncoding encoding) {
    const char c = text[end - 1];
    if (c == '\n' || c == '\r')
        return -1;
    return static_cast<int>(CharacterAt(text, PreviousCharacterStart(text, end, encoding), encoding));
}

} // namespace

ReplaceAllResult ReplaceAll(CTextDoc& doc, std::string_view pattern, std::string_view replacement,
                            TEXTRANGE range, int mask, CTextView* view) {
    ReplaceAllResult result;
    FindSettings& settings = AppFindSettings();
    mask = settings.Resolve(mask);
    const LineBuffer& buffer = doc.Buffer();
    const SearchPattern compiled(pattern, mask | EncodingFindFlag(doc.Encoding()));
    if (!compiled.IsUsable() || buffer.LineCount() == 0) {
        settings.replaceCount = 0;
        return result;
    }
    range = buffer.ResolveRange(range.start, range.end);
    const TEXTPOS start = range.start, end = range.end;

    SearchScanner scanner(buffer, compiled, start, end);
    auto edits = std::make_unique<ReplaceEdits>();
    // What the document can hold: the replaced text, and the texts kept for undo.
    const uint64_t size = static_cast<uint64_t>(std::max<int64_t>(buffer.RangeLength({0, 0}, {-1, 0}, 0), 0));
    const uint64_t most = LargestReadableFile();
    const uint64_t room = most - std::min(most, size);
    Continuation next{start, start.col, SearchStart::kDocumentChar};
    SearchHit hit;
    while (true) {
        SearchStart from;
        from.from = next.at;
        from.subjectStart = next.at;
        from.subjectAtLineStart = next.column == 0;
        from.charBefore = next.charBefore;
        if (!scanner.FindForward(from, &hit))
            break;
        // An empty match would be found again and again.
        if (hit.range.start == hit.range.end)
            break;
        // The replaced text as it is (each line end its own); within one line, straight from it.
        std::string spanning;
        std::string_view old;
        if (hit.range.start.line == hit.range.end.line) {
            old = buffer.LineText(hit.range.start.line)
                      .substr(static_cast<size_t>(hit.range.start.col),
                              static_cast<size_t>(hit.range.end.col - hit.range.start.col));
        } else {
            spanning = buffer.CopyRange(hit.range.start, hit.range.end, 3);
            old = spanning;
        }
        std::string text;
        if (compiled.IsRegex())
            text = ExpandReplaceTemplate(replacement, hit.groups);
        else if (mask & kFindKeepCase)
            text = KeepCase(replacement, buffer.CopyRange(hit.range.start, hit.range.end, 0));
        else
            text = replacement;
        edits->Add(hit.range, old, text);
        if (edits->HeldBytes() + static_cast<uint64_t>(std::max<int64_t>(edits->Growth(), 0)) > room) {
            Trace("Replace all: %zu replacements would not fit in memory\n", edits->Count());
            result.failed = true;
            settings.replaceCount = 0;
            return result;
        }

        // The column of the match start once the replacements before it are made.
        const int startColumn = hit.range.start.line == next.at.line
                                    ? next.column + (hit.range.start.col - next.at.col)
                                    : hit.range.start.col;
        Continuation after;
        after.at = hit.range.end;
        const size_t lineEnd = text.find_last_of("\r\n");
        after.column = lineEnd != std::string::npos ? static_cast<int>(text.size() - lineEnd - 1)
                                                    : startColumn + static_cast<int>(text.size());
        if (!text.empty())
            after.charBefore = CharacterBefore(text, text.size(), doc.Encoding());
        else if (hit.range.start == next.at && next.charBefore != SearchStart::kDocumentChar)
            after.charBefore = next.charBefore;
        else if (hit.range.start.col == 0)
            after.charBefore = -1;
        else
            after.charBefore = CharacterBefore(buffer.LineText(hit.range.start.line),
                                               static_cast<size_t>(hit.range.start.col), doc.Encoding());
        next = after;
        if (next.at >= end)
            break;
    }
    result.stoppedByLimit = scanner.StoppedByLimit();
    const int count = static_cast<int>(edits->Count());
    settings.replaceCount = 0;
    if (count == 0)
        return result;
    edits->SetTargetView(view);
    if (!doc.Execute(std::move(edits))) {
        result.failed = true;
        return result;
    }
    result.count = count;
    settings.replaceCount = count;
    return result;
}

} // namespace korv
