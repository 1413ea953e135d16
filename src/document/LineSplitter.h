// Splits file bytes into lines as they arrive, appending each line straight into a LineBuffer,
// and works out the file type: the kind of the first line end, or "Binary" once a second kind is
// seen. The bytes may come in pieces of any size; a line or a "\r\n" pair may straddle two.
#pragma once

#include "document/LineEnd.h"

#include <cstddef>
#include <string>

namespace korv {

class LineBuffer;

class LineSplitter {
public:
    // The buffer is cleared first.
    explicit LineSplitter(LineBuffer& buffer);

    // False when the buffer cannot take a line (out of memory, a line over 2 GiB, too many
    // lines); the buffer then holds the lines before it and the splitter stops.
    bool Feed(const char* data, size_t size);
    // Appends the open line, or the empty last line after a final line end. False as for Feed.
    bool Finish();

    // The type so far: kLineEndNone while no line end has been seen (Finish turns that into
    // kLineEndUnix).
    LineEndKind FileType() const { return m_fileType; }

private:
    bool Emit(const char* data, size_t size, LineEndKind kind);
    void NoteKind(LineEndKind kind);

    LineBuffer& m_buffer;
    // The start of a line whose end has not arrived yet.
    std::string m_carry;
    bool m_lineOpen = false;
    // The last piece ended in "\r": its kind depends on the next byte.
    bool m_pendingCR = false;
    // The last byte seen was a line end.
    bool m_lastWasEnd = false;
    bool m_failed = false;
    LineEndKind m_fileType = kLineEndNone;
};

// Splits a whole text at once (decrypted text, tests, fuzzing). Answers the file type, or -1
// when the buffer could not take a line.
int SplitIntoLines(LineBuffer& buffer, const char* data, size_t size);

} // namespace korv
