// An opening and a closing text: a block comment, a string literal or a markup tag.
#pragma once

#include <string>

namespace korv {

struct DelimiterPair {
    std::string open;
    std::string close;
};

} // namespace korv
