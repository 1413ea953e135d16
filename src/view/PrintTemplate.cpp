/*
 * Expands a header or footer template. ExpandTemplate cuts the template into left, centre and
 * right parts, then Replace substitutes the codes of each part in one left-to-right pass.
 */
#include "view/PrintTemplate.h"

#include "platform/Format.h"

namespace korv {

namespace {

std::string Limited(const std::string& text) {
    return text.size() > kTemplateDateLimit ? text.substr(0, kTemplateDateLimit) : text;
}

std::string Replace(const std::string& part, const TemplateValues& values) {
    std::string out;
    out.reserve(part.size());
    for (size_t i = 0; i < part.size(); ++i) {
        if (part[i] != '%' || i + 1 == part.size()) {
            out += part[i];
            continue;
        }
        switch (part[i + 1]) {
        case 'f':
            out += values.fileName;
            break;
        case 'p':
            out += values.path;
            break;
        case 'n':
            out += StrFormat("%d", values.page);
            break;
        case 'd':
            out += Limited(values.shortDate);
            break;
        case 'D':
            out += Limited(values.longDate);
            break;
        case 't':
            out += Limited(values.time);
            break;
        // An unknown code keeps its '%' and leaves the next character for the next step, so "%%f"
        // gives "%" followed by the file name.
        default:
            out += part[i];
            continue;
        }
        ++i;
    }
    return out;
}

} // namespace

TemplateParts ExpandTemplate(const std::string& text, const TemplateValues& values) {
    std::string before = text;
    std::string right;
    // A "%c" that comes after the "%r" stays in the right part as literal text. The default "%c%f"
    // leaves the left part empty and centres the file name.
    if (size_t r = text.find("%r"); r != std::string::npos) {
        before = text.substr(0, r);
        right = text.substr(r + 2);
    }
    std::string left = before;
    std::string centre;
    if (size_t c = before.find("%c"); c != std::string::npos) {
        left = before.substr(0, c);
        centre = before.substr(c + 2);
    }
    return {Replace(left, values), Replace(centre, values), Replace(right, values)};
}

} // namespace korv
