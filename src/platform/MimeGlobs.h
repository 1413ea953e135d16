// The file-name patterns of the shared MIME database ("globs2" of each data folder): which MIME
// type a file name has, and which patterns a type claims.
#pragma once

#include <string>
#include <vector>

namespace korv {

class MimeGlobs {
public:
    // Reads $XDG_DATA_HOME/mime/globs2, then each of $XDG_DATA_DIRS; the user's folder first.
    void Load();
    // Reads one "globs2" text (tests); adds to what was read before.
    void AddText(const std::string& text);

    // The type of a file that ends in `extension` (".c") or, for a name without a dot
    // ("Makefile"), of a file of exactly that name. Only literal patterns ("*.c", "Makefile") count;
    // a case-sensitive pattern must match exactly, others without regard to case; the greatest
    // weight wins, then the first folder. "" when no pattern matches.
    std::string TypeOf(const std::string& extensionOrName) const;
    // The extensions (".c") and whole names ("Makefile") whose literal patterns give `type`, in
    // the order read, each once.
    std::vector<std::string> NamesOf(const std::string& type) const;

private:
    struct Glob {
        int weight;
        std::string type;
        std::string name; // ".c" for "*.c", "Makefile" for "Makefile"
        bool caseSensitive;
    };
    std::vector<Glob> m_globs;
};

// The name a literal pattern stands for: "*.c" -> ".c", "Makefile" -> "Makefile"; "" for a pattern
// with wildcards anywhere else.
std::string LiteralGlobName(const std::string& pattern);

} // namespace korv
