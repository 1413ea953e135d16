// The arguments a macro passes to a command, as the macro machine holds them (numbers and
// texts). Each command reads them in its own order and converts what it needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korv {

struct CommandArg {
    bool isText = false;
    int64_t number = 0;
    std::string text;

    static CommandArg Number(int64_t value) { return {false, value, {}}; }
    static CommandArg Text(std::string value) { return {true, 0, std::move(value)}; }
};

using CommandArgs = std::vector<CommandArg>;

// A missing argument reads as 0 or the empty text; a text read as a number takes its leading
// decimal integer, a number read as text its decimal form. Numbers beyond the int range are
// clamped.
int ArgInt(const CommandArgs& args, size_t index);
std::string ArgText(const CommandArgs& args, size_t index);

} // namespace korv
