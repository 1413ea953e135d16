/*
 * Turns byte strings into Qt text, one character per byte through the Windows-1252 table, or
 * through UTF-8 when the document is UTF-8.
 */
#include "ui/Cp1252.h"

#include "platform/Cp1252.h"

namespace korv {

QChar Cp1252Char(unsigned char byte) {
    return QChar(static_cast<char16_t>(Cp1252ToUnicode(byte)));
}

QString FromDocumentBytes(std::string_view bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8)
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return FromCp1252(bytes);
}

QString FromCp1252(std::string_view bytes) {
    QString out;
    // Each input byte gives exactly one character, so the size is known in advance.
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (char c : bytes)
        out.append(Cp1252Char(static_cast<unsigned char>(c)));
    return out;
}

} // namespace korv
