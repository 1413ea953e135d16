// A tags file as a generator (or a damaged disk) may leave it: reading never crashes, every
// container's members point back at it, every lookup answers tags of that name, and every
// search pattern becomes a regular expression that compiles.
#include "FuzzInput.h"

#include "tags/TagPattern.h"
#include "tags/TagsFileReader.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using korv::fuzz::Check;
    static const korv::TagLanguageMap languages = [] {
        korv::TagLanguageMap map;
        map.Add(".c", "C");
        map.Add(".h", "C++");
        map.Add(".cpp", "C++");
        map.Add(".java", "Java");
        map.Add(".py", "Python");
        return map;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    korv::TagsDatabase db;
    korv::ReadTagsText(text, languages, db);
    for (const korv::Tag* tag : db.TopClasses())
        Check(tag->parent == nullptr);
    for (const std::string& name : db.Names()) {
        for (const korv::Tag* tag : db.Lookup(name)) {
            Check(tag->ShortName() == name || tag->name == name);
            for (const korv::Tag* member : tag->members)
                Check(member->parent == tag);
            if (!tag->pattern.empty()) {
                const std::string line = tag->pattern;
                const auto at = [&](int) { return std::string_view(line); };
                korv::FindTagPatternLine(tag->pattern, 1, at);
            }
        }
    }
    (void)db.Dump();
    return 0;
}
