// The mate search behind GotoMate: from the bracket or keyword at a position, the walk through
// the document to its partner, counting nesting, with the match rules the language found there.
#pragma once

#include "document/TextPos.h"

#include <vector>

namespace korv {

class CLanguage;
class CTextDoc;
class LineBuffer;
struct MatchRule;

// `rules` and `backwards` as CLanguage::FindMatches gave them for the text at `start`; the
// language (the one that gave them, or nullptr) tells which rules are regular expressions and
// whether case is ignored. Forward the walk looks for a rule's close and nests on its open;
// backward the other way round. False, with the trace "Search failed: stopped at line %d col
// %d\n", when the walk reaches the end (or start) of the document without a mate.
bool MateSearch(const LineBuffer& buffer, const CLanguage* language, TEXTPOS start,
                const std::vector<MatchRule>& rules, bool backwards, TEXTRANGE& mate);
bool MateSearch(const CTextDoc& doc, TEXTPOS start, const std::vector<MatchRule>& rules, bool backwards,
                TEXTRANGE& mate);

} // namespace korv
