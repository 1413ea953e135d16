// The record a second start sends to the running editor: the identifier 0x09293499, the length
// of the command-line text and the text itself (no terminating zero). Both numbers travel as
// 32-bit little-endian values; the answer is one byte, 1 when the command line was processed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korv {

inline constexpr uint32_t kHandOverId = 0x09293499;
// A longer text is refused: a command line of 128 words never comes near it.
inline constexpr uint32_t kMaxHandOverLength = 1u << 20;

std::string EncodeHandOver(const std::string& commandLine, uint32_t identifier = kHandOverId);

// Reads a record as its bytes arrive.
class HandOverReader {
public:
    enum class State { NeedMore, Complete, ForeignId, TooLong };

    // Takes more bytes; bytes after a complete record are ignored.
    State Feed(const char* data, size_t length);
    State Current() const { return m_state; }
    uint32_t Identifier() const { return m_identifier; }
    const std::string& CommandLine() const { return m_text; }

private:
    State m_state = State::NeedMore;
    std::string m_header;
    uint32_t m_identifier = 0;
    uint32_t m_length = 0;
    std::string m_text;
};

} // namespace korv
