/*
 * Converts between a document's bytes and UTF-8 text. For UTF-8 documents the bytes pass through
 * unchanged in both directions. For Windows-1252, each byte of 0x80 or more is mapped through the
 * code-page table on the way in; on the way out, each decoded character is mapped back, and
 * conversion stops at the first character that has no byte.
 */
#include "platform/TextEncoding.h"

#include "platform/Cp1252.h"
#include "platform/Format.h"
#include "platform/Utf8.h"

namespace korv {

const char* EncodingName(TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? "UTF-8" : "Windows-1252";
}

const char* EncodingCharset(TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? "UTF-8" : "windows-1252";
}

std::string BytesToUtf8(std::string_view bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8)
        return std::string(bytes);
    std::string out;
    // The extra quarter leaves room for high bytes growing into two- or three-byte UTF-8 forms, so
    // mostly-ASCII text needs no reallocation.
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte < 0x80)
            out += c;
        else
            AppendUtf8(out, Cp1252ToUnicode(byte));
    }
    return out;
}

bool Utf8ToBytes(std::string_view text, TextEncoding encoding, std::string& out, char32_t* refused) {
    if (encoding == TextEncoding::Utf8) {
        out.assign(text);
        return true;
    }
    out.clear();
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const Utf8Char c = DecodeUtf8At(text, at);
        at += static_cast<size_t>(c.length);
        // An invalid UTF-8 byte decodes as one byte whose cp is the byte itself, so it is written
        // back unchanged instead of being refused.
        if (!c.valid) {
            out += static_cast<char>(c.cp);
            continue;
        }
        const int byte = UnicodeToCp1252(c.cp);
        if (byte < 0) {
            if (refused)
                *refused = c.cp;
            return false;
        }
        out += static_cast<char>(byte);
    }
    return true;
}

std::string RefusedCharMessage(char32_t cp, TextEncoding encoding) {
    std::string shown;
    AppendUtf8(shown, cp);
    // %04X pads to at least four hex digits: é (0xE9) shows as U+00E9, while a code point above
    // FFFF keeps all its digits.
    return StrFormat("The character \"%s\" (U+%04X) has no byte in %s, the encoding of this document, so it "
                     "was not inserted.\nSwitch the document to UTF-8 (View > Encoding) to use it.",
                     shown.c_str(), static_cast<unsigned>(cp), EncodingName(encoding));
}

} // namespace korv
