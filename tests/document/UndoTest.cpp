/*
 * Drives the document's undo manager through the test actions and checks text, undo and redo
 * lists, and what observers hear. Typing records merge into one step, and a different description
 * or a record that does not merge ends it. Capacity, redo dropping, compounds that collect nested
 * actions, read-only refusals, the action recorder and records that fail or change their merge
 * answer during undo are all covered. Where a refusal is expected, a CountingSoundPlayer made
 * before the document counts the sounds played.
 */
#include "TestActions.h"

#include "document/ActionRecorder.h"
#include "document/CTextDoc.h"
#include "document/ColouringEngine.h"
#include "document/LanguageLookup.h"
#include "platform/Assert.h"
#include "platform/Sound.h"
#include "syntax/ColourTestSupport.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

using test::DeleteAction;
using test::HintLog;
using test::InsertAction;
using test::Lines;
using test::ScriptedCompound;
using test::Typing;
using Strings = std::vector<std::string>;

// Builds a non-merging insert, so each call is its own undo step unless the next record merges
// into it.
std::unique_ptr<EditAction> Insert(TEXTPOS pos, std::string text, std::string description = "Insert") {
    return std::make_unique<InsertAction>(pos, std::move(text), std::move(description));
}

// The whole text of the document, with each line's terminator between lines.
std::string Text(const CTextDoc& doc) {
    return doc.Buffer().CopyRange({0, 0}, {-1, 0}, 0);
}

// Each character is a separate merging "Typing" record. The column moves on so the characters
// append, and a failed ASSERT returns only from this helper.
void Type(CTextDoc& doc, TEXTPOS at, const std::string& text) {
    for (char c : text) {
        ASSERT_TRUE(doc.Execute(Typing(at, c)));
        ++at.col;
    }
}

TEST(Undo, TypedCharactersUndoAndRedoAsOneStep) {
    CountingSoundPlayer sounds;
    CTextDoc doc;
    EXPECT_FALSE(doc.Undo()); // nothing to undo: refusal, nothing changes
    // The refused undo played one sound.
    EXPECT_EQ(sounds.Count(), 1);
    EXPECT_EQ(doc.Buffer().LineCount(), 0);

    Type(doc, {0, 0}, "abc");
    // Three records but one step: UndoCount counts records, while the descriptions list one entry
    // per merged run.
    EXPECT_EQ(doc.GetUndoManager().UndoCount(), 3u);
    EXPECT_EQ(doc.GetUndoManager().UndoDescriptions(10), Strings{"Typing"});
    // One undo takes away all three merged characters.
    EXPECT_TRUE(doc.Undo());
    EXPECT_EQ(Text(doc), "");
    EXPECT_EQ(doc.GetUndoManager().RedoDescriptions(10), Strings{"Typing"});
    EXPECT_TRUE(doc.Redo());
    EXPECT_EQ(Text(doc), "abc");
    EXPECT_FALSE(doc.Redo());
    // The redo with nothing left was refused, making the second sound.
    EXPECT_EQ(sounds.Count(), 2);
}

TEST(Undo, StepsStopAtADifferentDescriptionAndMirrorOnRedo) {
    CTextDoc doc;
    Type(doc, {0, 0}, "ab");
    ASSERT_TRUE(doc.Execute(Insert({0, 2}, "[P]", "Paste")));
    Type(doc, {0, 5}, "cd");
    UndoManager& undo = doc.GetUndoManager();
    // Descriptions run from the newest step down; the Paste splits the typing into two runs.
    EXPECT_EQ(undo.UndoDescriptions(10), (Strings{"Typing", "Paste", "Typing"}));
    // The limit cuts the list to the two newest steps.
    EXPECT_EQ(undo.UndoDescriptions(2), (Strings{"Typing", "Paste"}));

    EXPECT_TRUE(doc.Undo());
    EXPECT_EQ(Text(doc), "ab[P]");
    EXPECT_TRUE(doc.Undo());
    EXPECT_EQ(Text(doc), "ab");
    // The redo list mirrors the undo list, with the next step to redo first.
    EXPECT_EQ(undo.RedoDescriptions(10), (Strings{"Paste", "Typing"}));
    EXPECT_EQ(undo.UndoDescriptions(10), (Strings{"Typing"}));
    EXPECT_TRUE(doc.Redo());
    EXPECT_EQ(Text(doc), "ab[P]");
    EXPECT_TRUE(doc.Redo());
    EXPECT_EQ(Text(doc), "ab[P]cd");
}

TEST(Undo, ARecordThatDoesNotMergeEndsTheStepOnUndoAndRedo) {
    // "x" starts a run of typing: "y" merges into it, and "x" itself merges with nothing below.
    CTextDoc doc;
    ASSERT_TRUE(doc.Execute(Insert({0, 0}, "0", "Typing")));
    // An explicit false here ends the earlier run.
    ASSERT_TRUE(doc.Execute(std::make_unique<InsertAction>(TEXTPOS{0, 1}, "x", "Typing", false)));
    ASSERT_TRUE(doc.Execute(Typing({0, 2}, 'y')));
    // Two steps: the "0" insert, then "x" with "y" merged into it.
    EXPECT_EQ(doc.GetUndoManager().UndoDescriptions(10), (Strings{"Typing", "Typing"}));
    EXPECT_TRUE(doc.Undo());
    EXPECT_EQ(Text(doc), "0");
    EXPECT_EQ(doc.GetUndoManager().RedoDescriptions(10), (Strings{"Typing"}));
    EXPECT_TRUE(doc.Undo());
    EXPECT_EQ(Text(doc), "");
    EXPECT_EQ(doc.GetUndoManager().RedoDescriptions(10), (Strings{"Typing", "Typing"}));
    EXPECT_TRUE(doc.Redo());
    EXPECT_EQ(Text(doc), "0");
    EXPECT_TRUE(doc.Redo()); // one redo puts back what one undo took away
    EXPECT_EQ(Text(doc), "0xy");
}

TEST(Undo, CapacityDropsTheOldestRecords) {
    CountingSoundPlayer sounds;
    CTextDoc doc;
    // Capacity starts at 300 records.
    EXPECT_EQ(doc.GetUndoManager().Capacity(), 300);
    // A preferences change carries the new capacity.
    doc.OnPreferencesChanged(2);
    EXPECT_EQ(doc.GetUndoManager().Capacity(), 2);
    for (const char* text : {"a", "b", "c"})
        ASSERT_TRUE(doc.Execute(Insert(doc.Buffer().LastPosition(), text)));
    // The third record pushed the record for "a" out, so only "b" and "c" can be undone.
    EXPECT_EQ(doc.GetUndoManager().UndoCount(), 2u);
    EXPECT_TRUE(doc.Undo());
    EXPECT_TRUE(doc.Undo());
    // The third undo finds nothing and is refused, leaving "a" on the page and one sound.
    EXPECT_FALSE(doc.Undo());
    EXPECT_EQ(Text(doc), "a");
    EXPECT_EQ(sounds.Count(), 1);

    // Lowering the capacity drops records at once; 0 keeps none.
    EXPECT_TRUE(doc.Redo());
    doc.GetUndoManager().SetCapacity(1);
    // Cutting to 1 still keeps the redo record for "c".
    EXPECT_EQ(doc.GetUndoManager().RedoCount(), 1u);
    doc.GetUndoManager().SetCapacity(0);
    EXPECT_EQ(doc.GetUndoManager().UndoCount(), 0u);
    ASSERT_TRUE(doc.Execute(Insert({0, 0}, "z")));
    // With capacity 0 edits still run, but none of them is kept.
    EXPECT_EQ(doc.GetUndoManager().UndoCount(), 0u);
    EXPECT_EQ(Text(doc), "zab");
}

TEST(Undo, ANewEditDropsTheRedoRecords) {
    CTextDoc doc;
    ASSERT_TRUE(doc.Execute(Insert({0, 0}, "one two")));
    ASSERT_TRUE(doc.Execute(std::make_unique<DeleteAction>(TEXTPOS{0, 3}, TEXTPOS{0, 7})));
    // The undo puts back " two".
    EXPECT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Execute(Insert({0, 0}, ">")));
    // The new insert threw away the redo record of the undone deletion.
    EXPECT_FALSE(doc.GetUndoManager().CanRedo());
    EXPECT_EQ(Text(doc), ">one two");
}

TEST(Undo, ActionsThatFailOrLeaveNoRecord) {
    CTextDoc doc;
    int moves = 0;
    EXPECT_TRUE(doc.Execute(std::make_unique<test::MoveAction>(&moves)));
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(doc.GetUndoManager().UndoCount(), 0u);
    // The move keeps no undo record, yet it is still held as the last action.
    ASSERT_NE(doc.GetUndoManager().LastAction(), nullptr);

    EXPECT_FALSE(doc.Execute(std::make_unique<test::FailingAction>()));
    EXPECT_EQ(doc.GetUndoManager().UndoCount(), 0u);
    EXPECT_NE(doc.GetUndoManager().LastAction(), nullptr); // a failure leaves the last action

    // record = false: runs, leaves nothing to undo.
    EXPECT_TRUE(doc.Execute(Insert({0, 0}, "q"), false));
    EXPECT_EQ(Text(doc), "q");
    EXPECT_EQ(doc.GetUndoManager().UndoCount(), 0u);
    EXPECT_EQ(doc.GetUndoManager().LastAction(), nullptr); // an insert repeats nothing
    // A null action is refused.
    EXPECT_FALSE(doc.Execute(nullptr));
}

TEST(UndoGroups, ACompoundUndoesAndRedoesAsOneRecord) {
    CTextDoc doc;
    ASSERT_TRUE(doc.Execute(Insert({0, 0}, "base")));
    // Starting from "base": "<" at (0,0) gives "<base", and ">\nnext" at (0,5) splits off "next".
    // The inner typing makes it "next!!".
    auto macro = std::make_unique<ScriptedCompound>("Macro 'x'", [](CTextDoc& d) {
        d.Execute(Insert({0, 0}, "<"));
        d.Execute(Insert({0, 5}, ">\nnext"));
        // A compound inside a compound: its actions join the outer one.
        d.Execute(std::make_unique<ScriptedCompound>("inner", [](CTextDoc& d2) {
            return d2.Execute(Typing({1, 4}, '!')) && d2.Execute(Typing({1, 5}, '!'));
        }));
        return true;
    });
    ScriptedCompound* raw = macro.get();
    EXPECT_TRUE(doc.Execute(std::move(macro)));
    EXPECT_EQ(Lines(doc.Buffer()), (Strings{"<base>", "next!!"}));
    // The inner compound adds its two typings, not itself, for four children in all.
    EXPECT_EQ(raw->ChildCount(), 4u);
    // The group opened for the compound is closed once Execute returns.
    EXPECT_FALSE(doc.GetUndoManager().IsGroupOpen());
    EXPECT_EQ(doc.GetUndoManager().UndoDescriptions(10), (Strings{"Macro 'x'", "Insert"}));

    EXPECT_TRUE(doc.Undo());
    EXPECT_EQ(Lines(doc.Buffer()), (Strings{"base"}));
    EXPECT_TRUE(doc.Redo()); // replays the children, records nothing new
    EXPECT_EQ(Lines(doc.Buffer()), (Strings{"<base>", "next!!"}));
    EXPECT_EQ(doc.GetUndoManager().UndoCount(), 2u);
    // A count of 2 and the unchanged 4 show that redo replayed the children without recording
    // anything.
    EXPECT_EQ(raw->ChildCount(), 4u);
}

TEST(UndoGroups, EmptyAndFailingCompounds) {
    CountingSoundPlayer sounds;
    CTextDoc doc;
    EXPECT_TRUE(doc.Execute(std::make_unique<ScriptedCompound>("nothing", [](CTextDoc&) { return true; })));
    EXPECT_EQ(doc.GetUndoManager().UndoCount(), 0u); // collected nothing: no record

    // A compound that fails after changing text keeps its record, so the change can be undone.
    EXPECT_FALSE(doc.Execute(std::make_unique<ScriptedCompound>("half", [](CTextDoc& d) {
        d.Execute(Insert({0, 0}, "partial"));
        return false;
    })));
    EXPECT_EQ(doc.GetUndoManager().UndoDescriptions(5), Strings{"half"});
    EXPECT_TRUE(doc.Undo());
    EXPECT_EQ(Text(doc), "");

    // Undo from inside a running compound is refused rather than tearing it apart.
    bool undone = true;
    doc.Execute(std::make_unique<ScriptedCompound>("undoer", [&undone](CTextDoc& d) {
        d.Execute(Insert({0, 0}, "x"));
        undone = d.Undo();
        return true;
    }));
    EXPECT_FALSE(undone);
    EXPECT_EQ(Text(doc), "x");
    EXPECT_TRUE(doc.Undo());
    EXPECT_EQ(Text(doc), "");
}

TEST(DocHints, ChangeRecordsFollowActionsAndUndo) {
    CTextDoc doc;
    HintLog log;
    doc.AddObserver(&log);
    int viewTag = 0;
    // The address of an int serves only as a tag for the view that the test compares.
    CTextView* view = reinterpret_cast<CTextView*>(&viewTag);

    auto insert = Insert({0, 0}, "ab\ncd");
    insert->SetTargetView(view);
    ASSERT_TRUE(doc.Execute(std::move(insert)));
    // The first edit marks the document modified, so a document-state hint comes before the text
    // change.
    EXPECT_EQ(log.Hints(), (std::vector<int>{kHintDocState, kHintTextChanged}));
    EXPECT_TRUE(doc.IsModified());
    const HintLog::Entry done = log.entries.back();
    ASSERT_TRUE(done.hasChange);
    EXPECT_EQ(done.change.start, (TEXTPOS{0, 0}));
    EXPECT_TRUE(done.change.multiLine);
    // The range runs from the insert point to the end of "cd" on the new second line.
    EXPECT_EQ(done.change.range, (TEXTRANGE{{0, 0}, {1, 2}}));
    EXPECT_EQ(done.change.targetView, view);

    log.entries.clear();
    ASSERT_TRUE(doc.Execute(Insert({1, 1}, "X")));
    // Document-state hints are left out because they follow the modified mark, not the edit.
    ASSERT_EQ(log.EditHints(), (std::vector<int>{kHintTextChanged}));
    EXPECT_FALSE(log.entries.back().change.multiLine);
    // "X" inserted at (1,1) covers columns 1 to 2 on one line.
    EXPECT_EQ(log.entries.back().change.range, (TEXTRANGE{{1, 1}, {1, 2}}));

    log.entries.clear();
    EXPECT_TRUE(doc.Undo());
    EXPECT_EQ(log.EditHints(), (std::vector<int>{kHintBeforeUndo, kHintUndoRestored}));
    // After undo the "X" is gone, so the restored range is empty at (1,1).
    EXPECT_EQ(log.entries.back().change.range, (TEXTRANGE{{1, 1}, {1, 1}}));

    // Edits made outside any action are reported at once; a deletion of nothing is not.
    log.entries.clear();
    doc.InsertText({0, 0}, "#");
    EXPECT_TRUE(doc.DeleteText({0, 1}, {0, 1}));
    ASSERT_EQ(log.EditHints(), (std::vector<int>{kHintTextChanged}));
    // Only the insert of "#" is reported; the empty deletion still returns true.
    EXPECT_EQ(log.entries.back().change.range, (TEXTRANGE{{0, 0}, {0, 1}}));

    // An action that changes no text tells the views nothing.
    log.entries.clear();
    int moves = 0;
    doc.Execute(std::make_unique<test::MoveAction>(&moves));
    EXPECT_TRUE(log.entries.empty());
}

TEST(DocHints, TheViewsHearWhenWhatUndoAndRedoWouldDoChanges) {
    CTextDoc doc;
    HintLog log;
    log.undoLists = true;
    doc.AddObserver(&log);
    // Counts the undo-list hints since the last call and clears the log.
    const auto told = [&log] {
        const int count = static_cast<int>(std::count_if(
            log.entries.begin(), log.entries.end(), [](const auto& e) { return e.hint == kHintUndoLists; }));
        log.entries.clear();
        return count;
    };
    // The first edit, after the one that marked the document modified: the Undo button must
    // come on although the modified mark was set before the record was kept.
    ASSERT_TRUE(doc.Execute(Insert({0, 0}, "a")));
    EXPECT_EQ(told(), 1);
    EXPECT_TRUE(doc.GetUndoManager().CanUndo());
    ASSERT_TRUE(doc.Execute(std::make_unique<DeleteAction>(TEXTPOS{0, 0}, TEXTPOS{0, 1})));
    EXPECT_EQ(told(), 1); // another description on top
    ASSERT_TRUE(doc.Execute(std::make_unique<DeleteAction>(TEXTPOS{0, 0}, TEXTPOS{0, 0})));
    EXPECT_EQ(told(), 0); // nothing deleted, nothing kept
    EXPECT_TRUE(doc.Undo());
    EXPECT_EQ(told(), 1);
    EXPECT_TRUE(doc.Redo());
    EXPECT_EQ(told(), 1);
    doc.GetUndoManager().Clear();
    // Clearing lists that hold records changes what undo would do; clearing them again changes
    // nothing.
    EXPECT_EQ(told(), 1);
    doc.GetUndoManager().Clear();
    EXPECT_EQ(told(), 0);
}

TEST(DocHints, EveryEditOfACompoundIsReportedOnce) {
    CTextDoc doc;
    // This text goes in before the observer is added, so it is not logged.
    doc.InsertText({0, 0}, "0123456789");
    HintLog log;
    doc.AddObserver(&log);
    doc.Execute(std::make_unique<ScriptedCompound>("two", [](CTextDoc& d) {
        // "b" at column 8 gives "01234567b89", then deleting columns 2 to 4 removes "23", giving
        // "014567b89".
        d.Execute(Insert({0, 8}, "b"));
        d.Execute(std::make_unique<DeleteAction>(TEXTPOS{0, 2}, TEXTPOS{0, 4}));
        return true;
    }));
    EXPECT_EQ(Text(doc), "014567b89");
    ASSERT_EQ(log.EditHints(), (std::vector<int>{kHintTextChanged, kHintTextChanged}));
    EXPECT_EQ(log.entries[0].change.range, (TEXTRANGE{{0, 8}, {0, 9}}));
    // Each edit reports its range in the text as it stood right after that edit.
    EXPECT_EQ(log.entries[1].change.range, (TEXTRANGE{{0, 2}, {0, 2}}));

    // Undoing the compound restores both edits and reports them as one change.
    log.entries.clear();
    EXPECT_TRUE(doc.Undo());
    EXPECT_EQ(Text(doc), "0123456789");
    ASSERT_EQ(log.EditHints(), (std::vector<int>{kHintBeforeUndo, kHintUndoRestored}));
    EXPECT_EQ(log.entries[1].change.start, (TEXTPOS{0, 2}));
    // The single change spans column 2 to column 8, from the earlier edit's position to the later
    // one's in the restored text.
    EXPECT_EQ(log.entries[1].change.range, (TEXTRANGE{{0, 2}, {0, 8}}));
}

// Answers every query with the shipped C language and keeps each path it was asked about.
class FixedLookup : public LanguageLookup {
public:
    const CLanguage* LanguageForFile(const std::string& path) override {
        asked.push_back(path);
        return language;
    }
    const CLanguage* language = colourtest::ShippedLanguages().FindByName("C");
    Strings asked;
};

TEST(DocHints, PreferencesAndRecolouringGoThroughTheColouringEngine) {
    CTextDoc doc;
    FixedLookup lookup;
    ASSERT_NE(lookup.language, nullptr);
    doc.SetLanguageLookup(&lookup);
    doc.SetPathName("/src/main.c");
    HintLog log;
    doc.AddObserver(&log);

    const ColouringEngine& engine = doc.Colouring();
    doc.InsertText({0, 0}, "one");
    EXPECT_EQ(engine.LexedLines(), 0u);     // nothing shown yet: nothing to keep up to date
    doc.Colouring().ColourLine(0, nullptr); // a window shows the line
    doc.InsertText({0, 3}, "\ntwo\nthree");
    doc.DeleteText({1, 1}, {1, 2}); // below every known line: not lexed
    doc.DeleteText({0, 2}, {2, 1});
    // The edits of the known line re-lexed it, and the ones that joined or split lines forgot
    // the states below.
    EXPECT_EQ(engine.LexedLines(), 3u);
    EXPECT_EQ(engine.Cache().Find(0), (LineStateCache::Range{0, 0}));
    EXPECT_EQ(engine.Cache().RangeCount(), 1u);

    log.entries.clear();
    // With no language yet, the preferences change asks the lookup for the document's path and
    // also sets the capacity.
    doc.OnPreferencesChanged(5);
    EXPECT_EQ(doc.GetUndoManager().Capacity(), 5);
    EXPECT_EQ(lookup.asked, Strings{"/src/main.c"});
    EXPECT_EQ(doc.Language(), lookup.language);
    doc.OnPreferencesChanged(5); // a document with a language keeps it
    EXPECT_EQ(lookup.asked.size(), 1u);
    doc.RecolourAll();
    // Each of the three started the colouring afresh from the first line.
    EXPECT_EQ(engine.LexedLines(), 3u + 3u);
    EXPECT_EQ(engine.Cache().Find(0), (LineStateCache::Range{0, 0}));
    // Two preference hints, one per call, then the recolour hint.
    EXPECT_EQ(log.Hints(), (std::vector<int>{kHintPreferences, kHintPreferences, kHintRecolourAll}));

    log.entries.clear();
    doc.UpdateAllViews(kHintSaved, std::string_view("/src/other.c"));
    // Passing the log as sender keeps the reload hint from reaching it, so only the save hint with
    // its path is logged.
    doc.UpdateAllViews(kHintReloaded, &log); // the sender is not told
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].path, "/src/other.c");
}

TEST(DocHints, ObserversMayLeaveDuringAnUpdate) {
    CTextDoc doc;
    struct Leaver : DocObserver {
        CTextDoc* doc = nullptr;
        DocObserver* other = nullptr;
        int seen = 0;
        void OnUpdate(CTextDoc&, const ViewUpdate&) override {
            ++seen;
            // The leaver removes itself and the log in the middle of the first update, so the log
            // is skipped that time and neither hears the second update.
            doc->RemoveObserver(this);
            doc->RemoveObserver(other);
        }
    } leaver;
    HintLog log;
    leaver.doc = &doc;
    leaver.other = &log;
    doc.AddObserver(&leaver);
    doc.AddObserver(&log);
    doc.UpdateAllViews(kHintDocState);
    doc.UpdateAllViews(kHintDocState);
    EXPECT_EQ(leaver.seen, 1);
    EXPECT_TRUE(log.entries.empty());
}

TEST(ReadOnly, EditsAreRefusedWithTheRefusalSound) {
    CountingSoundPlayer sounds;
    CTextDoc doc;
    ASSERT_TRUE(doc.Execute(Insert({0, 0}, "keep")));
    HintLog log;
    doc.AddObserver(&log);
    doc.SetReadOnly(true);
    // Turning on read-only sends only a document-state hint.
    EXPECT_EQ(log.Hints(), std::vector<int>{kHintDocState});

    EXPECT_FALSE(doc.Execute(Insert({0, 0}, "x")));
    EXPECT_EQ(sounds.Count(), 1);
    EXPECT_FALSE(doc.Undo());
    EXPECT_EQ(sounds.Count(), 2);
    EXPECT_EQ(doc.InsertText({0, 0}, "y"), (TEXTPOS{0, 0}));
    // Direct edits are refused as well: the insert returns its own position unmoved, and the
    // delete returns false.
    EXPECT_FALSE(doc.DeleteText({0, 0}, {0, 2}));
    EXPECT_EQ(Text(doc), "keep");
    // The refusals leave the one earlier record in place.
    EXPECT_EQ(doc.GetUndoManager().UndoCount(), 1u);

    int moves = 0; // what changes no text still runs
    EXPECT_TRUE(doc.Execute(std::make_unique<test::MoveAction>(&moves)));
    EXPECT_EQ(moves, 1);

    doc.SetReadOnly(false);
    EXPECT_TRUE(doc.Undo());
    EXPECT_EQ(Text(doc), "");
}

class ListRecorder : public ActionRecorder {
public:
    bool IsRecording() const override { return recording; }
    void RecordAction(const EditAction& action) override { recorded.push_back(action.Description()); }
    bool recording = true;
    Strings recorded;
};

TEST(Undo, TheRecorderSeesActionsWhileRecording) {
    CTextDoc doc;
    ListRecorder recorder;
    doc.GetUndoManager().SetRecorder(&recorder);
    doc.Execute(Insert({0, 0}, "a", "first"));
    recorder.recording = false; // paused
    doc.Execute(Insert({0, 0}, "b", "second"));
    recorder.recording = true;
    doc.Execute(std::make_unique<test::FailingAction>());
    // The paused second insert is missing, and the failing action is still recorded, with an empty
    // description.
    EXPECT_EQ(recorder.recorded, (Strings{"first", ""}));
    doc.SetReadOnly(true);
    doc.Execute(Insert({0, 0}, "c", "refused"));
    // An edit refused by read-only is not recorded.
    EXPECT_EQ(recorder.recorded.size(), 2u);
}

// Typing whose Undo fails the first `failures` times, or whose merge answer changes after the
// first time it is asked once undone (which breaks the mirror of undo and redo).
class FickleTyping : public InsertAction {
public:
    // Typing that merges with the typing before it, and can fail its first undos or change its
    // merge answer.
    FickleTyping(TEXTPOS pos, char c, int failures, bool forgetsMerge)
        : InsertAction(pos, std::string(1, c), "Typing", true), m_failures(failures),
          m_forgetsMerge(forgetsMerge) {}
    bool Undo(CTextDoc& doc) override {
        if (m_failures > 0) {
            --m_failures;
            return false;
        }
        m_undone = true;
        return InsertAction::Undo(doc);
    }
    // Short-circuiting means the count rises only once undone, so the first question after undo
    // gets true and every later one false.
    bool MergesWithPrevious() const override { return !(m_forgetsMerge && m_undone && m_asked++ > 0); }

private:
    int m_failures;
    bool m_forgetsMerge;
    bool m_undone = false;
    mutable int m_asked = 0;
};

TEST(Undo, AStepStoppedByAFailingRecordGoesOnAtTheNextUndo) {
    CTextDoc doc;
    ASSERT_TRUE(doc.Execute(std::make_unique<InsertAction>(TEXTPOS{0, 0}, "a", "Typing", false)));
    ASSERT_TRUE(doc.Execute(std::make_unique<FickleTyping>(TEXTPOS{0, 1}, 'b', 1, false)));
    ASSERT_TRUE(doc.Execute(Typing({0, 2}, 'c')));
    // "c" is undone, then "b" refuses, so the step stops there and the undo still reports success.
    EXPECT_TRUE(doc.Undo()); // "c" goes, "b" refuses once
    EXPECT_EQ(Text(doc), "ab");
    // The next undo picks up at "b", which now undoes, and goes on to "a", where the run began.
    EXPECT_TRUE(doc.Undo());
    EXPECT_EQ(Text(doc), "");
    doc.GetUndoManager().CheckInvariants();
    // The two undos left one run of typing: one redo puts it all back.
    EXPECT_TRUE(doc.Redo());
    EXPECT_EQ(Text(doc), "abc");
    EXPECT_FALSE(doc.GetUndoManager().CanRedo());
    doc.GetUndoManager().CheckInvariants();
}

TEST(UndoDeathTest, ARunThatRedoWouldSplitAborts) {
    if (!kAssertsOn)
        GTEST_SKIP() << "invariants are checked in the sanitizer and fuzz builds";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Undo takes "b" and "a" as one run on the first true answer. The later false answer would
    // split that run on redo, so the manager's invariant check aborts the process.
    EXPECT_DEATH(
        {
            CTextDoc doc;
            doc.Execute(std::make_unique<InsertAction>(TEXTPOS{0, 0}, "a", "Typing", false));
            doc.Execute(std::make_unique<FickleTyping>(TEXTPOS{0, 1}, 'b', 0, true));
            doc.Undo();
        },
        "UndoManager.cpp:[0-9]+: invariant broken: back == moved");
}

} // namespace
} // namespace korv
