// The header and footer templates of printing: a line split into a left, a centred and a
// right-aligned part, with codes for the file, the page and the moment of printing.
#pragma once

#include <string>

namespace korv {

// What the codes stand for on one page.
struct TemplateValues {
    std::string fileName;  // %f: the file name alone
    std::string path;      // %p: the full path
    int page = 1;          // %n
    std::string shortDate; // %d: the user's short date format
    std::string longDate;  // %D: the user's long date format
    std::string time;      // %t: the user's time format without seconds
};

struct TemplateParts {
    std::string left;
    std::string centre;
    std::string right;

    bool operator==(const TemplateParts&) const = default;
};

// Dates and times are cut to this many characters.
inline constexpr size_t kTemplateDateLimit = 79;

// Splits at the first "%r" (the rest is right-aligned), then what comes before it at the first
// "%c" (the rest centred, the start left-aligned), and only then replaces the codes of each part
// in one pass, so that a file name holding "%r" or "%d" stays as it is. A "%" before any other
// character is kept as written.
TemplateParts ExpandTemplate(const std::string& text, const TemplateValues& values);

} // namespace korv
