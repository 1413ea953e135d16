/*
 * Writes and reads the hand-over record. EncodeHandOver lays out the two little-endian numbers and
 * then the text. HandOverReader::Feed collects the 8-byte header and then the text, however the
 * bytes are split across calls, and stops at the first final state.
 */
#include "platform/HandOver.h"

#include <algorithm>

namespace korv {
namespace {

void PutNumber(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t GetNumber(const std::string& in, size_t at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return value;
}

} // namespace

std::string EncodeHandOver(const std::string& commandLine, uint32_t identifier) {
    std::string out;
    PutNumber(out, identifier);
    PutNumber(out, static_cast<uint32_t>(commandLine.size()));
    out += commandLine;
    return out;
}

HandOverReader::State HandOverReader::Feed(const char* data, size_t length) {
    while (length > 0 && m_state == State::NeedMore) {
        if (m_header.size() < 8) {
            size_t take = std::min(length, 8 - m_header.size());
            m_header.append(data, take);
            data += take;
            length -= take;
            // A header split over calls waits here, and its partial bytes stay in m_header for the
            // next Feed.
            if (m_header.size() < 8)
                break;
            m_identifier = GetNumber(m_header, 0);
            m_length = GetNumber(m_header, 4);
            if (m_identifier != kHandOverId)
                m_state = State::ForeignId;
            else if (m_length > kMaxHandOverLength)
                m_state = State::TooLong;
            else if (m_length == 0)
                m_state = State::Complete;
            // This returns to the loop test, which stops at once if the header set a final state,
            // so no text is read for a foreign or too-long record.
            continue;
        }
        size_t take = std::min<size_t>(length, m_length - m_text.size());
        m_text.append(data, take);
        data += take;
        length -= take;
        if (m_text.size() == m_length)
            m_state = State::Complete;
    }
    return m_state;
}

} // namespace korv
