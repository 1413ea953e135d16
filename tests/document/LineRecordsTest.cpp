// The line array with its gap against plain vectors: random edits at random places (so that the
// gap moves both ways, grows, and swallows erased records) must leave the same lines, kinds,
// marks and end states as the simple model.
#include "document/LineRecords.h"
#include "document/LineBuffer.h"
#include "document/LineEnd.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace korv {
namespace {

// Three seeds, each with 2000 random steps; after every step the records are compared with the
// vector, and the message names the seed, step and record of the first mismatch.
TEST(LineRecords, RandomInsertsAndErasesMatchAVector) {
    for (const unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        LineRecords records;
        // next starts at 1 and only grows, so no two records ever share a length.
        std::vector<uint32_t> model; // each record is told apart by its length
        uint32_t next = 1;
        for (int step = 0; step < 2000; ++step) {
            // at runs from 0 to the size inclusive, so inserts can append at the end and an erase
            // at the end has a count of 0.
            const size_t at = random() % (model.size() + 1);
            // Two steps in three insert, and an empty model always inserts because there is
            // nothing to erase.
            if (random() % 3 != 0 || model.empty()) {
                // One insert in eight is a batch of up to 99 records, which makes the gap grow;
                // the rest add 0 to 2, and a count of 0 inserts nothing.
                const size_t count = random() % 8 == 0 ? random() % 100 : random() % 3;
                std::vector<TextLine> added(count);
                for (TextLine& line : added)
                    line.length = next++;
                // The test calls MakeRoom before every Insert, with a limit of 2^30 records that
                // it never comes near, so each call must succeed.
                ASSERT_TRUE(records.MakeRoom(at, count, 1u << 30));
                records.Insert(at, added.data(), count);
                for (size_t i = 0; i < count; ++i)
                    model.insert(model.begin() + static_cast<std::ptrdiff_t>(at + i), added[i].length);
            } else {
                // Clamped so the erase never runs past the last record; for example, with 5
                // records and at = 3, at most 2 go.
                const size_t count = std::min<size_t>(random() % 50, model.size() - at);
                records.Erase(at, count);
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(at),
                            model.begin() + static_cast<std::ptrdiff_t>(at + count));
            }
            // Checked on every step, so a broken gap shows up even while the records still read
            // back correctly.
            records.CheckInvariants();
            ASSERT_EQ(records.Size(), model.size());
            for (size_t i = 0; i < model.size(); ++i)
                ASSERT_EQ(records[i].length, model[i])
                    << "seed " << seed << " step " << step << " record " << i;
        }
        // The limit is kept and a refusal changes nothing.
        EXPECT_FALSE(records.MakeRoom(0, 10, model.size() + 9));
        // Asking for 10 more records under a limit of the size plus 9 goes over by one, so
        // MakeRoom must refuse and the size must stay as it was.
        EXPECT_EQ(records.Size(), model.size());
    }
}

// What the buffer must hold, kept as simply as possible.
struct ModelLine {
    std::string text;
    int kind = kLineEndNone;
    bool bookmarked = false;
    // Set by inserts and deletes, cleared only by the ClearChangedFlags step; appended lines start
    // false.
    bool changed = false;
    int state = 0; // index into `states`
};

// Splits inserted text the way the buffer does: "\r\n", a lone "\r" and a lone "\n" end a line.
std::vector<std::pair<std::string, int>> SplitPieces(const std::string& text) {
    // Starts with one empty piece, so text with no line end gives a single piece; each line end
    // closes the current piece and opens a new one. For example, "a\r\nb" gives {"a", Dos}, {"b",
    // None} and "a\n" gives {"a", Unix}, {"", None}.
    std::vector<std::pair<std::string, int>> pieces{{"", kLineEndNone}};
    for (size_t i = 0; i < text.size(); ++i) {
        // "\r\n" is tested first so that it counts as one Dos end, not a Mac end and then a Unix
        // end; ++i skips the '\n'.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            pieces.back().second = kLineEndDos;
            ++i;
        } else if (text[i] == '\r' || text[i] == '\n') {
            pieces.back().second = text[i] == '\r' ? kLineEndMac : kLineEndUnix;
        } else {
            pieces.back().first += text[i];
            // Ordinary bytes stay in the current piece; only line ends reach the push_back below.
            continue;
        }
        pieces.push_back({"", kLineEndNone});
    }
    return pieces;
}

TEST(LineRecords, BufferEditsMatchAModelOfLines) {
    // Three states to choose from: the default one, one inside a block comment and one inside a
    // tag with a keyword. The model keeps only an index into this table.
    std::vector<LexState> states(3);
    states[1].inBlockComment = 1;
    states[2].tagIndexPlusOne = 1;
    states[2].tagKeyword = "pre";
    for (const unsigned seed : {7u, 8u, 9u, 10u}) {
        std::mt19937 random(seed);
        auto text = [&random] {
            // '\r', '\n' and '\0' are in the alphabet, so inserts make every kind of line end,
            // including "\r\n" pairs, and put NUL bytes inside lines.
            static const char alphabet[] = {'a', 'b', '\r', '\n', 'x', '\0', ' '};
            std::string result;
            // One insert in five is long, up to 399 bytes; the rest are up to 7.
            const size_t length = random() % 5 == 0 ? random() % 400 : random() % 8;
            for (size_t i = 0; i < length; ++i)
                result += alphabet[random() % sizeof alphabet];
            return result;
        };
        LineBuffer buffer;
        std::vector<ModelLine> model;
        for (int i = 0; i < 50; ++i) {
            const std::string line = "line " + std::to_string(i);
            buffer.AppendLine(line, kLineEndUnix);
            model.push_back({line, kLineEndUnix});
        }
        for (int step = 0; step < 1000; ++step) {
            const int action = static_cast<int>(random() % 10);
            const int line = model.empty() ? 0 : static_cast<int>(random() % model.size());
            // col may equal the line's length, so edits can start at the end of a line.
            const int col = model.empty() ? 0 : static_cast<int>(random() % (model[line].text.size() + 1));
            if (action < 4) { // insert
                const std::string inserted = text();
                const TEXTPOS after = buffer.InsertText({line, col}, inserted);
                // An empty insert leaves the model as it is, and continue also skips the checks
                // for this step.
                if (inserted.empty())
                    continue;
                if (model.empty())
                    model.push_back({"", kLineEndDos});
                const auto pieces = SplitPieces(inserted);
                ModelLine& target = model[line];
                // The tail and its line end are saved before the line is cut at col.
                const std::string tail = target.text.substr(col);
                const int tailKind = target.kind;
                target.text = target.text.substr(0, col) + pieces[0].first;
                target.changed = true;
                // With one piece there was no line end, so the line keeps its kind and the tail
                // rejoins it. Otherwise the line takes the first piece's end, and the last new
                // line gets the tail and the old kind; "x\ny" inserted at col 2 of "abcd" (Unix)
                // gives "abx" (Unix) and "ycd" (Unix).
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
                // With one piece the column is col plus the piece's length; otherwise it is the
                // last piece's length. "x\ny" at {5, 2} ends at {6, 1}.
                const int lastCol =
                    static_cast<int>(pieces.back().first.size()) + (pieces.size() == 1 ? col : 0);
                ASSERT_EQ(after, (TEXTPOS{lastLine, lastCol}));
            } else if (action < 7 && !model.empty()) { // delete a range, often across lines
                // One delete in four reaches up to 199 lines down, the rest up to 2; either way it
                // is clamped to the last line.
                int endLine =
                    std::min<int>(static_cast<int>(model.size()) - 1,
                                  line + static_cast<int>(random() % (random() % 4 == 0 ? 200 : 3)));
                int endCol = static_cast<int>(random() % (model[endLine].text.size() + 1));
                // Keeps a one-line range from running backwards.
                if (endLine == line && endCol < col)
                    endCol = col;
                // DeleteRange must return true even for an empty range.
                ASSERT_TRUE(buffer.DeleteRange({line, col}, {endLine, endCol}));
                if (endLine == line && endCol == col)
                    continue; // an empty range changes nothing
                ModelLine& first = model[line];
                first.text = first.text.substr(0, col) + model[endLine].text.substr(endCol);
                // The joined line takes the end line's kind when the cut starts at column 0 or the
                // end line has no end; otherwise it keeps its own.
                if (col == 0 || model[endLine].kind == kLineEndNone)
                    first.kind = model[endLine].kind;
                first.changed = true;
                // Removes the lines after the first one, up to and including the end line.
                model.erase(model.begin() + line + 1, model.begin() + endLine + 1);
            } else if (action == 7) { // append
                const int kind = static_cast<int>(random() % 3);
                buffer.AppendLine("appended", kind);
                model.push_back({"appended", kind});
            } else if (action == 8 && !model.empty()) {
                // Bookmarks and end states are set without marking the line as changed in the
                // model.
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
            // After every step each line is compared in full: text, end kind, bookmark, changed
            // flag and end state.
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
