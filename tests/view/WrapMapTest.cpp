// The wrap map driven directly, the way a view drives it after each edit, across several blocks
// of lines: its totals and rows must equal a map built afresh.
#include "view/WrapMap.h"
#include "document/LineBuffer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace korv {
namespace {

constexpr int kTab = 4;
constexpr int kColumns = 12;

void ExpectSameAsFresh(const WrapMap& map, const LineBuffer& buffer, int step) {
    WrapMap fresh;
    fresh.Rebuild(buffer, kTab, kColumns);
    ASSERT_EQ(map.LineCount(), fresh.LineCount()) << step;
    ASSERT_EQ(map.RowCount(), fresh.RowCount()) << step;
    for (int line = 0; line < buffer.LineCount(); line += 97)
        ASSERT_EQ(map.RowOfLine(line), fresh.RowOfLine(line)) << step << " line " << line;
}

TEST(WrapMap, SplicesAndUpdatesAgreeWithAFreshBuild) {
    std::mt19937 random(5);
    LineBuffer buffer;
    for (int i = 0; i < 4000; ++i)
        buffer.AppendLine(std::string(random() % 50, 'x') + (random() % 4 ? "" : "\t"), 0);
    WrapMap map;
    map.Rebuild(buffer, kTab, kColumns);
    for (int step = 0; step < 200; ++step) {
        const int line = static_cast<int>(random() % buffer.LineCount());
        switch (random() % 3) {
        case 0: { // typing in a line: its rows may change, the line count does not
            buffer.InsertText({line, 0}, std::string(random() % 30, 'y'));
            map.UpdateLines(buffer, kTab, kColumns, line, line);
            break;
        }
        case 1: { // lines inserted after `line`
            const int added = 1 + static_cast<int>(random() % 3);
            std::string text;
            for (int i = 0; i < added; ++i)
                text += std::string(random() % 40, 'z') + "\n";
            buffer.InsertText({line, 0}, text);
            map.SpliceLines(buffer, kTab, kColumns, line, added, line, line + added);
            break;
        }
        default: { // lines joined, now and then a few blocks' worth: those after `line` go
            const int last = std::min(buffer.LineCount() - 1,
                                      line + static_cast<int>(random() % (step % 25 == 0 ? 500 : 20)));
            buffer.DeleteRange({line, 1}, {last, 0});
            map.SpliceLines(buffer, kTab, kColumns, line, line - last, line, line);
            break;
        }
        }
        map.CheckInvariants();
        if (step % 4 == 0)
            ExpectSameAsFresh(map, buffer, step);
        if (HasFatalFailure())
            return;
    }
}

} // namespace
} // namespace korv
