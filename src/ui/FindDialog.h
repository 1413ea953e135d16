// The find dialog ("Find text..."): the text with its history, case, whole words, regular
// expression and direction; "&Find" searches from the selection of the view it works on and
// shows the result inside the dialog, "&Mark all" paints every match. Modeless: the main frame
// keeps one and points it at the active view.
#pragma once

#include "ui/SearchDialogBase.h"

namespace korv {

class FindDialog : public SearchDialogBase {
    Q_OBJECT
public:
    // `settings` nullptr: the program's find settings. `view` may be nullptr (nothing to search).
    explicit FindDialog(CTextView* view, QWidget* parent = nullptr, FindSettings* settings = nullptr);
    ~FindDialog() override;

    // "&Mark all": the number of matches painted.
    int OnMarkAll();

    QPushButton* MarkAllButton() const { return m_markAll; }

private:
    void UpdateButtons() override;

    QPushButton* m_markAll;
};

} // namespace korv
