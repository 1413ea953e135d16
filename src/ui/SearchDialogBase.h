// What the find and the replace dialogs have in common: the find box with its history, match
// case, whole words, regular expression and direction, "&Find" with its result shown inside the
// dialog, the view searched, and the choices read from and written to the find settings.
#pragma once

#include "platform/TextEncoding.h"

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace korv {

class CTextView;
class FindSettings;

class SearchDialogBase : public QDialog {
    Q_OBJECT
public:
    ~SearchDialogBase() override;

    // The view searched by the buttons; nullptr disables them (the view is closing).
    void SetView(CTextView* view);
    CTextView* View() const { return m_view; }
    // Puts the text (the selection or the word at the cursor, as the caller chooses) in the
    // find box, with the options from the settings.
    virtual void Prepare(const std::string& text);

    // "&Find": answers the search's result (0 not found, 1 found, 2 after a wrap).
    int OnFind();

    QComboBox* FindBox() const { return m_find; }
    QCheckBox* MatchCase() const { return m_matchCase; }
    QCheckBox* WholeWords() const { return m_wholeWords; }
    QCheckBox* Regex() const { return m_regex; }
    QRadioButton* Up() const { return m_up; }
    QRadioButton* Down() const { return m_down; }
    QPushButton* FindButton() const { return m_findButton; }
    // The result line: "Cannot find \"%s\"", a wrap text, another result, or nothing.
    QString StatusText() const;

protected:
    // `settings` nullptr: the program's find settings. Makes the shared controls; the derived
    // dialog places them (with its own) and then calls Arrange, LoadChoices and UpdateButtons.
    SearchDialogBase(const char* title, CTextView* view, QWidget* parent, FindSettings* settings);

    // Tab visits the fields in this order, as a user reads them (the texts first, then the
    // options, then the buttons), and then the "Close" button.
    void SetTabChain(const std::vector<QWidget*>& fields);
    // Esc also clears what "Mark all" marked in the view (its found ranges); the "Close" button
    // leaves them.
    void keyPressEvent(QKeyEvent* event) override;
    // An editable history box with its label (the label's buddy).
    QLabel* MakeHistoryBox(const char* label, QComboBox*& box);
    // The controls' grid beside the buttons column (which gets "Close"), the result line below.
    void Arrange(QGridLayout* grid, QVBoxLayout* buttons);

    // The dialog's choices into the settings, the texts into their histories; answers the mask.
    virtual int TakeChoices();
    virtual void LoadChoices();
    // A button works with a view and a text to search for.
    virtual void UpdateButtons();
    bool Ready() const;

    // The mask for a search: the replace dialog's own choice is not the search's to read.
    int SearchMask();
    // The find box's text as the document's bytes. False, with "Cannot find" on the status line,
    // when the document's encoding cannot hold one of its characters.
    bool FindBytes(std::string& bytes);
    void SetStatus(const std::string& bytes);
    void SetStatusText(const QString& text);
    void ClearStatus();

    FindSettings& Settings() const { return m_settings; }
    QLabel* FindLabel() const { return m_findLabel; }
    QVBoxLayout* Options() const { return m_options; }
    QGroupBox* Direction() const { return m_direction; }

private:
    CTextView* m_view;
    FindSettings& m_settings;
    QLabel* m_findLabel;
    QComboBox* m_find;
    QCheckBox* m_matchCase;
    QCheckBox* m_wholeWords;
    QCheckBox* m_regex;
    QVBoxLayout* m_options;
    QGroupBox* m_direction;
    QRadioButton* m_up;
    QRadioButton* m_down;
    QPushButton* m_findButton;
    QPushButton* m_close = nullptr;
    QLabel* m_status;
};

// The text the user typed as the document's bytes: UTF-8 in a UTF-8 document; in a Windows-1252
// one each character as the byte that shows it. Nothing when a character has no such byte: no
// text of the document can match it, and a stand-in such as "?" would find question marks (or
// be a quantifier in a regular expression).
// `refused`, when given, receives the character that has no byte.
std::optional<std::string> FindTextBytes(const QString& text, TextEncoding encoding,
                                         char32_t* refused = nullptr);

// Fills an editable combo box with a history of UTF-8 texts, most recent first, keeping the text
// being edited.
void FillHistoryBox(QComboBox* box, const std::vector<std::string>& history);
// The encoding of the view's document (UTF-8 without a view): find texts are its bytes.
TextEncoding EncodingOf(const CTextView* view);

} // namespace korv
