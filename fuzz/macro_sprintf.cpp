// Reads the input as a macro sprintf call: a count of arguments, each a kind and its value, then
// the format. Checks that formatting never crashes, stays within its length, gives the same
// text twice, and copies a format without "%" as it is.
#include "FuzzInput.h"

#include "macro/MacroSprintf.h"
#include "macro/MacroValue.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using korv::MacroValue;
    using korv::fuzz::Check;
    korv::fuzz::FuzzInput input(data, size);
    std::vector<MacroValue> args;
    const int count = input.Byte() % 6;
    for (int i = 0; i < count; ++i) {
        switch (input.Byte() % 4) {
        case 0: {
            uint32_t bits = 0;
            for (int b = 0; b < 4; ++b)
                bits = bits << 8 | input.Byte();
            args.push_back(MacroValue::Int(static_cast<int32_t>(bits)));
            break;
        }
        case 1: {
            uint64_t bits = 0;
            for (int b = 0; b < 8; ++b)
                bits = bits << 8 | input.Byte();
            double value;
            std::memcpy(&value, &bits, sizeof value);
            args.push_back(MacroValue::Real(value));
            break;
        }
        case 2:
            args.push_back(MacroValue::String(input.CountedText(64)));
            break;
        default:
            args.push_back(MacroValue::Char(static_cast<char>(input.Byte())));
            break;
        }
    }
    const std::string format(input.Rest().substr(0, 512));
    constexpr size_t kMost = 1 << 16;
    bool tooLong = false;
    const std::string text = korv::MacroSprintf(format, args, kMost, &tooLong);
    Check(text.size() <= kMost);
    Check(tooLong == (text.size() == kMost) || !tooLong);
    Check(korv::MacroSprintf(format, args, kMost) == text);
    if (format.find('%') == std::string::npos)
        Check(text == format);
    return 0;
}
