// The colours of one very long line, kept in pieces of a few kilobytes, each with the lexer's
// pause at its start: after an edit only the pieces from a pause before the edit are lexed
// again, until the pass agrees with a stored pause past it, and painting a few columns reads
// the runs of the pieces under them. What the colouring engine keeps for lines too long to lex
// whole on every key and every repaint.
#pragma once

#include "syntax/ColourRun.h"
#include "syntax/LexState.h"
#include "syntax/Lexer.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace korv {

class LexerTables;
class TagKindSource;

class LongLineColours {
public:
    // Lines of at least `threshold` bytes are kept in pieces of about `spacing` bytes; an edit is
    // lexed again from a pause at least `margin` bytes before it and agrees again no sooner
    // than `margin` bytes after it (the lexer never looks further ahead or back than that).
    struct Sizes {
        size_t threshold = 16 * 1024;
        size_t spacing = 4 * 1024;
        size_t margin = 4096;
    };
    static const Sizes& CurrentSizes();
    static void SetSizes(const Sizes& sizes); // for the tests: small lines, many pieces

    LongLineColours(int line, const LexState& start, const LexerTables& tables, const TagKindSource* ctags);

    int Line() const { return m_line; }
    void SetLine(int line) { m_line = line; }
    const LexState& Start() const { return m_start; }
    const LexerTables* Tables() const { return m_tables; }
    const TagKindSource* Ctags() const { return m_ctags; }
    size_t Length() const { return m_length; }
    const LexState& End() const { return m_end; }

    // Lexes the whole line.
    void Build(std::string_view text);
    // The bytes [col, col + removed) became `inserted` bytes: lexes again from the pause before
    // the edit until the pass agrees with the stored pieces.
    void Update(std::string_view text, size_t col, size_t removed, size_t inserted);

    // The runs of bytes [from, to) (cut at both ends), appended to `out`.
    void Runs(size_t from, size_t to, ColourRunList& out) const;
    // The runs of the whole line (emptied first).
    void AllRuns(ColourRunList& out) const;

    // How many bytes the last Build or Update lexed (for the tests and the benchmark).
    size_t LexedBytes() const { return m_lexedBytes; }

private:
    struct Piece {
        size_t start = 0;
        LexPause pause;      // the pass at the piece's start, as taken
        ptrdiff_t shift = 0; // how far the text before the piece moved since the pause was taken
        ColourRunList runs;  // the colours of [start, next piece's start)
    };
    LexPause PauseOf(const Piece& piece) const;
    size_t ResumePiece(std::string_view text, size_t col) const;

    int m_line;
    LexState m_start;
    const LexerTables* m_tables;
    const TagKindSource* m_ctags;
    size_t m_length = 0;
    LexState m_end;
    std::vector<Piece> m_pieces;
    size_t m_lexedBytes = 0;
};

} // namespace korv
