// The line-start scan, each way of it, against a byte-by-byte search: line ends on either side
// of the 16-, 32- and 64-byte groups and in the bytes after the last group, and the stop after enough of
// them.
#include "document/LineStartScan.h"

#include <gtest/gtest.h>

#include <vector>

namespace korv {
namespace {

// Every way of the scan the processor has, each with a few bounds.
std::vector<std::pair<LineStartFinder, size_t>> Combinations() {
    std::vector<std::pair<LineStartFinder, size_t>> combinations;
    for (const LineStartFinder find : LineStartFinders()) {
        for (const size_t most : {size_t(1), size_t(3), size_t(1000)})
            combinations.emplace_back(find, most);
    }
    return combinations;
}

TEST(LineStartScanTest, FindsEveryLineEndAsAByteByByteSearchDoes) {
    std::vector<std::string> texts = {"", "\n", "abc", std::string(64, '\n'), std::string(95, 'x') + "\n"};
    for (const size_t at :
         {size_t(0), size_t(15), size_t(16), size_t(31), size_t(32), size_t(33), size_t(70)}) {
        std::string text(72, 'a');
        text[at] = '\n';
        text[71 - at] = '\n';
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        for (const uint32_t base : {0u, 1000u}) {
            std::vector<uint16_t> expected;
            for (size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '\n')
                    expected.push_back(static_cast<uint16_t>(base + i + 1));
            }
            for (const auto& [find, most] : Combinations()) {
                std::vector<uint16_t> out(most + kLineStartOvershoot);
                // The bytes are copied whole, wherever the scan stops.
                std::string copy(text.size(), '?');
                const size_t n = find(text.data(), text.size(), base, out.data(), most, copy.data());
                EXPECT_EQ(copy, text);
                EXPECT_EQ(find(text.data(), text.size(), base, out.data(), most, nullptr), n);
                // All of them, or at least `most` of them, the first ones in order.
                ASSERT_TRUE(n == expected.size() || (n >= most && n <= most + kLineStartOvershoot))
                    << text.size() << " bytes, most " << most;
                ASSERT_LE(n, expected.size());
                out.resize(n);
                EXPECT_EQ(out,
                          std::vector<uint16_t>(expected.begin(), expected.begin() + static_cast<long>(n)));
            }
        }
    }
}

} // namespace
} // namespace korv
