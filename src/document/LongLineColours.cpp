/*
 * Keeps a long line's colours as a vector of pieces sorted by start, each holding the lexer's
 * pause at its start and the colour runs up to the next piece. Build lexes the whole line and cuts
 * a piece every spacing bytes. Update lexes again from a piece far enough before an edit and stops
 * once its pause matches a stored piece (moved by the edit's size), so the rest of the line is
 * reused. Runs and AllRuns read the runs back. The sizes are held once for the process, and every
 * instance reads them on each Build and Update.
 */
#include "document/LongLineColours.h"

#include <algorithm>

namespace korv {

namespace {

LongLineColours::Sizes g_sizes;

// A byte that is certainly not white space to any language.
bool IsVisible(char c) {
    // Printable ASCII without the space: control bytes, the space, DEL and every byte of 128 and
    // up (negative where char is signed) count as not visible.
    return c > ' ' && c < 127;
}

} // namespace

const LongLineColours::Sizes& LongLineColours::CurrentSizes() {
    return g_sizes;
}

void LongLineColours::SetSizes(const Sizes& sizes) {
    g_sizes = sizes;
    // Spacing is kept at least 1, so each piece's lexing target lies past its start.
    g_sizes.spacing = std::max<size_t>(1, g_sizes.spacing);
}

LongLineColours::LongLineColours(int line, const LexState& start, const LexerTables& tables,
                                 const TagKindSource* ctags)
    : m_line(line), m_start(start), m_tables(&tables), m_ctags(ctags) {}

LexPause LongLineColours::PauseOf(const Piece& piece) const {
    // A piece with shift 0 is returned as stored; otherwise its pause is shifted by the total that
    // edits moved the text before it.
    return piece.shift == 0 ? piece.pause : piece.pause.Shifted(piece.shift);
}

void LongLineColours::Build(std::string_view text) {
    m_pieces.clear();
    ResumableLexer lexer(text, m_start, *m_tables, m_ctags);
    // A do-while, so even empty text gets one piece and m_pieces is never empty after Build.
    do {
        Piece piece;
        piece.start = lexer.Position();
        piece.pause = lexer.Pause();
        lexer.RunTo(piece.start + g_sizes.spacing, &piece.runs);
        m_pieces.push_back(std::move(piece));
    } while (!lexer.AtEnd());
    lexer.WriteEndState(m_end);
    m_length = text.size();
    m_lexedBytes = text.size();
}

// The last piece whose pause lies far enough before the edit that nothing the pass had decided
// there looked at the edited bytes: a token in progress ends, and the look past a word's blanks
// for the function character stops at a visible byte, before the edit.
size_t LongLineColours::ResumePiece(std::string_view text, size_t col) const {
    auto it = std::upper_bound(m_pieces.begin(), m_pieces.end(), col,
                               [](size_t c, const Piece& piece) { return c < piece.start; });
    size_t k = static_cast<size_t>(it - m_pieces.begin());
    // Walks back from the piece holding col; piece 0 is never tested and is the fallback, lexed
    // from the line's start state.
    while (k > 1) {
        const Piece& piece = m_pieces[--k];
        const size_t from = piece.start + piece.pause.SkipLeft();
        // At least margin bytes must lie between from and the edit: with margin 4096, a pause at
        // 1000 needs col of 5096 or more.
        if (from + g_sizes.margin > col)
            continue;
        size_t q = from;
        // Scans at most margin bytes from `from`, and never reaches the edit, looking for a
        // visible byte.
        while (q < col && !IsVisible(text[q]) && q < from + g_sizes.margin)
            ++q;
        if (q < col && IsVisible(text[q]))
            return k;
    }
    return 0;
}

void LongLineColours::Update(std::string_view text, size_t col, size_t removed, size_t inserted) {
    // Anything inconsistent gets a full rebuild: no pieces yet, an edit past the stored length, or
    // a new size other than old length - removed + inserted.
    if (m_pieces.empty() || col + removed > m_length || text.size() + removed != m_length + inserted) {
        Build(text);
        return;
    }
    // Removing 3 bytes and inserting 5 gives +2.
    const ptrdiff_t delta = static_cast<ptrdiff_t>(inserted) - static_cast<ptrdiff_t>(removed);
    const size_t first = ResumePiece(text, col);
    ResumableLexer lexer(text, PauseOf(m_pieces[first]));
    const size_t begin = lexer.Position();

    // The stored pieces the pass may agree with: far enough past the edit that what the pass
    // decides there no longer looks back into it.
    const size_t agreeFrom = col + removed + g_sizes.margin;
    // Stored pieces from first + 1 up to agreeFrom are never copied back; the fresh pieces replace
    // them.
    size_t j = first + 1;
    while (j < m_pieces.size() && m_pieces[j].start < agreeFrom)
        ++j;
    const auto moved = [&](size_t k) {
        // A stored piece at 12288, after a 2-byte insertion before it, is now at 12290.
        return static_cast<size_t>(static_cast<ptrdiff_t>(m_pieces[k].start) + delta);
    };

    std::vector<Piece> fresh;
    bool agreed = false;
    // Each turn skips stored pieces the pass has gone by, stops if one starts exactly here in the
    // same state, and otherwise lexes one more piece.
    while (true) {
        const size_t pos = lexer.Position();
        while (j < m_pieces.size() && moved(j) < pos)
            ++j;
        LexPause here = lexer.Pause();
        if (j < m_pieces.size() && moved(j) == pos) {
            if (here.SameState(PauseOf(m_pieces[j]))) {
                agreed = true;
                break;
            }
            // A stored piece whose state differs can no longer match and is passed over.
            ++j;
        }
        if (lexer.AtEnd())
            break;
        size_t target = pos + g_sizes.spacing;
        if (j < m_pieces.size())
            target = std::min(target, moved(j));
        Piece piece;
        piece.start = pos;
        piece.pause = std::move(here);
        lexer.RunTo(target, &piece.runs);
        fresh.push_back(std::move(piece));
    }
    // Counts only the bytes lexed in this pass, not the kept prefix or a reused tail.
    m_lexedBytes = lexer.Position() - begin;

    std::vector<Piece> pieces;
    pieces.reserve(first + fresh.size() + (agreed ? m_pieces.size() - j : 0));
    std::move(m_pieces.begin(), m_pieces.begin() + static_cast<ptrdiff_t>(first), std::back_inserter(pieces));
    std::move(fresh.begin(), fresh.end(), std::back_inserter(pieces));
    if (agreed) {
        // The rest of the line lexes as before, moved with the text; so does its end state.
        for (size_t k = j; k < m_pieces.size(); ++k) {
            Piece& piece = m_pieces[k];
            piece.start = moved(k);
            // Shift adds up over edits, so PauseOf applies every move since the pause was taken.
            piece.shift += delta;
            pieces.push_back(std::move(piece));
        }
    } else {
        // Without agreement the pass ran to the line's end, so its end state replaces the stored
        // one.
        lexer.WriteEndState(m_end);
    }
    m_pieces = std::move(pieces);
    m_length = text.size();
}

void LongLineColours::Runs(size_t from, size_t to, ColourRunList& out) const {
    to = std::min(to, m_length);
    if (from >= to)
        return;
    auto it = std::upper_bound(m_pieces.begin(), m_pieces.end(), from,
                               [](size_t c, const Piece& piece) { return c < piece.start; });
    // Starts at the last piece whose start is at or below from, which is the one holding it.
    size_t k = it == m_pieces.begin() ? 0 : static_cast<size_t>(it - m_pieces.begin()) - 1;
    for (; k < m_pieces.size() && m_pieces[k].start < to; ++k) {
        size_t pos = m_pieces[k].start;
        for (const ColourRun& run : m_pieces[k].runs) {
            const size_t end = pos + static_cast<size_t>(run.length);
            if (end > from && pos < to)
                AppendColour(out, run.item, static_cast<int32_t>(std::min(end, to) - std::max(pos, from)));
            pos = end;
            if (pos >= to)
                break;
        }
    }
}

void LongLineColours::AllRuns(ColourRunList& out) const {
    out.clear();
    for (const Piece& piece : m_pieces)
        for (const ColourRun& run : piece.runs)
            AppendColour(out, run.item, run.length);
}

} // namespace korv
