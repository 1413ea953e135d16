// The desktop's files as the associations and printing read them: MIME globs, desktop entries
// and their command lines, stored margins and header templates. Nothing may crash; an argument
// escaped for a desktop entry must read back as the same single word.
#include "FuzzInput.h"

#include "platform/DesktopEntry.h"
#include "platform/MimeGlobs.h"
#include "view/PageSetup.h"
#include "view/PrintTemplate.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using korv::fuzz::Check;
    korv::fuzz::FuzzInput input(data, size);
    const std::string name = input.TextToNul(64);
    const std::string text = input.TextToNul(1 << 16);

    korv::MimeGlobs globs;
    globs.AddText(text);
    const std::string type = globs.TypeOf(name);
    if (!type.empty())
        Check(!globs.NamesOf(type).empty());

    const auto keys = korv::ReadDesktopEntry(text);
    for (const auto& [key, value] : keys) {
        korv::SplitDesktopExec(value);
        korv::DesktopExecProgramName(value);
    }
    korv::SplitDesktopExec(text);

    // Any path but one with a NUL or a line break survives the escaping.
    if (name.find_first_of("\n\r") == std::string::npos)
        Check(korv::SplitDesktopExec(korv::DesktopExecArgument(name) + " %F") ==
              std::vector<std::string>{name});

    double margin = 0;
    if (korv::ParseMargin(name, margin)) {
        Check(std::isfinite(margin));
        double back = 0;
        Check(korv::ParseMargin(korv::FormatMargin(margin), back));
    }

    korv::TemplateValues values;
    values.fileName = name;
    values.path = text.substr(0, 256);
    const korv::TemplateParts parts = korv::ExpandTemplate(text, values);
    Check(parts.left.size() + parts.centre.size() + parts.right.size() <=
          text.size() * (name.size() + 300) + 1);
    return 0;
}
