// The tabs of one long line and the display column after each, so that character and display
// columns of the line convert with a search rather than a walk over the whole line; kept up to
// date through edits within the line. Answers exactly as DisplayColumn and CharColumn do.
#pragma once

#include <string_view>
#include <vector>

namespace korv {

class LineColumns {
public:
    void Build(std::string_view text, int tabSize);
    // The bytes [col, col + removed) became `inserted` bytes; `text` is the line after the edit.
    void Update(std::string_view text, int col, int removed, int inserted);

    int Length() const { return m_length; }
    int TabSize() const { return m_tabSize; }
    // As DisplayColumn (TabLayout.h): -1 or a column past the end answer the width, and
    // columns past the end count one each beyond it.
    int DisplayColumn(int col) const;
    // As CharColumn (TabLayout.h).
    int CharColumn(int display) const;

private:
    // The display column just after tab k, from the one before it.
    int After(size_t k) const;

    std::vector<int> m_tabs;  // the tabs' character columns, ascending
    std::vector<int> m_after; // the display column after each tab (a multiple of the tab size)
    int m_length = 0;
    int m_tabSize = 1;
};

} // namespace korv
