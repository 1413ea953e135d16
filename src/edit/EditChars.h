// Character classes and case as the editing commands see them: word characters come from the
// document's language (letters, digits and "_" without one); letters include the accented
// letters of the Windows-1252 code page the view shows.
#pragma once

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

std::string UpperText(std::string_view text);
std::string LowerText(std::string_view text);
// The first character and every one after white space upper case, every other lower case.
std::string CapitaliseText(std::string_view text);
std::string ToggleCaseText(std::string_view text);

} // namespace korv
