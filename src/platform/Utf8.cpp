/*
 * Decodes, locates and validates UTF-8, with DecodeUtf8Slow as the one decoder underneath.
 * CheckPiece builds whole-buffer validation on it, skipping ASCII runs with SSE2 when the build
 * has it. IsValidUtf8 checks a single buffer. Utf8Validator extends this to a stream by carrying
 * up to three bytes of a cut-off sequence from one Feed call to the next.
 */
#include "platform/Utf8.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korv {

Utf8Char DecodeUtf8Slow(const unsigned char* p, size_t available) {
    const unsigned char lead = p[0];
    const Utf8Char invalid{lead, 1, false};
    int length = 0;
    char32_t cp = 0;
    char32_t least = 0;
    // Lead bytes C0 and C1 could only start overlong two-byte forms, and F5 to FF could only start
    // code points past U+10FFFF, so all of them fall to the final else and are refused before any
    // continuation byte is read.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        least = 0x10000;
    } else {
        return invalid;
    }
    // A sequence cut off by the end of the readable bytes is invalid here; the caller sees a
    // one-byte character.
    if (available < static_cast<size_t>(length))
        return invalid;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return invalid;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Example: E0 80 80 decodes to 0, below the 0x800 a three-byte form needs, so it is overlong
    // and refused. ED A0 80 decodes to D800, a surrogate, and is refused too.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return invalid;
    return {cp, length, true};
}

size_t Utf8CharStart(std::string_view text, size_t at) {
    // A byte that is not a continuation byte, or a position at or past the end, already starts its
    // own character.
    if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
        return at;
    // A sequence is at most four bytes, so its lead is at most three back. Example: in E2 82 AC
    // with at=2, back=2 reaches E2, which decodes to three bytes ending past 2, so 0 is answered.
    for (size_t back = 1; back <= 3 && back <= at; ++back) {
        const size_t lead = at - back;
        const auto byte = static_cast<unsigned char>(text[lead]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const Utf8Char c = DecodeUtf8At(text, lead);
        // When the lead's valid sequence ends at or before `at`, or the lead is invalid, `at` is a
        // stray continuation byte and counts as its own character.
        return c.valid && lead + static_cast<size_t>(c.length) > at ? lead : at;
    }
    // Three continuation bytes in a row with no lead within reach: `at` stands alone.
    return at;
}

size_t IncompleteUtf8Tail(std::string_view text) {
    for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        // Example: text ending in F0 9F, where back=2 reaches F0: needed is 4, which is more than
        // 2, so 2 bytes are unfinished. A text ending in E2 82 AC gives needed 3, which is not
        // more than back=3, so the answer is 0.
        const size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        // Only leads C2 to F4 can begin a valid sequence; any other byte there means no unfinished
        // tail.
        return byte >= 0xC2 && byte <= 0xF4 && needed > back ? back : 0;
    }
    return 0;
}

size_t SkipPlainAscii(const char* data, size_t from, size_t end) {
    size_t at = from;
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi8('\t');
    // movemask gathers each byte's top bit. OR-ing the chunk with the tab comparison (all ones on
    // a tab) sets the top bit for tabs too. The lowest set bit, found with ctz, is then the first
    // byte to stop at.
    while (at + 16 <= end) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const int mask = _mm_movemask_epi8(_mm_or_si128(chunk, _mm_cmpeq_epi8(chunk, tab)));
        if (mask != 0)
            return at + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        at += 16;
    }
#endif
    // Handles the last fewer than 16 bytes, or every byte when built without SSE2.
    while (at < end) {
        const auto byte = static_cast<unsigned char>(data[at]);
        if (byte >= 0x80 || byte == '\t')
            return at;
        ++at;
    }
    return end;
}

namespace {

// The first byte of 0x80 or more at or after `at`, else `end`.
size_t SkipAscii(const unsigned char* data, size_t at, size_t end) {
#if defined(__SSE2__)
    // The OR of four 16-byte loads has a top bit set only if one of the 64 bytes is 0x80 or more.
    // On a hit the loop breaks, and the 16-byte loop below finds the exact byte.
    while (at + 64 <= end) {
        const auto* p = reinterpret_cast<const __m128i*>(data + at);
        const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)),
                                         _mm_or_si128(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3)));
        if (_mm_movemask_epi8(any) != 0)
            break;
        at += 64;
    }
    while (at + 16 <= end) {
        const int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)));
        if (mask != 0)
            return at + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        at += 16;
    }
#endif
    while (at < end && data[at] < 0x80)
        ++at;
    return at;
}

// Checks whole sequences of data[0, size); answers how many bytes at the end form the start of a
// sequence that may go on in the next piece (0-3), or -1 when something is invalid.
int CheckPiece(const unsigned char* data, size_t size) {
    size_t at = 0;
    while (true) {
        at = SkipAscii(data, at, size);
        if (at >= size)
            return 0;
        const Utf8Char c = DecodeUtf8Slow(data + at, size - at);
        if (c.valid) {
            at += static_cast<size_t>(c.length);
            continue;
        }
        // Cut off by the end of the piece: valid so far if the bytes there could still start
        // a sequence.
        const size_t left = size - at;
        // DecodeUtf8Slow had four bytes available and still refused, so this is a real error, not
        // a cut-off.
        if (left >= 4)
            return -1;
        unsigned char padded[4] = {};
        std::memcpy(padded, data + at, left);
        const unsigned char lead = padded[0];
        // Example: lead E2 with one byte left gives needed 3; since 1 < 3 the sequence may still
        // go on in the next piece.
        const size_t needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // All the bytes the lead calls for were present and the sequence was still invalid.
        if (left >= needed)
            return -1;
        // Complete it with the smallest continuation bytes that make it valid, if any do.
        for (unsigned char second = 0x80; second <= 0xBF; ++second) {
            // With one byte left, every second byte is tried in turn. With two or three left, the
            // second byte is fixed, so a single trial decides and the loop breaks after it.
            if (left >= 2 && second != padded[1])
                continue;
            // Examples: lead E0 alone fails with E0 80 80 (overlong), and the loop goes on until
            // E0 A0 80 is valid, answering 1. F4 90 gives F4 90 80 80, past U+10FFFF, so the
            // answer is -1.
            unsigned char trial[4] = {padded[0], second, 0x80, 0x80};
            if (left >= 3)
                trial[2] = padded[2];
            if (DecodeUtf8Slow(trial, needed).valid)
                return static_cast<int>(left);
            if (left >= 2)
                break;
        }
        // No continuation bytes make the start valid; for example ED A0 would always be a
        // surrogate.
        return -1;
    }
}

} // namespace

void Utf8Validator::Feed(const char* data, size_t size) {
    // Once invalid, the stream stays invalid, and later pieces are not looked at.
    if (!m_valid || size == 0)
        return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    size_t at = 0;
    if (m_pendingLength > 0) {
        // Finish the sequence the last piece cut off.
        unsigned char joined[4] = {};
        std::memcpy(joined, m_pending, static_cast<size_t>(m_pendingLength));
        // At most four bytes are joined: the pending ones plus as many of this piece's bytes as
        // still fit.
        const size_t take = std::min<size_t>(size, static_cast<size_t>(4 - m_pendingLength));
        std::memcpy(joined + m_pendingLength, bytes, take);
        const size_t joinedLength = static_cast<size_t>(m_pendingLength) + take;
        const Utf8Char c = DecodeUtf8Slow(joined, joinedLength);
        if (!c.valid) {
            // A piece too small to finish it: still a valid start.
            if (take == size && CheckPiece(joined, joinedLength) == static_cast<int>(joinedLength)) {
                std::memcpy(m_pending, joined, joinedLength);
                m_pendingLength = static_cast<int>(joinedLength);
                return;
            }
            m_valid = false;
            return;
        }
        // Skips the bytes of this piece that the finished sequence used. Example: pending E2 and
        // piece 82 AC 41 decode to a length of 3, so checking resumes at 2.
        at = static_cast<size_t>(c.length - m_pendingLength);
        m_pendingLength = 0;
    }
    const int tail = CheckPiece(bytes + at, size - at);
    if (tail < 0) {
        m_valid = false;
        return;
    }
    // Keeps the cut-off tail (0 to 3 bytes) so the next Feed can finish it; Finish reports it as
    // invalid if none comes.
    m_pendingLength = tail;
    std::memcpy(m_pending, bytes + size - static_cast<size_t>(tail), static_cast<size_t>(tail));
}

bool IsValidUtf8(std::string_view text) {
    // Valid only when CheckPiece finds no error and no unfinished tail.
    return CheckPiece(reinterpret_cast<const unsigned char*>(text.data()), text.size()) == 0;
}

// Writes the 1- to 4-byte form chosen by the code point's range. Example: U+20AC is below 0x10000,
// so it becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace korv
