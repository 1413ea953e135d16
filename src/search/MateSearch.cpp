#include "search/MateSearch.h"

#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "platform/Trace.h"
#include "syntax/CLanguage.h"
#include "syntax/MatchRule.h"
#include "syntax/RegexPattern.h"

#include <algorithm>
#include <bitset>
#include <optional>
#include <string>
#include <string_view>

namespace korv {

namespace {

// One pattern of a rule as the walk tries it at each position.
struct MatePattern {
    std::string text;                  // plain: compared as it is
    std::optional<RegexPattern> regex; // anchored at the position
    std::bitset<256> first;            // regular expressions: the bytes a match begins with
    bool Usable() const { return regex ? regex->IsCompiled() : !text.empty(); }
    // The length of the match at the start of `rest`, or -1.
    long MatchAt(std::string_view rest) const {
        if (regex) {
            if (!rest.empty() && !first[static_cast<unsigned char>(rest[0])])
                return -1;
            return regex->MatchLengthAt(rest, 0);
        }
        if (text.empty() || rest.size() < text.size() || rest[0] != text[0])
            return -1;
        return rest.compare(0, text.size(), text) == 0 ? static_cast<long>(text.size()) : -1;
    }
};

bool StartsWith(std::string_view text, std::string_view prefix) {
    return !prefix.empty() && text.substr(0, prefix.size()) == prefix;
}

// Which of the rules found at the cursor came from a rule with a context (regular
// expressions): the language's rules are gone through as the find-matches query goes through
// them, each appending its results in order.
std::vector<bool> RegexFlags(const CLanguage* language, std::string_view text,
                             const std::vector<MatchRule>& rules) {
    std::vector<bool> flags;
    if (language) {
        for (const MatchRule& rule : language->MatchRules()) {
            if (!rule.context.Empty()) {
                if (rule.context.MatchAt(text))
                    flags.push_back(true);
                continue;
            }
            if (StartsWith(text, rule.open.Text()))
                flags.push_back(false);
            if (StartsWith(text, rule.close.Text()))
                flags.push_back(false);
        }
    }
    // Rules that were not found by that language: plain when their context is one of their own
    // texts (as the plain forms make them), else regular expressions.
    flags.resize(std::min(flags.size(), rules.size()));
    for (size_t i = flags.size(); i < rules.size(); ++i) {
        const std::string& context = rules[i].context.Text();
        flags.push_back(context != rules[i].open.Text() && context != rules[i].close.Text());
    }
    return flags;
}

MatePattern MakePattern(const RegexPattern& pattern, bool regex, bool ignoreCase) {
    MatePattern made;
    made.text = pattern.Text();
    if (regex && !made.text.empty()) {
        made.regex.emplace("^" + made.text, RegexMultiLine | (ignoreCase ? RegexCaseless : 0u));
        made.first = made.regex->Compiled().FirstBytes();
    }
    return made;
}

} // namespace

bool MateSearch(const LineBuffer& buffer, const CLanguage* language, TEXTPOS start,
                const std::vector<MatchRule>& rules, bool backwards, TEXTRANGE& mate) {
    if (rules.empty() || buffer.LineCount() == 0)
        return false;
    buffer.ClampPosition(start);
    const std::string_view atStart = buffer.LineText(start.line).substr(static_cast<size_t>(start.col));
    const std::vector<bool> regex = RegexFlags(language, atStart, rules);
    const bool ignoreCase = language && language->IgnoreCase();
    // Forward the mate is a close and an open nests; backward the other way round.
    std::vector<MatePattern> mates, nests;
    for (size_t i = 0; i < rules.size(); ++i) {
        const MatePattern open = MakePattern(rules[i].open, regex[i], ignoreCase);
        const MatePattern close = MakePattern(rules[i].close, regex[i], ignoreCase);
        mates.push_back(backwards ? open : close);
        nests.push_back(backwards ? close : open);
    }
    int depth = 0;
    TEXTPOS pos = start;
    while (backwards ? buffer.PreviousPosition(pos) : buffer.NextPosition(pos)) {
        if (!buffer.IsTokenBoundary(pos.line, pos.col))
            continue;
        const std::string_view rest = buffer.LineText(pos.line).substr(static_cast<size_t>(pos.col));
        for (const MatePattern& pattern : mates) {
            if (!pattern.Usable())
                continue;
            const long length = pattern.MatchAt(rest);
            if (length < 0)
                continue;
            if (depth == 0) {
                mate = {pos, {pos.line, pos.col + static_cast<int>(length)}};
                return true;
            }
            --depth;
            break;
        }
        for (const MatePattern& pattern : nests) {
            if (pattern.Usable() && pattern.MatchAt(rest) >= 0) {
                ++depth;
                break;
            }
        }
    }
    Trace("Search failed: stopped at line %d col %d\n", pos.line, pos.col);
    return false;
}

bool MateSearch(const CTextDoc& doc, TEXTPOS start, const std::vector<MatchRule>& rules, bool backwards,
                TEXTRANGE& mate) {
    return MateSearch(doc.Buffer(), doc.Language(), start, rules, backwards, mate);
}

} // namespace korv
