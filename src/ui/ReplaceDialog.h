// The replace dialog ("Find & Replace text..."): the find and replacement texts with their
// histories, case, whole words, regular expression, keep case, direction, and "Replace in"
// the selection or the entire file. "&Find" finds the next match, "&Replace" replaces the
// selected match and finds the next, "Replace &All" replaces every match in the chosen range.
// Results show inside the dialog. Modeless, pointed at the active view by the main frame.
#pragma once

#include "ui/SearchDialogBase.h"

namespace korv {

class ReplaceDialog : public SearchDialogBase {
    Q_OBJECT
public:
    // `settings` nullptr: the program's find settings.
    explicit ReplaceDialog(CTextView* view, QWidget* parent = nullptr, FindSettings* settings = nullptr);
    ~ReplaceDialog() override;

    // The find text as for the find dialog; "Replace in" becomes "&Selection" when the view has
    // a selection over more than one line, else "&Entire file".
    void Prepare(const std::string& text) override;

    void OnReplace();
    void OnReplaceAll();

    QComboBox* ReplaceBox() const { return m_replace; }
    QCheckBox* KeepCase() const { return m_keepCase; }
    QRadioButton* InSelection() const { return m_selection; }
    QRadioButton* EntireFile() const { return m_entireFile; }
    QPushButton* ReplaceButton() const { return m_replaceButton; }
    QPushButton* ReplaceAllButton() const { return m_replaceAll; }

private:
    int TakeChoices() override;
    void LoadChoices() override;
    void UpdateButtons() override;
    // The find and replace boxes' texts as the document's bytes; false, with the reason on the
    // status line, when the document's encoding cannot hold a character of either.
    bool TextsAsBytes(std::string& text, std::string& replacement);

    QComboBox* m_replace;
    QCheckBox* m_keepCase;
    QRadioButton* m_selection;
    QRadioButton* m_entireFile;
    QPushButton* m_replaceButton;
    QPushButton* m_replaceAll;
};

} // namespace korv
