// Attribute values as XML files are written by hand: the five markup characters escaped, tab, CR
// and LF as character references (an attribute value would otherwise come back with blanks), and
// what XML cannot carry at all (control characters, bytes that are not UTF-8) kept losslessly in a
// companion attribute "NAME-raw" holding the value's bytes in hexadecimal. XmlDocument folds such
// a companion back over its attribute, so every value written reads back as it was.
#pragma once

#include <string>

namespace korv {

// "&" "<" ">" "'" and the double quote (in that order), then "&#9;" "&#10;" "&#13;"; a byte that
// XML cannot carry becomes U+FFFD.
std::string XmlEscape(const std::string& value);
// Whether XmlEscape gives back the value exactly once read.
bool XmlCanCarry(const std::string& value);
// `name="value"`, followed by ` name-raw="hex"` when the value cannot be carried.
std::string XmlAttribute(const std::string& name, const std::string& value);

// The suffix of the companion attribute.
inline constexpr const char* kXmlRawSuffix = "-raw";

} // namespace korv
