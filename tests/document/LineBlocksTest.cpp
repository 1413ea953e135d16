// The line blocks against plain vectors: random edits at random places with blocks small enough
// that edits split, merge and empty them must leave the same lines, text and marks as the
// simple model, and the buffer built on them must match a model of lines, kinds, marks and end
// states.
#include "document/LineBlocks.h"
#include "document/LineBuffer.h"
#include "document/LineEnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace korv {
namespace {

struct ModelRecord {
    std::string text;
    uint32_t info = 0;
};

void ExpectSame(const LineBlocks& blocks, const std::vector<ModelRecord>& model, const std::string& where) {
    blocks.CheckInvariants();
    ASSERT_EQ(blocks.Size(), model.size()) << where;
    for (size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(blocks.Text(i), model[i].text) << where << " line " << i;
        ASSERT_EQ(blocks.Info(i), model[i].info) << where << " line " << i;
    }
}

TEST(LineBlocks, RandomEditsMatchAVectorOfLines) {
    for (const size_t blockBytes : {size_t(1), size_t(40), size_t(300), LineBlocks::kDefaultBlockBytes}) {
        std::mt19937 random(static_cast<unsigned>(blockBytes));
        LineBlocks blocks(blockBytes);
        std::vector<ModelRecord> model;
        uint32_t nextInfo = 1;
        auto randomText = [&random] {
            std::string text(random() % 4 == 0 ? random() % 200 : random() % 12, 'a');
            for (char& c : text)
                c = static_cast<char>('a' + random() % 26);
            return text;
        };
        for (int step = 0; step < 700; ++step) {
            const std::string where =
                "block size " + std::to_string(blockBytes) + " step " + std::to_string(step);
            const int action = static_cast<int>(random() % 6);
            if ((action == 0 || model.empty()) && random() % 2) { // append a run of lines as read
                std::string run;
                const uint32_t info = random() % 4 == 0 ? nextInfo++ : 7;
                size_t longest = 0, longestBefore = random() % 50;
                for (size_t n = 1 + random() % 40; n > 0; --n) {
                    const std::string text = randomText();
                    run += text + "\n";
                    model.push_back({text, info});
                    longest = std::max(longest, text.size());
                }
                size_t reported = longestBefore;
                ASSERT_TRUE(blocks.AppendLines(run.data(), run.size(), info, reported));
                ASSERT_EQ(reported, std::max(longest, longestBefore)) << where;
            } else if (action == 0 || model.empty()) { // append
                // Mostly the same information, as lines read from a file have: a block keeps it
                // once until a line differs.
                const std::string text = randomText();
                const uint32_t info = random() % 4 == 0 ? nextInfo++ : 7;
                ASSERT_TRUE(blocks.Append(text.data(), text.size(), info));
                model.push_back({text, info});
            } else if (action == 1) { // edit within a line, often with text taken from the buffer
                const size_t line = random() % model.size();
                const size_t from = random() % (model[line].text.size() + 1);
                const size_t to = from + random() % (model[line].text.size() - from + 1);
                std::string inserted = randomText();
                const size_t source = random() % model.size();
                const bool fromBuffer = random() % 2 == 0 && !model[source].text.empty();
                if (fromBuffer)
                    inserted = model[source].text;
                const char* text = fromBuffer ? blocks.Text(source).data() : inserted.data();
                ASSERT_TRUE(blocks.ReplaceInLine(line, from, to, text, inserted.size()));
                model[line].text.replace(from, to - from, inserted);
            } else if (action == 5) {
                const size_t line = random() % model.size();
                const uint32_t info = random() % 2 ? nextInfo++ : 7;
                blocks.SetInfo(line, info);
                model[line].info = info;
            } else { // replace a run of lines, the new ones made of pieces of the old
                const size_t first = random() % (model.size() + 1);
                const size_t most = model.size() - first;
                const size_t count =
                    most == 0 ? 0 : random() % (random() % 4 == 0 ? most + 1 : std::min<size_t>(most, 3) + 1);
                const size_t n = random() % 3 == 0 ? 0 : random() % (random() % 5 == 0 ? 120 : 4);
                std::vector<std::string> fresh(n);
                std::vector<LineBlocks::NewLine> lines(n);
                std::vector<ModelRecord> added;
                for (size_t k = 0; k < n; ++k) {
                    const size_t source = random() % model.size();
                    const std::string_view old = blocks.Text(source);
                    const size_t cut = random() % (old.size() + 1);
                    fresh[k] = randomText();
                    lines[k].head = {old.data(), cut};
                    lines[k].tail = {fresh[k].data(), fresh[k].size()};
                    lines[k].info = nextInfo;
                    added.push_back({model[source].text.substr(0, cut) + fresh[k], nextInfo++});
                }
                ASSERT_TRUE(blocks.ReplaceLines(first, count, lines.data(), n)) << where;
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(first),
                            model.begin() + static_cast<std::ptrdiff_t>(first + count));
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(first), added.begin(), added.end());
            }
            ExpectSame(blocks, model, where);
        }
        // Small blocks do not pile up: a block and its neighbour are never both under half full.
        if (blockBytes == 300)
            EXPECT_LT(blocks.BlockCount(), model.size());
        blocks.Clear();
        ExpectSame(blocks, {}, "cleared");
    }
}

// Blocks filled from the bytes as read (each line's "\n" kept) take every kind of edit as blocks
// filled line by line do: within the first, a middle or the last line of a block, across the
// boundary of two blocks, and whole lines inserted or removed there.
TEST(LineBlocks, EditsOnBlocksFilledFromReadTextMatchLinesAddedOneByOne) {
    std::string text;
    std::vector<std::string> lines;
    for (int i = 0; i < 60; ++i) {
        lines.push_back(std::string(static_cast<size_t>(i * 7 % 23), static_cast<char>('a' + i % 26)));
        text += lines.back() + "\n";
    }
    struct Edit {
        const char* name;
        size_t line; // of the 60; blocks of 120 bytes hold about 10 lines
        std::function<bool(LineBlocks&)> apply;
    };
    const LineBlocks::Piece x{"XYZ", 3};
    auto within = [](size_t line, size_t from, size_t to, std::string with) {
        return [=](LineBlocks& b) {
            const size_t length = b.Length(line);
            return b.ReplaceInLine(line, std::min(from, length), std::min(to, length), with.data(),
                                   with.size());
        };
    };
    auto replace = [x](size_t first, size_t count, size_t added) {
        return [=](LineBlocks& b) {
            std::vector<LineBlocks::NewLine> fresh(added);
            for (LineBlocks::NewLine& line : fresh) {
                line.head = {b.Text(first).data(), b.Length(first) / 2};
                line.tail = x;
                line.info = 9;
            }
            return b.ReplaceLines(first, count, fresh.data(), fresh.size());
        };
    };
    std::vector<Edit> edits;
    for (const size_t line : {size_t(0), size_t(5), size_t(9), size_t(10), size_t(30), size_t(59)}) {
        edits.push_back({"insert at the start", line, within(line, 0, 0, "ins")});
        edits.push_back({"replace the middle", line, within(line, 2, 5, "--middle--")});
        edits.push_back({"delete to the end", line, within(line, 1, 1000, "")});
        edits.push_back({"grow past the block", line, within(line, 0, 0, std::string(300, 'g'))});
        edits.push_back({"copy its own text in", line, [line](LineBlocks& b) {
                             const std::string_view own = b.Text(line == 59 ? 58 : line + 1);
                             return b.ReplaceInLine(line, 0, 0, own.data(), own.size());
                         }});
        edits.push_back({"replace it and the next", line, replace(line, line == 59 ? 1 : 2, 3)});
        edits.push_back({"insert lines before", line, replace(line, 0, 2)});
        edits.push_back({"remove it", line, replace(line, 1, 0)});
    }
    for (const Edit& edit : edits) {
        SCOPED_TRACE(std::string(edit.name) + " at line " + std::to_string(edit.line));
        LineBlocks read(120), added(120);
        size_t longest = 0;
        ASSERT_TRUE(read.AppendLines(text.data(), text.size(), 7, longest));
        EXPECT_EQ(longest, 22u);
        for (const std::string& line : lines)
            ASSERT_TRUE(added.Append(line.data(), line.size(), 7));
        ASSERT_TRUE(edit.apply(read));
        ASSERT_TRUE(edit.apply(added));
        // Lines appended after the edit go on as the reader would add them.
        ASSERT_TRUE(read.Append("tail", 4, 3));
        ASSERT_TRUE(added.Append("tail", 4, 3));
        read.CheckInvariants();
        ASSERT_EQ(read.Size(), added.Size());
        for (size_t i = 0; i < read.Size(); ++i) {
            ASSERT_EQ(read.Text(i), added.Text(i)) << "line " << i;
            ASSERT_EQ(read.Info(i), added.Info(i)) << "line " << i;
        }
    }
}

// A read block holds at most its number of lines however short they are, and a line longer than
// a block gets one of its own, before and after shorter ones.
TEST(LineBlocks, ReadTextKeepsTheBoundsOfABlock) {
    const std::string longLine(100000, 'L');
    const struct {
        const char* name;
        std::string text;
        size_t lines;
    } cases[] = {
        {"empty lines", std::string(10000, '\n'), 10000},
        {"a long line among short ones", "a\nb\n" + longLine + "\nc\n", 4},
        {"a long line first", longLine + "\n" + std::string(5000, '\n'), 5001},
        {"no final line end", "a\nbc", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineBlocks blocks;
        size_t longest = 0;
        const bool whole = c.text.back() == '\n';
        EXPECT_EQ(blocks.AppendLines(c.text.data(), c.text.size(), 1, longest), whole);
        blocks.CheckInvariants();
        ASSERT_EQ(blocks.Size(), c.lines);
        std::string back;
        for (size_t i = 0; i < blocks.Size(); ++i)
            back += std::string(blocks.Text(i)) + "\n";
        EXPECT_EQ(back, whole ? c.text : c.text.substr(0, c.text.rfind('\n') + 1));
    }
}

// A read of many megabytes keeps its blocks' text in large regions: its lines read back as read,
// and edits that grow lines, copy text between them and remove most of the blocks (giving regions
// back while others still hold text) leave the lines right.
TEST(LineBlocks, LargeReadsTakeEditsAndGiveTheirMemoryBack) {
    std::vector<std::string> model;
    std::string text;
    for (int i = 0; text.size() < (size_t(12) << 20); ++i) {
        model.push_back("line " + std::to_string(i) + std::string(static_cast<size_t>(i % 61), '.'));
        text += model.back() + "\n";
    }
    LineBlocks blocks;
    size_t longest = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.rfind('\n', std::min(text.size(), at + (size_t(256) << 10)) - 1) + 1;
        ASSERT_TRUE(blocks.AppendLines(text.data() + at, end - at, 5, longest));
        at = end;
    }
    auto expectModel = [&](const char* where) {
        blocks.CheckInvariants();
        ASSERT_EQ(blocks.Size(), model.size()) << where;
        for (size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(blocks.Text(i), model[i]) << where << " line " << i;
    };
    expectModel("read");
    const size_t last = model.size() - 1;
    for (const size_t line : {last, last - 5000, last / 2, size_t(10)}) {
        // Grown past its block's room, with text of another line of the same region.
        const std::string_view source = blocks.Text(line - 1);
        model[line].insert(3, std::string(source));
        ASSERT_TRUE(blocks.ReplaceInLine(line, 3, 3, source.data(), source.size()));
        model[line - 1].erase(0, 2);
        ASSERT_TRUE(blocks.ReplaceInLine(line - 1, 0, 2, nullptr, 0));
    }
    expectModel("lines edited");
    const size_t first = 1000, count = model.size() - 2000;
    ASSERT_TRUE(blocks.ReplaceLines(first, count, nullptr, 0));
    model.erase(model.begin() + first, model.begin() + static_cast<std::ptrdiff_t>(first + count));
    expectModel("most lines removed");
    ASSERT_TRUE(blocks.Append("after", 5, 5));
    model.push_back("after");
    expectModel("appended");
}

// What the buffer must hold, kept as simply as possible.
struct ModelLine {
    std::string text;
    int kind = kLineEndNone;
    bool bookmarked = false;
    bool changed = false;
    int state = 0; // index into `states`
};

// Splits inserted text the way the buffer does: "\r\n", a lone "\r" and a lone "\n" end a line.
std::vector<std::pair<std::string, int>> SplitPieces(const std::string& text) {
    std::vector<std::pair<std::string, int>> pieces{{"", kLineEndNone}};
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            pieces.back().second = kLineEndDos;
            ++i;
        } else if (text[i] == '\r' || text[i] == '\n') {
            pieces.back().second = text[i] == '\r' ? kLineEndMac : kLineEndUnix;
        } else {
            pieces.back().first += text[i];
            continue;
        }
        pieces.push_back({"", kLineEndNone});
    }
    return pieces;
}

TEST(LineBlocks, BufferEditsMatchAModelOfLines) {
    std::vector<LexState> states(3);
    states[1].inBlockComment = 1;
    states[2].tagIndexPlusOne = 1;
    states[2].tagKeyword = "pre";
    for (const unsigned seed : {7u, 8u, 9u, 10u}) {
        std::mt19937 random(seed);
        auto text = [&random] {
            static const char alphabet[] = {'a', 'b', '\r', '\n', 'x', '\0', ' '};
            std::string result;
            const size_t length = random() % 5 == 0 ? random() % 400 : random() % 8;
            for (size_t i = 0; i < length; ++i)
                result += alphabet[random() % sizeof alphabet];
            return result;
        };
        // Tiny blocks for half the seeds, so that edits cross, split and merge blocks.
        LineBuffer buffer(LexStateTable::kCapacity, seed % 2 ? 64 : LineBlocks::kDefaultBlockBytes);
        std::vector<ModelLine> model;
        for (int i = 0; i < 50; ++i) {
            const std::string line = "line " + std::to_string(i);
            buffer.AppendLine(line, kLineEndUnix);
            model.push_back({line, kLineEndUnix});
        }
        for (int step = 0; step < 1000; ++step) {
            const int action = static_cast<int>(random() % 10);
            const int line = model.empty() ? 0 : static_cast<int>(random() % model.size());
            const int col = model.empty() ? 0 : static_cast<int>(random() % (model[line].text.size() + 1));
            if (action < 4) { // insert
                const std::string inserted = text();
                const TEXTPOS after = buffer.InsertText({line, col}, inserted);
                if (inserted.empty())
                    continue;
                if (model.empty())
                    model.push_back({"", kLineEndDos});
                const auto pieces = SplitPieces(inserted);
                ModelLine& target = model[line];
                const std::string tail = target.text.substr(col);
                const int tailKind = target.kind;
                target.text = target.text.substr(0, col) + pieces[0].first;
                target.changed = true;
                if (pieces.size() == 1) {
                    target.text += tail;
                } else {
                    target.kind = pieces[0].second;
                    std::vector<ModelLine> added;
                    for (size_t p = 1; p < pieces.size(); ++p)
                        added.push_back({pieces[p].first, pieces[p].second, false, true, 0});
                    added.back().text += tail;
                    added.back().kind = tailKind;
                    model.insert(model.begin() + line + 1, added.begin(), added.end());
                }
                const int lastLine = line + static_cast<int>(pieces.size()) - 1;
                const int lastCol =
                    static_cast<int>(pieces.back().first.size()) + (pieces.size() == 1 ? col : 0);
                ASSERT_EQ(after, (TEXTPOS{lastLine, lastCol}));
            } else if (action < 7 && !model.empty()) { // delete a range, often across lines
                int endLine =
                    std::min<int>(static_cast<int>(model.size()) - 1,
                                  line + static_cast<int>(random() % (random() % 4 == 0 ? 200 : 3)));
                int endCol = static_cast<int>(random() % (model[endLine].text.size() + 1));
                if (endLine == line && endCol < col)
                    endCol = col;
                ASSERT_TRUE(buffer.DeleteRange({line, col}, {endLine, endCol}));
                if (endLine == line && endCol == col)
                    continue; // an empty range changes nothing
                ModelLine& first = model[line];
                first.text = first.text.substr(0, col) + model[endLine].text.substr(endCol);
                if (col == 0 || model[endLine].kind == kLineEndNone)
                    first.kind = model[endLine].kind;
                first.changed = true;
                model.erase(model.begin() + line + 1, model.begin() + endLine + 1);
            } else if (action == 7) { // append
                const int kind = static_cast<int>(random() % 3);
                buffer.AppendLine("appended", kind);
                model.push_back({"appended", kind});
            } else if (action == 8 && !model.empty()) {
                const bool on = random() % 2;
                buffer.SetBookmarked(line, on);
                model[line].bookmarked = on;
                const int state = static_cast<int>(random() % states.size());
                buffer.SetEndState(line, states[state]);
                model[line].state = state;
            } else if (action == 9) {
                buffer.ClearChangedFlags();
                for (ModelLine& m : model)
                    m.changed = false;
            }
            buffer.CheckInvariants();
            ASSERT_EQ(buffer.LineCount(), static_cast<int>(model.size()))
                << "seed " << seed << " step " << step;
            for (int i = 0; i < buffer.LineCount(); ++i) {
                const ModelLine& m = model[i];
                ASSERT_EQ(buffer.LineText(i), m.text) << "seed " << seed << " step " << step << " line " << i;
                ASSERT_EQ(buffer.LineEndKind(i), m.kind) << "line " << i;
                ASSERT_EQ(buffer.IsBookmarked(i), m.bookmarked) << "line " << i;
                ASSERT_EQ(buffer.IsChanged(i), m.changed) << "line " << i;
                ASSERT_EQ(buffer.EndState(i), states[m.state]) << "line " << i;
            }
        }
    }
}

} // namespace
} // namespace korv
