// Reads the input as a line of UTF-8 text and checks what must always hold: the validator fed in
// pieces agrees with the whole; display and character columns agree with each other, never
// split a character and agree with the kept layout of a long line (through an edit); the caret
// steps forward and back to the same places; and the text goes through its conversions
// without losing a byte.
#include "FuzzInput.h"

#include "edit/CharSteps.h"
#include "platform/TextEncoding.h"
#include "platform/Utf8.h"
#include "view/LineColumns.h"
#include "view/TabLayout.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using korv::TextEncoding;
    using korv::fuzz::Check;
    if (size == 0)
        return 0;
    korv::fuzz::FuzzInput input(data, size);
    const size_t step = input.Byte() % 5 + 1;
    const int tabSize = input.Byte() % 9;
    std::string text(input.Rest().substr(0, 4096));
    const TextEncoding utf8 = TextEncoding::Utf8;

    korv::Utf8Validator validator;
    for (size_t at = 0; at < text.size(); at += step)
        validator.Feed(text.data() + at, std::min(step, text.size() - at));
    Check(validator.Finish() == korv::IsValidUtf8(text));

    const int length = static_cast<int>(text.size());
    const int width = korv::DisplayWidth(text, tabSize, utf8);
    korv::LineColumns columns;
    columns.Build(text, tabSize, utf8);
    int previous = -1;
    for (int col = 0; col <= length; col = korv::NextCharColumn(text, col, utf8)) {
        // Every caret stop is a character's start, and its column leads back to it.
        Check(korv::Utf8CharStart(text, static_cast<size_t>(col)) == static_cast<size_t>(col));
        const int display = korv::DisplayColumn(text, col, tabSize, utf8);
        Check(display >= previous && display <= width);
        Check(columns.DisplayColumn(text, col) == display);
        Check(korv::CharColumn(text, display, tabSize, utf8) == col || display == previous);
        if (col > 0)
            Check(korv::NextCharColumn(text, korv::PreviousCharColumn(text, col, utf8), utf8) == col);
        previous = display;
        if (col == length)
            break;
    }
    for (int display = 0; display <= width + 1; ++display) {
        const int col = korv::CharColumn(text, display, tabSize, utf8);
        Check(col >= 0 && col <= length);
        Check(columns.CharColumn(text, display) == col);
    }
    // An edit in the middle, followed by the kept layout.
    const int at = korv::PreviousCharColumn(text, length / 2, utf8);
    text.insert(static_cast<size_t>(at), "\xe6\x97\xa5\t");
    columns.Update(text, at, 0, 4);
    for (int col = 0; col <= static_cast<int>(text.size()); ++col)
        Check(columns.DisplayColumn(text, col) == korv::DisplayColumn(text, col, tabSize, utf8));

    // Windows-1252 bytes become characters and come back; UTF-8 passes as it is.
    std::string back;
    Check(korv::Utf8ToBytes(korv::BytesToUtf8(text, TextEncoding::Cp1252), TextEncoding::Cp1252, back));
    Check(back == text);
    Check(korv::Utf8ToBytes(text, utf8, back) && back == text);
    return 0;
}
