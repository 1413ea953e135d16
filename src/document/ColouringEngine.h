// The colouring of one document: the colour runs of any line, the end state of any line
// brought up to date through the document's cache of known-good lines, and the re-colouring
// after each edit. The document owns exactly one (CTextDoc::Colouring), so every view, the
// HTML export and the printer read the same cache of line states.
#pragma once

#include "document/LineStateCache.h"
#include "document/TextPos.h"
#include "syntax/ColourRun.h"
#include "syntax/LexState.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korv {

class CLanguage;
class CTextDoc;
class LexerTables;
class LongLineColours;
class TagKindSource;

class ColouringEngine final {
public:
    ~ColouringEngine();
    ColouringEngine(const ColouringEngine&) = delete;
    ColouringEngine& operator=(const ColouringEngine&) = delete;

    CTextDoc& Document() const { return m_doc; }

    // Fills `runs` (emptied first; may be nullptr) with the line's colour runs, stores the line's
    // end state and marks the line valid. A line that does not exist gets no runs.
    void ColourLine(int line, ColourRunList* runs);
    // The same for the bytes [from, to) of the line only (`runs` emptied first, then cut to
    // them). A very long line is not lexed whole for this: its colours are kept in pieces.
    void ColourLineSpan(int line, int from, int to, ColourRunList& runs);
    // The line's end state, brought up to date first: from the nearest valid line above when it
    // lies within the look-back, else from `SyncLines` lines above (trusting the state stored
    // there), or from the start of the file when `SyncLines` is -1. Empty for a document without
    // language and for a negative line. Good until the next change to the document's lines.
    const LexState& EndStateOfLine(int line);
    // `line` -1: every line must be re-coloured (the language or its definition may have
    // changed). Otherwise re-lexes the line and, when its end state changed or `force` is set,
    // forgets the stored states below it, to be re-lexed when next asked for.
    void RecolourLineAfterEdit(int line, bool force);
    // The document holds new text (read from a file, or emptied): no stored state is known.
    void ForgetLineStates();
    // The document's text changed: the text from `start` to `removedEnd` became the text from
    // `start` to `insertedEnd`. Called by the document before the re-colouring of the edit, so
    // that a long line kept in pieces is lexed again only around the edit.
    void NoteEdit(TEXTPOS start, TEXTPOS removedEnd, TEXTPOS insertedEnd);

    // The document's "colour ctags classes" flag and the tags database that answers it.
    void SetColourCtagsClasses(bool on) { m_colourCtagsClasses = on; }
    bool ColourCtagsClasses() const { return m_colourCtagsClasses; }
    void SetTagKindSource(const TagKindSource* source) { m_tagKinds = source; }

    // The look-back: a number of lines, -1 "From start of file"; kFollowPreferences (the default)
    // reads `SyncLines` from the preferences at each use.
    static constexpr int kFollowPreferences = -2;
    void SetSyncLines(int lines) { m_syncLines = lines; }
    int SyncLines() const;

    // How many lines this engine has lexed, for the benchmark and the tests that show how little
    // an edit re-colours.
    uint64_t LexedLines() const { return m_lexedLines; }
    void ResetLexedLines() { m_lexedLines = 0; }
    const LineStateCache& Cache() const { return m_cache; }

private:
    // Only the document makes its engine: a second one would miss the document's edits.
    friend class CTextDoc;
    explicit ColouringEngine(CTextDoc& doc);

    // Follows the document's language: new tables, and every stored state in doubt, when it
    // changed since the last call.
    void SyncLanguage();
    void ChangeLanguage();
    // End() no longer stands for any line's stored state.
    void ForgetEnd() { m_endLine = -1; }
    // Lexes the line from `start` and stores its end state; answers whether that changed.
    bool LexAndStore(int line, const LexState& start, ColourRunList* runs, bool ctags);
    // The pieces of a long line, brought up to date (lexed around a noted edit, or whole).
    LongLineColours& LongLine(int line, const LexState& start);

    CTextDoc& m_doc;
    LineStateCache m_cache;
    const CLanguage* m_tablesLanguage = nullptr;
    std::unique_ptr<LexerTables> m_tables;
    bool m_colourCtagsClasses = false;
    const TagKindSource* m_tagKinds = nullptr;
    int m_syncLines = kFollowPreferences;
    uint64_t m_lexedLines = 0;
    // The end state of the line lexed last, and a second state the next line is lexed into:
    // colouring line after line starts each line from the one before without copying it, and
    // a tag keyword's text keeps its storage.
    LexState m_ends[2];
    int m_endAt = 0; // which of m_ends is the last line's
    const LexState& End() const { return m_ends[m_endAt]; }
    // The line whose stored end state End() is (-1: none), and the line count then: colouring
    // line after line starts each line from it without reading the stored state back.
    int m_endLine = -1;
    int m_endLineCount = 0;

    // The long lines lexed last, most recent first; a line's pending edit is the single-line
    // edit noted since it was last lexed.
    struct LongLineEntry {
        std::unique_ptr<LongLineColours> colours;
        bool edited = false;
        bool stale = false;
        size_t col = 0, removed = 0, inserted = 0;
    };
    std::vector<LongLineEntry> m_longLines;
    static constexpr size_t kLongLinesKept = 16;
};

} // namespace korv
