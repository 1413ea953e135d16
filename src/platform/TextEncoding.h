// The two ways a document's bytes are read as characters: UTF-8, or the single-byte Windows-1252
// code page. The bytes themselves never change with it; it decides what the view shows, how
// the caret steps, what typing and pasting insert and what a search compares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korv {

enum class TextEncoding : uint8_t {
    Utf8,
    Cp1252,
};

// "UTF-8" or "Windows-1252", as the status bar and the menu show it.
const char* EncodingName(TextEncoding encoding);
// The name a web page's charset gives it: "UTF-8" or "windows-1252".
const char* EncodingCharset(TextEncoding encoding);

// The characters of `bytes` as UTF-8 text (what other programs are given). Bytes that are not
// valid UTF-8 in a UTF-8 document pass unchanged.
std::string BytesToUtf8(std::string_view bytes, TextEncoding encoding);
// The bytes of a UTF-8 text in the encoding. False when the text holds a character the encoding
// cannot write (Windows-1252 knows 251 characters): `refused` is the first such, `out` is left
// unfinished. Bytes that are not valid UTF-8 are taken as they are.
bool Utf8ToBytes(std::string_view text, TextEncoding encoding, std::string& out, char32_t* refused = nullptr);

// The message for a character the document's encoding cannot hold.
std::string RefusedCharMessage(char32_t cp, TextEncoding encoding);

} // namespace korv
