// A document and a view for the editing-command tests, written and read as marked text: lines
// separated by "\n", "|" where the cursor is and "^" where the anchor is (when it differs).
#pragma once

#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "document/LineEnd.h"
#include "edit/CommandArgs.h"
#include "edit/CommandFactory.h"
#include "settings/Preferences.h"
#include "view/CTextView.h"
#include "view/EditState.h"

#include <memory>
#include <string>
#include <string_view>

namespace korv::test {

class CommandFixture {
public:
    explicit CommandFixture(std::string_view marked = "|") {
        m_prefs.EditValues().tabSize = 4;
        m_doc.SetEnvironment({&m_prefs, nullptr, nullptr});
        m_doc.SetTabSize(4);
        m_doc.SetFileType(kLineEndUnix);
        Load(marked);
    }
    // Replaces the text and makes a new view (rows shown: `rows`).
    void Load(std::string_view marked, int rows = 10) {
        m_view.reset();
        m_doc.Buffer().Clear();
        m_doc.GetUndoManager().Clear();
        TEXTPOS cursor, anchor;
        bool hasAnchor = false;
        std::string line;
        int lineNo = 0;
        for (const char c : marked) {
            if (c == '|') {
                cursor = {lineNo, static_cast<int>(line.size())};
            } else if (c == '^') {
                anchor = {lineNo, static_cast<int>(line.size())};
                hasAnchor = true;
            } else if (c == '\n') {
                m_doc.Buffer().AppendLine(line, kLineEndUnix);
                line.clear();
                ++lineNo;
            } else {
                line += c;
            }
        }
        m_doc.Buffer().AppendLine(line, kLineEndNone);
        m_view = std::make_unique<CTextView>(m_doc, &m_prefs);
        m_view->SetCharMetrics(8, 16);
        m_view->SetClientSize(CTextView::kSelMarginPixels + 8 * 42, 16 * rows); // 40 columns
        m_view->SetSelection(hasAnchor ? anchor : cursor, cursor);
    }

    // The text with the markers put back.
    std::string State() const { return Marked(m_doc.Buffer(), m_view->Anchor(), m_view->Cursor()); }

    static std::string Marked(const LineBuffer& buffer, TEXTPOS anchor, TEXTPOS cursor) {
        std::string out;
        for (int line = 0; line < std::max(1, buffer.LineCount()); ++line) {
            if (line > 0)
                out += '\n';
            const std::string_view text = buffer.LineText(line);
            for (int col = 0; col <= static_cast<int>(text.size()); ++col) {
                if (anchor != cursor && anchor == TEXTPOS{line, col})
                    out += '^';
                if (cursor == TEXTPOS{line, col})
                    out += '|';
                if (col < static_cast<int>(text.size()))
                    out += text[col];
            }
        }
        return out;
    }

    // The whole text byte for byte, each line with its own terminator.
    std::string Bytes() const {
        const LineBuffer& buffer = m_doc.Buffer();
        return buffer.CopyRange({0, 0}, buffer.LastPosition(), kLineEndNone);
    }

    bool Run(int id, const CommandArgs& args = {}) { return RunCommand(*m_view, id, args); }

    CPreferences& Prefs() { return m_prefs; }
    CTextDoc& Doc() { return m_doc; }
    CTextView& View() { return *m_view; }

private:
    CPreferences m_prefs;
    CTextDoc m_doc;
    std::unique_ptr<CTextView> m_view;
};

} // namespace korv::test
