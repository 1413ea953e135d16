// Thousands of random inserts, deletes, undos and redos on a document, checked after every step
// against a plain vector of lines with their terminators. Undo puts back the same bytes; the
// lines they split into may differ where a "\r" line end meets an empty "\n" line, which reads
// back as one "\r\n" (as it would from a saved file), so the model undoes the way the actions do.
#include "TestActions.h"

#include "document/CTextDoc.h"
#include "document/LineEnd.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace korv {
namespace {

struct ModelLine {
    std::string text;
    int kind;
    bool operator==(const ModelLine&) const = default;
};
using Model = std::vector<ModelLine>;

TEXTPOS Clamp(const Model& model, TEXTPOS pos) {
    if (model.empty())
        return {0, 0};
    if (pos.line < 0 || pos.line >= static_cast<int>(model.size()))
        return {static_cast<int>(model.size()) - 1, static_cast<int>(model.back().text.size())};
    const int length = static_cast<int>(model[pos.line].text.size());
    if (pos.col < 0 || pos.col > length)
        pos.col = length;
    return pos;
}

TEXTPOS ModelInsert(Model& model, TEXTPOS pos, const std::string& text) {
    if (text.empty())
        return Clamp(model, pos);
    if (model.empty())
        model.push_back({"", kLineEndDos});
    pos = Clamp(model, pos);
    ModelLine& line = model[pos.line];
    const std::string tail = line.text.substr(pos.col);
    const int ownKind = line.kind;
    std::vector<ModelLine> pieces{{line.text.substr(0, pos.col), 0}};
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            pieces.back().kind = kLineEndDos;
            pieces.push_back({"", 0});
            ++i;
        } else if (text[i] == '\r' || text[i] == '\n') {
            pieces.back().kind = text[i] == '\r' ? kLineEndMac : kLineEndUnix;
            pieces.push_back({"", 0});
        } else {
            pieces.back().text += text[i];
        }
    }
    const TEXTPOS after{pos.line + static_cast<int>(pieces.size()) - 1,
                        static_cast<int>(pieces.back().text.size())};
    pieces.back().text += tail;
    pieces.back().kind = ownKind;
    model.erase(model.begin() + pos.line);
    model.insert(model.begin() + pos.line, pieces.begin(), pieces.end());
    return after;
}

// The text of a normalised, clamped range with each line's own terminator.
std::string ModelCopy(const Model& model, TEXTPOS start, TEXTPOS end) {
    std::string text;
    for (int line = start.line; line <= end.line; ++line) {
        const std::string& t = model[line].text;
        const size_t from = line == start.line ? start.col : 0;
        const size_t to = line == end.line ? end.col : t.size();
        text += t.substr(from, to - from);
        if (line < end.line)
            text += LineEndText(model[line].kind);
    }
    return text;
}

void ModelDelete(Model& model, TEXTPOS start, TEXTPOS end) {
    if (model.empty())
        return;
    start = Clamp(model, start);
    end = Clamp(model, end);
    if (end < start)
        std::swap(start, end);
    // The joined line keeps its own terminator, unless none of its text is left or it becomes the
    // last line.
    const bool endsAsEndLine = start.col == 0 || model[end.line].kind == kLineEndNone;
    ModelLine joined{model[start.line].text.substr(0, start.col) + model[end.line].text.substr(end.col),
                     endsAsEndLine ? model[end.line].kind : model[start.line].kind};
    model.erase(model.begin() + start.line + 1, model.begin() + end.line + 1);
    model[start.line] = joined;
}

std::string Flatten(const Model& model) {
    std::string text;
    for (size_t i = 0; i < model.size(); ++i) {
        text += model[i].text;
        if (i + 1 < model.size())
            text += LineEndText(model[i].kind);
    }
    return text;
}

std::string RandomText(std::mt19937& rng) {
    static const char alphabet[] = {'a', 'b', ' ', '_', '\0', '\t', '\r', '\n', 'z', '\r'};
    std::string text;
    const int length = std::uniform_int_distribution<int>(0, rng() % 10 == 0 ? 40 : 6)(rng);
    for (int i = 0; i < length; ++i)
        text += alphabet[rng() % sizeof alphabet];
    return text;
}

// The model's side of the test actions, step for step: an insert is undone by deleting what it
// inserted, a deletion by inserting the text it removed; either gives the line the change ended
// on its own terminator again.
struct ModelEdit {
    bool insert;
    TEXTPOS pos, end; // as given
    std::string text;
    TEXTPOS at, after; // as applied
    std::string saved;
    int endKind = kLineEndNone;

    void Do(Model& model) {
        if (insert) {
            at = Clamp(model, pos);
            if (!model.empty())
                endKind = model[at.line].kind;
            after = ModelInsert(model, at, text);
            return;
        }
        if (model.empty())
            return;
        at = Clamp(model, pos);
        after = Clamp(model, end);
        if (after < at)
            std::swap(at, after);
        saved = ModelCopy(model, at, after);
        endKind = model[after.line].kind;
        ModelDelete(model, at, after);
    }
    void Undo(Model& model) const {
        if (insert) {
            ModelDelete(model, at, after);
            if (!model.empty())
                model[at.line].kind = endKind;
        } else if (!model.empty()) {
            const TEXTPOS back = ModelInsert(model, at, saved);
            model[back.line].kind = endKind;
        }
    }
};

TEXTPOS RandomPos(std::mt19937& rng, const Model& model) {
    // Mostly valid positions, some past the ends to exercise clamping.
    const int lines = static_cast<int>(model.size());
    TEXTPOS pos{static_cast<int>(rng() % (lines + 1)), 0};
    if (pos.line < lines)
        pos.col = static_cast<int>(rng() % (model[pos.line].text.size() + 2));
    if (rng() % 20 == 0)
        pos.col = -1;
    return pos;
}

TEST(DocumentModel, RandomEditsUndosAndRedosMatchAPlainModel) {
    std::mt19937 rng(20240611);
    CTextDoc doc;
    LineBuffer& buffer = doc.Buffer();
    Model model;
    for (const char* line : {"int main()", "{", "\treturn 0;", "}"}) {
        buffer.AppendLine(line, kLineEndUnix);
        model.push_back({line, kLineEndUnix});
    }
    model.back().kind = kLineEndNone;
    buffer.SetLineEndKind(3, kLineEndNone);
    doc.GetUndoManager().SetCapacity(40);

    // Edits that can be undone or redone, each with the text of the document before it: a trip
    // through undo and redo must give back those very bytes.
    std::vector<std::pair<ModelEdit, std::string>> undoable, redoable;
    int longest = buffer.LongestLine();
    for (int step = 0; step < 4000; ++step) {
        const unsigned op = rng() % 10;
        if (op < 7) {
            ModelEdit edit{op < 4, RandomPos(rng, model), RandomPos(rng, model), {}, {}, {}, {}};
            if (edit.insert)
                edit.text = RandomText(rng);
            const std::string before = Flatten(model);
            edit.Do(model);
            const bool done = edit.insert
                                  ? doc.Execute(std::make_unique<test::InsertAction>(edit.pos, edit.text))
                                  : doc.Execute(std::make_unique<test::DeleteAction>(edit.pos, edit.end));
            ASSERT_TRUE(done) << step;
            undoable.emplace_back(edit, before);
            if (undoable.size() > 40)
                undoable.erase(undoable.begin());
            redoable.clear();
        } else if (op < 9) {
            ASSERT_EQ(doc.Undo(), !undoable.empty()) << step;
            if (!undoable.empty()) {
                auto [edit, before] = undoable.back();
                undoable.pop_back();
                const std::string after = Flatten(model);
                edit.Undo(model);
                ASSERT_EQ(Flatten(model), before) << step;
                redoable.emplace_back(edit, after);
            }
        } else {
            ASSERT_EQ(doc.Redo(), !redoable.empty()) << step;
            if (!redoable.empty()) {
                auto [edit, after] = redoable.back();
                redoable.pop_back();
                const std::string before = Flatten(model);
                edit.Do(model);
                ASSERT_EQ(Flatten(model), after) << step;
                undoable.emplace_back(edit, before);
            }
        }

        ASSERT_EQ(buffer.LineCount(), static_cast<int>(model.size())) << step;
        for (size_t i = 0; i < model.size(); ++i) {
            const int line = static_cast<int>(i);
            ASSERT_EQ(buffer.LineText(line), model[i].text) << step << " line " << i;
            ASSERT_EQ(buffer.LineEndKind(line), model[i].kind) << step << " line " << i;
            longest = std::max(longest, buffer.LineLength(line));
        }
        ASSERT_GE(buffer.LongestLine(), longest) << step;
        longest = buffer.LongestLine();
        const std::string flat = Flatten(model);
        ASSERT_EQ(buffer.CopyRange({0, 0}, {-1, 0}, kLineEndNone), flat) << step;
        ASSERT_EQ(buffer.RangeLength({0, 0}, {-1, 0}, kLineEndNone), static_cast<int64_t>(flat.size()));
        ASSERT_EQ(buffer.OffsetPosition({0, 0}, static_cast<int64_t>(flat.size()), kLineEndNone),
                  buffer.LastPosition());
    }
}

} // namespace
} // namespace korv
