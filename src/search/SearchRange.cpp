/*
 * Runs a single search over one range. It resolves the option mask, rejects an empty pattern or
 * one that is not usable, builds a SearchPattern that lives only for this call, and lets a
 * SearchScanner choose between the first match and the last.
 */
#include "search/SearchRange.h"

#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "search/FindOptions.h"
#include "search/FindSettings.h"
#include "search/SearchPattern.h"

namespace korv {

SearchOutcome SearchRange(const LineBuffer& buffer, std::string_view pattern, TEXTPOS start, TEXTPOS end,
                          int mask, SearchHit* hit) {
    SearchOutcome outcome;
    // A mask of -1 is resolved before anything else, so every flag tested below is a real setting.
    mask = AppFindSettings().Resolve(mask);
    if (pattern.empty()) {
        outcome.badPattern = true;
        return outcome;
    }
    // An invalid or empty range leaves found and badPattern both false, so the caller sees an
    // ordinary miss.
    if (!buffer.IsValidRange(start, end) || start == end)
        return outcome;
    const SearchPattern compiled(pattern, mask);
    if (!compiled.IsUsable()) {
        outcome.badPattern = true;
        return outcome;
    }
    SearchScanner scanner(buffer, compiled, start, end);
    // A regular expression always takes the first match, whatever the direction flag says.
    if (compiled.IsRegex() || (mask & kFindDown))
        outcome.found = scanner.FindFirst(hit);
    else
        outcome.found = scanner.FindLast(hit);
    outcome.stoppedByLimit = scanner.StoppedByLimit();
    return outcome;
}

SearchOutcome SearchRange(const CTextDoc& doc, std::string_view pattern, TEXTPOS start, TEXTPOS end, int mask,
                          SearchHit* hit) {
    // The document's encoding is added to the mask, so the pattern knows whether to read the text
    // as UTF-8.
    return SearchRange(doc.Buffer(), pattern, start, end, mask | EncodingFindFlag(doc.Encoding()), hit);
}

} // namespace korv
