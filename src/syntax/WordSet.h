// Hashed, case-sensitive string sets and maps that can be asked with a string_view, so that
// the colouring engine looks words up without allocating.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace korv {

struct WordHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

using WordSet = std::unordered_set<std::string, WordHash, std::equal_to<>>;

template <typename T> using WordMap = std::unordered_map<std::string, T, WordHash, std::equal_to<>>;

} // namespace korv
