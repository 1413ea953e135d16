// Splits the input into lines, whole and in pieces whose sizes come from the input's first byte,
// and checks what must always hold: both ways give the same lines, kinds and file type, and
// writing the lines back gives the input byte for byte.
#include "document/DocumentWriter.h"
#include "document/LineBuffer.h"
#include "document/LineSplitter.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t step = data[0] % 7 + 1;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;

    korv::LineBuffer whole;
    const int type = korv::SplitIntoLines(whole, text, length);
    if (type < 0)
        std::abort();

    korv::LineBuffer pieces;
    korv::LineSplitter splitter(pieces);
    for (size_t at = 0; at < length; at += step) {
        if (!splitter.Feed(text + at, std::min(step, length - at)))
            std::abort();
    }
    if (!splitter.Finish() || splitter.FileType() != type || pieces.LineCount() != whole.LineCount())
        std::abort();
    for (int line = 0; line < whole.LineCount(); ++line) {
        if (whole.LineText(line) != pieces.LineText(line) ||
            whole.LineEndKind(line) != pieces.LineEndKind(line))
            std::abort();
    }
    // Each line keeps its own end in a "Binary" file; in the others every end is the type's.
    if (korv::DocumentText(whole, type) != std::string(text, length))
        std::abort();
    return 0;
}
