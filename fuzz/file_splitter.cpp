// Splits the input into lines, whole and in pieces whose sizes come from the input's first byte,
// and checks what must always hold: both ways give the same lines, kinds and file type, and
// writing the lines back gives the input byte for byte.
#include "FuzzInput.h"

#include "document/DocumentWriter.h"
#include "document/LineBuffer.h"
#include "document/LineSplitter.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using korv::fuzz::Check;
    if (size == 0)
        return 0;
    korv::fuzz::FuzzInput input(data, size);
    const size_t step = input.Byte() % 7 + 1;
    const std::string_view rest = input.Rest();
    const char* text = rest.data();
    const size_t length = rest.size();

    korv::LineBuffer whole;
    const int type = korv::SplitIntoLines(whole, text, length);
    Check(type >= 0);
    whole.CheckInvariants();

    korv::LineBuffer pieces;
    korv::LineSplitter splitter(pieces);
    for (size_t at = 0; at < length; at += step) {
        Check(splitter.Feed(text + at, std::min(step, length - at)));
    }
    Check(splitter.Finish() && splitter.FileType() == type && pieces.LineCount() == whole.LineCount());
    pieces.CheckInvariants();
    for (int line = 0; line < whole.LineCount(); ++line) {
        Check(whole.LineText(line) == pieces.LineText(line) &&
              whole.LineEndKind(line) == pieces.LineEndKind(line));
    }
    // Each line keeps its own end in a "Binary" file; in the others every end is the type's.
    Check(korv::DocumentText(whole, type) == rest);
    return 0;
}
