#include "document/ColouringEngine.h"

#include "document/CTextDoc.h"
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

void ColouringEngine::SyncLanguage() {
    const CLanguage* language = m_doc.Language();
    if (language == m_tablesLanguage && (!language || m_tables))
        return;
    // Another language (or none): no stored state is known to be right any more.
    m_tables = language ? std::make_unique<LexerTables>(*language) : nullptr;
    m_tablesLanguage = language;
    m_cache.Clear();
}

bool ColouringEngine::LexAndStore(int line, const LexState& start, ColourRunList* runs, bool ctags) {
    LineBuffer& buffer = m_doc.Buffer();
    const TagKindSource* tagKinds = ctags && m_colourCtagsClasses ? m_tagKinds : nullptr;
    LexLine(buffer.LineText(line), start, m_tables.get(), tagKinds, runs, m_end);
    ++m_lexedLines;
    if (buffer.EndState(line) == m_end)
        return false;
    buffer.SetEndState(line, m_end);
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
    if (line < 0 || line >= buffer.LineCount())
        return;
    const LexState& start = line == 0 ? EmptyState() : EndStateOfLine(line - 1);
    bool wasValid = m_cache.Find(line).has_value();
    // Painting asks the tags database, which the stored states never depend on; a change here
    // can only come from a state that was not as valid as the cache said, so the lines below are
    // dropped too.
    if (LexAndStore(line, start, runs, true) && wasValid)
        m_cache.InvalidateAfter(line);
    m_cache.MarkValid(line, line);
}

void ColouringEngine::RecolourLineAfterEdit(int line, bool force) {
    const LineBuffer& buffer = m_doc.Buffer();
    if (line < 0) {
        // The language, or its definition after a re-read (at the same address), may have
        // changed: the tables are made again.
        m_tables.reset();
        m_tablesLanguage = nullptr;
        SyncLanguage();
        m_cache.Clear();
        if (buffer.LineCount() > 0) {
            LexAndStore(0, EmptyState(), nullptr, false);
            m_cache.MarkValid(0, 0);
        }
        return;
    }
    SyncLanguage();
    if (buffer.LineCount() == 0) {
        m_cache.Clear();
        return;
    }
    line = std::min(line, buffer.LineCount() - 1);
    const LexState& start = line == 0 ? EmptyState() : EndStateOfLine(line - 1);
    bool changed = LexAndStore(line, start, nullptr, false);
    if (changed || force)
        m_cache.InvalidateAfter(line);
    // Lexed from a known state (a line above is brought up to date first), so it is known too.
    m_cache.MarkValid(line, line);
}

} // namespace korv
