// The find dialog ("Find text..."): the text with its history, case, whole words, regular
// expression and direction; "&Find" searches from the selection of the view it works on and
// shows the result inside the dialog, "&Mark all" paints every match. Modeless: the main frame
// keeps one and points it at the active view.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace korv {

class CTextView;
class FindSettings;

class FindDialog : public QDialog {
    Q_OBJECT
public:
    // `settings` nullptr: the program's find settings. `view` may be nullptr (nothing to search).
    explicit FindDialog(CTextView* view, QWidget* parent = nullptr, FindSettings* settings = nullptr);
    ~FindDialog() override;

    // The view searched by the buttons; nullptr disables them (the view is closing).
    void SetView(CTextView* view);
    CTextView* View() const { return m_view; }
    // Puts the text (the selection or the word at the cursor, as the caller chooses) in the
    // find box, with the options from the settings.
    void Prepare(const std::string& text);

    // "&Find": answers the search's result (0 not found, 1 found, 2 after a wrap).
    int OnFind();
    // "&Mark all": the number of matches painted.
    int OnMarkAll();

    QComboBox* FindBox() const { return m_find; }
    QCheckBox* MatchCase() const { return m_matchCase; }
    QCheckBox* WholeWords() const { return m_wholeWords; }
    QCheckBox* Regex() const { return m_regex; }
    QRadioButton* Up() const { return m_up; }
    QRadioButton* Down() const { return m_down; }
    QPushButton* FindButton() const { return m_findButton; }
    QPushButton* MarkAllButton() const { return m_markAll; }
    // The result line: "Cannot find \"%s\"", a wrap text, or nothing.
    QString StatusText() const;

private:
    // The dialog's choices into the settings, the text into the history; answers the mask.
    int TakeChoices();
    void LoadChoices();
    void UpdateButtons();

    CTextView* m_view;
    FindSettings& m_settings;
    QComboBox* m_find;
    QCheckBox* m_matchCase;
    QCheckBox* m_wholeWords;
    QCheckBox* m_regex;
    QRadioButton* m_up;
    QRadioButton* m_down;
    QPushButton* m_findButton;
    QPushButton* m_markAll;
    QLabel* m_status;
};

// The text the user typed as the document's bytes: the view shows bytes through Windows-1252,
// so a character is searched for as the byte that shows it ("?" for one that none shows).
std::string FindTextBytes(const QString& text);

// Fills an editable combo box with a history, most recent first, keeping the text being edited.
void FillHistoryBox(QComboBox* box, const std::vector<std::string>& history);

} // namespace korv
