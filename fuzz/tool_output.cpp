// Tool output as a pane receives it: the bytes in pieces whose sizes come from the input, through
// the UTF-8 carry and into a pane, then every line parsed as a compiler line and as a
// find-in-files result. Nothing may crash; the carry hands on every byte exactly once, and the
// pane holds the same lines whatever the pieces were.
#include "FuzzInput.h"

#include "tools/OutputChannel.h"
#include "tools/OutputPane.h"
#include "tools/ToolArgs.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using korv::fuzz::Check;
    if (size == 0)
        return 0;
    korv::fuzz::FuzzInput input(data, size);
    const size_t step = input.Byte() % 13 + 1;
    const std::string text(input.Rest());

    korv::Utf8Carry carry;
    korv::OutputPane pieces("pieces");
    pieces.SetPatterns("^([^:]+):[0-9]+", "^[^:]+:([0-9,]+)");
    pieces.SetFindResults(true);
    std::string handed;
    for (size_t at = 0; at < text.size(); at += step) {
        const std::string piece = carry.Take(std::string_view(text).substr(at, step));
        handed += piece;
        pieces.Append(piece);
    }
    const std::string rest = carry.Flush();
    handed += rest;
    pieces.Append(rest);
    Check(handed == text);

    korv::OutputPane whole("whole");
    whole.Append(text);
    Check(whole.LineCount() == pieces.LineCount());
    for (size_t i = 0; i < pieces.LineCount(); ++i) {
        Check(whole.Line(i) == pieces.Line(i));
        korv::OutputLocation location;
        if (pieces.Parse(i, location))
            Check(location.line >= 1 && !location.file.empty());
    }
    korv::OutputLocation location;
    while (pieces.Next(location))
        Check(location.line >= 1);
    // The stored argument text of a tool, split and expanded.
    korv::PlaceholderValues values;
    values.documentPath = "/a/%p b.c";
    for (const std::string& word : korv::BuildArgumentWords(text, values))
        Check(word.size() <= text.size() * 12 + 16);
    return 0;
}
