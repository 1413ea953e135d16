// The replace dialog ("Find & Replace text..."): the find and replacement texts with their
// histories, case, whole words, regular expression, keep case, direction, and "Replace in"
// the selection or the entire file. "&Find" finds the next match, "&Replace" replaces the
// selected match and finds the next, "Replace &All" replaces every match in the chosen range.
// Results show inside the dialog. Modeless, pointed at the active view by the main frame.
#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace korv {

class CTextView;
class FindSettings;

class ReplaceDialog : public QDialog {
    Q_OBJECT
public:
    // `settings` nullptr: the program's find settings.
    explicit ReplaceDialog(CTextView* view, QWidget* parent = nullptr, FindSettings* settings = nullptr);
    ~ReplaceDialog() override;

    void SetView(CTextView* view);
    CTextView* View() const { return m_view; }
    // The find text as for the find dialog; "Replace in" becomes "&Selection" when the view has
    // a selection over more than one line, else "&Entire file".
    void Prepare(const std::string& text);

    int OnFind();
    void OnReplace();
    void OnReplaceAll();

    QComboBox* FindBox() const { return m_find; }
    QComboBox* ReplaceBox() const { return m_replace; }
    QCheckBox* MatchCase() const { return m_matchCase; }
    QCheckBox* WholeWords() const { return m_wholeWords; }
    QCheckBox* Regex() const { return m_regex; }
    QCheckBox* KeepCase() const { return m_keepCase; }
    QRadioButton* Up() const { return m_up; }
    QRadioButton* Down() const { return m_down; }
    QRadioButton* InSelection() const { return m_selection; }
    QRadioButton* EntireFile() const { return m_entireFile; }
    QPushButton* FindButton() const { return m_findButton; }
    QPushButton* ReplaceButton() const { return m_replaceButton; }
    QPushButton* ReplaceAllButton() const { return m_replaceAll; }
    QString StatusText() const;

private:
    int TakeChoices();
    void LoadChoices();
    void UpdateButtons();

    CTextView* m_view;
    FindSettings& m_settings;
    QComboBox* m_find;
    QComboBox* m_replace;
    QCheckBox* m_matchCase;
    QCheckBox* m_wholeWords;
    QCheckBox* m_regex;
    QCheckBox* m_keepCase;
    QRadioButton* m_up;
    QRadioButton* m_down;
    QRadioButton* m_selection;
    QRadioButton* m_entireFile;
    QPushButton* m_findButton;
    QPushButton* m_replaceButton;
    QPushButton* m_replaceAll;
    QLabel* m_status;
};

} // namespace korv
