// The "Macros" dialog: pick a macro to run or edit, or type a new name (and a description) to
// record one. Run, Edit and Record close it; the caller does what was chosen.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace korv {

class MacrosDialog : public QDialog {
    Q_OBJECT
public:
    enum class Choice { None, Run, Edit, Record };
    struct Entry {
        std::string name;
        std::string description; // the comment after the macro line, if any
    };

    explicit MacrosDialog(std::vector<Entry> entries, QWidget* parent = nullptr);

    Choice Chosen() const { return m_choice; }
    // The name chosen or typed, and the description typed.
    std::string Name() const;
    std::string Description() const;

    QComboBox* NameBox() const { return m_name; }
    QLineEdit* DescriptionBox() const { return m_description; }
    QPushButton* RunButton() const { return m_run; }
    QPushButton* EditButton() const { return m_edit; }
    QPushButton* RecordButton() const { return m_record; }
    QPushButton* HelpButton() const { return m_help; }

private:
    // The enabling rules: a listed macro can be run and edited, a new name recorded.
    void UpdateButtons();
    int ListedIndex() const;
    void Choose(Choice choice);

    std::vector<Entry> m_entries;
    QComboBox* m_name;
    QLineEdit* m_description;
    QPushButton* m_run;
    QPushButton* m_close;
    QPushButton* m_edit;
    QPushButton* m_record;
    QPushButton* m_help;
    Choice m_choice = Choice::None;
    int m_shownDescriptionOf = -1;
};

// The description a macro file gives itself: the text of a "/* ... */" comment straight after
// its macro line, or "".
std::string MacroFileDescription(const std::string& text);

} // namespace korv
