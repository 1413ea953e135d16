// Searches and replaces with patterns and texts read from the input: plain and regular
// expressions, any options, tiny windows. Checks what must always hold: a match lies inside its
// range, a plain match reads back as the pattern, the windowed search and the search of the
// range copied out whole agree, and one undo of a replace-all gives back the document's bytes.
#include "FuzzInput.h"

#include "document/CTextDoc.h"
#include "document/DocumentWriter.h"
#include "document/LineBuffer.h"
#include "search/FindOptions.h"
#include "search/ReplaceAll.h"
#include "search/SearchPattern.h"
#include "search/SearchRange.h"
#include "search/SearchScanner.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using korv::fuzz::Check;

korv::TEXTPOS Position(const korv::LineBuffer& buffer, uint8_t a, uint8_t b) {
    const int line = buffer.LineCount() ? a % buffer.LineCount() : 0;
    return {line, b % (buffer.LineLength(line) + 1)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korv::fuzz::FuzzInput input(data, size);
    const int mask = input.Byte();
    const uint8_t window = input.Byte();
    korv::SearchScanner::SetWindowSizes(1 + window % 16, 1 + window % 16 + window / 16 * 8);
    korv::SearchScanner::SetDefaultTimeBudget(0.5);
    const std::string pattern = input.TextToNul(64);
    const std::string replacement = input.TextToNul(32);
    const std::string text = input.TextToNul(2048);

    korv::CTextDoc doc;
    korv::LineBuffer& buffer = doc.Buffer();
    buffer.InsertText({0, 0}, text);
    korv::TEXTPOS start = Position(buffer, input.Byte(), input.Byte());
    korv::TEXTPOS end = Position(buffer, input.Byte(), input.Byte());
    if (end < start)
        std::swap(start, end);
    if (input.Byte() & 1)
        end = {-1, 0};

    korv::SearchHit hit;
    const korv::SearchOutcome outcome = korv::SearchRange(buffer, pattern, start, end, mask, &hit);
    if (outcome.found) {
        const korv::TEXTPOS last = end.line < 0 ? buffer.LastPosition() : end;
        Check(start <= hit.range.start && hit.range.start <= hit.range.end && hit.range.end <= last);
        if (!(mask & korv::kFindRegex)) {
            std::string found = buffer.CopyRange(hit.range.start, hit.range.end, 0);
            std::string want = pattern;
            if (mask & korv::kFindIgnoreCase) {
                for (char& c : found)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                for (char& c : want)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            Check(found == want);
        }
    }
    // The same search in one window holding the whole range.
    korv::SearchScanner::SetWindowSizes(1 << 20, 1 << 20);
    korv::SearchHit whole;
    const korv::SearchOutcome again = korv::SearchRange(buffer, pattern, start, end, mask, &whole);
    if (!outcome.stoppedByLimit && !again.stoppedByLimit) {
        Check(again.found == outcome.found);
        Check(!outcome.found || whole.range == hit.range);
    }
    korv::SearchScanner::SetWindowSizes(1 + window % 16, 1 + window % 16 + window / 16 * 8);

    const std::string before = korv::DocumentText(buffer, 3);
    const korv::ReplaceAllResult result = korv::ReplaceAll(doc, pattern, replacement, {start, end}, mask);
    if (result.count > 0) {
        Check(doc.Undo());
        Check(korv::DocumentText(doc.Buffer(), 3) == before);
    }
    buffer.CheckInvariants();
    doc.GetUndoManager().CheckInvariants();
    korv::SearchScanner::SetWindowSizes(16 * 1024, 4 * 1024 * 1024);
    return 0;
}
