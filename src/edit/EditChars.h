// Character classes and case as the editing commands see them: word characters come from the
// document's language (letters, digits and "_" without one); letters include the accented
// letters of the Windows-1252 code page, and in a UTF-8 document the letters, marks and digits
// of every script.
#pragma once

#include "platform/TextEncoding.h"

#include <string>
#include <string_view>

namespace korv {

class CLanguage;

bool IsBlankChar(char c); // space or tab
// Any punctuation but "_".
bool IsPunctChar(char c);
bool IsWordCharFor(const CLanguage* language, char c);

bool IsUpperLetter(char c);
bool IsLowerLetter(char c);
char ToUpperChar(char c);
char ToLowerChar(char c);

// The character that starts at byte `col` of a line (a byte in Windows-1252, a whole character
// in UTF-8), by the editor's word rule (syntax/WordChars.h): beyond ASCII, every character that
// is no letter, mark or digit (and no space) counts as punctuation, and so does a byte that is
// not valid UTF-8.
bool IsWordCharAt(const CLanguage* language, std::string_view text, int col, TextEncoding encoding);
bool IsPunctCharAt(std::string_view text, int col, TextEncoding encoding);

std::string UpperText(std::string_view text, TextEncoding encoding);
std::string LowerText(std::string_view text, TextEncoding encoding);
// The first character and every one after white space upper case, every other lower case.
std::string CapitaliseText(std::string_view text, TextEncoding encoding);
std::string ToggleCaseText(std::string_view text, TextEncoding encoding);

} // namespace korv
