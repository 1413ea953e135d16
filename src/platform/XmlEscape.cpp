/*
 * Turns arbitrary byte strings into XML attribute text. CarriedLength decides, sequence by
 * sequence, what XML 1.0 can hold. XmlEscape escapes markup and whitespace and puts U+FFFD in
 * place of anything else. XmlCanCarry reports whether that lossy step would happen, and
 * XmlAttribute uses it to decide whether to append the hexadecimal companion attribute.
 */
#include "platform/XmlEscape.h"

#include "platform/PasswordCipher.h"

namespace korv {
namespace {

// The length of the well-formed UTF-8 sequence at `at` that XML 1.0 allows as a character, or 0.
size_t CarriedLength(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // Of the bytes below 0x20, only tab, LF and CR are XML characters; every byte from 0x20 up is
    // accepted.
    if (lead < 0x80)
        return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ? 1 : 0;
    size_t length;
    unsigned long code;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3f);
    }
    // Indexed by sequence length, this is the smallest code point each length may encode, so
    // overlong forms are refused.
    const unsigned long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Surrogates and U+FFFE and U+FFFF are not XML characters either. Example: EF BF BE decodes to
    // FFFE and gives 0.
    if (code < smallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) || code == 0xfffe ||
        code == 0xffff)
        return 0;
    return length;
}

} // namespace

std::string XmlEscape(const std::string& value) {
    std::string out;
    out.reserve(value.size() + value.size() / 8);
    for (size_t at = 0; at < value.size();) {
        const size_t length = CarriedLength(value, at);
        if (length == 0) {
            // One replacement is written per rejected byte, and the next byte is then tried as a
            // fresh start; for example, a lone C3 followed by "A" gives U+FFFD then "A".
            out += "\xef\xbf\xbd";
            ++at;
            continue;
        }
        // Multi-byte characters never need escaping and are copied as they are.
        if (length > 1) {
            out.append(value, at, length);
            at += length;
            continue;
        }
        switch (value[at]) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '"':
            out += "&quot;";
            break;
        // These are written as references because an XML parser turns literal tab, CR and LF in
        // attribute values into spaces.
        case '\t':
            out += "&#9;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            out += value[at];
        }
        ++at;
    }
    return out;
}

bool XmlCanCarry(const std::string& value) {
    for (size_t at = 0; at < value.size();) {
        const size_t length = CarriedLength(value, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string XmlAttribute(const std::string& name, const std::string& value) {
    std::string out = name + "=\"" + XmlEscape(value) + "\"";
    // The escaped value stays readable, and the hexadecimal companion holds the exact bytes that
    // the escape lost.
    if (!XmlCanCarry(value))
        out += " " + name + kXmlRawSuffix + "=\"" + PasswordCipher::ToHex(value) + "\"";
    return out;
}

} // namespace korv
