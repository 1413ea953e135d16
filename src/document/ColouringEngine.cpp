#include "document/ColouringEngine.h"

#include "document/CTextDoc.h"
#include "document/LongLineColours.h"
#include "settings/Preferences.h"
#include "syntax/Lexer.h"
#include "syntax/LexerTables.h"

#include <algorithm>

namespace korv {

namespace {

const LexState& EmptyState() {
    static const LexState empty;
    return empty;
}

} // namespace

ColouringEngine::ColouringEngine(CTextDoc& doc) : m_doc(doc) {}

ColouringEngine::~ColouringEngine() = default;

int ColouringEngine::SyncLines() const {
    return m_syncLines == kFollowPreferences ? Prefs().SyncLines() : m_syncLines;
}

inline void ColouringEngine::SyncLanguage() {
    const CLanguage* language = m_doc.Language();
    if (language != m_tablesLanguage || (language && !m_tables))
        ChangeLanguage();
}

void ColouringEngine::ChangeLanguage() {
    const CLanguage* language = m_doc.Language();
    // Another language (or none): no stored state is known to be right any more.
    ForgetEnd();
    m_tables = language ? std::make_unique<LexerTables>(*language) : nullptr;
    m_tablesLanguage = language;
    m_cache.Clear();
    m_longLines.clear();
}

void ColouringEngine::ForgetLineStates() {
    ForgetEnd();
    m_cache.Clear();
    m_longLines.clear();
}

void ColouringEngine::NoteEdit(TEXTPOS start, TEXTPOS removedEnd, TEXTPOS insertedEnd) {
    ForgetEnd();
    const int lineDelta = insertedEnd.line - removedEnd.line;
    for (LongLineEntry& entry : m_longLines) {
        LongLineColours& colours = *entry.colours;
        const int line = colours.Line();
        if (line < start.line)
            continue;
        if (line > removedEnd.line) {
            colours.SetLine(line + lineDelta);
            continue;
        }
        // The edit reaches the line. One edit within it is followed; anything more, or lines
        // joined or split, and the line is lexed whole when next asked for.
        const bool withinLine = start.line == removedEnd.line && start.line == insertedEnd.line;
        if (!withinLine || entry.edited) {
            entry.stale = true;
            continue;
        }
        entry.edited = true;
        entry.col = static_cast<size_t>(start.col);
        entry.removed = static_cast<size_t>(removedEnd.col - start.col);
        entry.inserted = static_cast<size_t>(insertedEnd.col - start.col);
    }
    std::erase_if(m_longLines, [](const LongLineEntry& entry) { return entry.stale; });
}

LongLineColours& ColouringEngine::LongLine(int line, const LexState& start) {
    const std::string_view text = m_doc.Buffer().LineText(line);
    const TagKindSource* tagKinds = m_colourCtagsClasses ? m_tagKinds : nullptr;
    auto it = std::find_if(m_longLines.begin(), m_longLines.end(),
                           [line](const LongLineEntry& entry) { return entry.colours->Line() == line; });
    // Kept pieces serve while the line starts in the same state, with the same tables.
    if (it != m_longLines.end() && (it->colours->Tables() != m_tables.get() ||
                                    it->colours->Ctags() != tagKinds || !(it->colours->Start() == start))) {
        m_longLines.erase(it);
        it = m_longLines.end();
    }
    if (it == m_longLines.end()) {
        LongLineEntry entry;
        entry.colours = std::make_unique<LongLineColours>(line, start, *m_tables, tagKinds);
        entry.colours->Build(text);
        if (m_longLines.size() >= kLongLinesKept)
            m_longLines.pop_back();
        m_longLines.insert(m_longLines.begin(), std::move(entry));
        return *m_longLines.front().colours;
    }
    if (it->edited)
        it->colours->Update(text, it->col, it->removed, it->inserted);
    else if (it->colours->Length() != text.size())
        it->colours->Build(text);
    it->edited = false;
    std::rotate(m_longLines.begin(), it, it + 1);
    return *m_longLines.front().colours;
}

bool ColouringEngine::LexAndStore(int line, const LexState& start, ColourRunList* runs, bool ctags) {
    LineBuffer& buffer = m_doc.Buffer();
    const TagKindSource* tagKinds = ctags && m_colourCtagsClasses ? m_tagKinds : nullptr;
    const std::string_view text = buffer.LineText(line);
    // `start` may be End(), never the other state.
    LexState& end = m_ends[m_endAt ^ 1];
    if (m_tables && text.size() >= LongLineColours::CurrentSizes().threshold) {
        // Painted with the tags database whenever it is on: the end state never depends on it.
        const LongLineColours& colours = LongLine(line, start);
        if (runs)
            colours.AllRuns(*runs);
        end = colours.End();
    } else {
        if (!m_longLines.empty())
            std::erase_if(m_longLines,
                          [line](const LongLineEntry& entry) { return entry.colours->Line() == line; });
        LexLine(text, start, m_tables.get(), tagKinds, runs, end);
    }
    m_endAt ^= 1;
    ++m_lexedLines;
    m_endLine = line;
    m_endLineCount = buffer.LineCount();
    if (buffer.EndState(line) == end)
        return false;
    buffer.SetEndState(line, end);
    // A full table of states stores the empty one instead: End() is then not what is stored.
    if (!(buffer.EndState(line) == end))
        ForgetEnd();
    return true;
}

const LexState& ColouringEngine::EndStateOfLine(int line) {
    SyncLanguage();
    const LineBuffer& buffer = m_doc.Buffer();
    if (!m_doc.Language() || line < 0 || buffer.LineCount() == 0)
        return EmptyState();
    line = std::min(line, buffer.LineCount() - 1);
    if (m_cache.Find(line))
        return buffer.EndState(line);

    // Where to start: right below the nearest valid line when it is close enough (its state is
    // known good), else the look-back, whose first line starts from the state stored above it.
    int syncLines = SyncLines();
    int start = syncLines < 0 ? 0 : std::max(0, line - std::min(syncLines, line));
    if (auto before = m_cache.FindBefore(line); before && before->last + 1 > start)
        start = before->last + 1;
    for (int i = start; i <= line; ++i)
        LexAndStore(i, i == 0 ? EmptyState() : buffer.EndState(i - 1), nullptr, false);
    m_cache.MarkValid(start, line);
    return buffer.EndState(line);
}

void ColouringEngine::ColourLine(int line, ColourRunList* runs) {
    if (runs)
        runs->clear();
    SyncLanguage();
    const LineBuffer& buffer = m_doc.Buffer();
    const int lineCount = buffer.LineCount();
    if (line < 0 || line >= lineCount)
        return;
    const LexState* start = &EmptyState();
    if (line > 0 && line - 1 == m_endLine && m_endLineCount == lineCount && m_cache.Knows(line - 1)) {
        // Line after line (a view scrolling, the export, printing): the line above was the last
        // one lexed, and its end state, known good, is still in hand.
        start = &End();
    } else if (line > 0) {
        start = &EndStateOfLine(line - 1);
    }
    const bool wasValid = m_cache.Knows(line);
    // Painting asks the tags database, which the stored states never depend on; a change here
    // can only come from a state that was not as valid as the cache said, so the lines below are
    // dropped too.
    if (LexAndStore(line, *start, runs, true) && wasValid)
        m_cache.InvalidateAfter(line);
    m_cache.MarkValid(line, line);
}

void ColouringEngine::ColourLineSpan(int line, int from, int to, ColourRunList& runs) {
    runs.clear();
    SyncLanguage();
    const LineBuffer& buffer = m_doc.Buffer();
    if (line < 0 || line >= buffer.LineCount())
        return;
    const std::string_view text = buffer.LineText(line);
    const size_t first = static_cast<size_t>(std::max(0, from));
    const size_t last = std::min(text.size(), static_cast<size_t>(std::max(from, to)));
    if (!m_tables || text.size() < LongLineColours::CurrentSizes().threshold) {
        ColourRunList whole;
        ColourLine(line, &whole);
        size_t pos = 0;
        for (const ColourRun& run : whole) {
            const size_t end = pos + static_cast<size_t>(run.length);
            if (end > first && pos < last)
                AppendColour(runs, run.item,
                             static_cast<int32_t>(std::min(end, last) - std::max(pos, first)));
            pos = end;
        }
        return;
    }
    const LexState& start = line == 0 ? EmptyState() : EndStateOfLine(line - 1);
    const bool wasValid = m_cache.Find(line).has_value();
    if (LexAndStore(line, start, nullptr, true) && wasValid)
        m_cache.InvalidateAfter(line);
    m_cache.MarkValid(line, line);
    m_longLines.front().colours->Runs(first, last, runs);
}

void ColouringEngine::RecolourLineAfterEdit(int line, bool force) {
    const LineBuffer& buffer = m_doc.Buffer();
    if (line < 0) {
        // The language, or its definition after a re-read (at the same address), may have
        // changed: the tables are made again.
        m_tables.reset();
        m_tablesLanguage = nullptr;
        ForgetEnd();
        SyncLanguage();
        m_cache.Clear();
        m_longLines.clear();
        if (buffer.LineCount() > 0) {
            LexAndStore(0, EmptyState(), nullptr, false);
            m_cache.MarkValid(0, 0);
        }
        return;
    }
    SyncLanguage();
    if (buffer.LineCount() == 0) {
        m_cache.Clear();
        m_longLines.clear();
        return;
    }
    line = std::min(line, buffer.LineCount() - 1);
    if (!m_cache.KnowsAnyFrom(line)) {
        // Nothing from here down is known (no window has shown it, as in a document edited
        // without one): there is nothing to keep up to date, and the line is lexed when asked for.
        m_cache.InvalidateAfter(line - 1);
        return;
    }
    const LexState& start = line == 0 ? EmptyState() : EndStateOfLine(line - 1);
    bool changed = LexAndStore(line, start, nullptr, false);
    if (changed || force)
        m_cache.InvalidateAfter(line);
    // Lexed from a known state (a line above is brought up to date first), so it is known too.
    m_cache.MarkValid(line, line);
}

} // namespace korv
