/*
 * Builds the Find in Files dialog from the FindSettings histories and flags, and turns the widgets
 * into a FindInFilesRequest. Request only reads the widgets and can be called at any time. accept
 * calls it, then stores the text, types and main folder in their histories and copies the flags
 * and additional folders back into the settings before closing. SetMore shows or hides the
 * additional-folders area, and that visibility decides whether those folders join a request.
 */
#include "ui/FindInFilesDialog.h"

#include "search/FindSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace korv {
namespace {

// Makes an editable combo that never adds typed text to its list. Its entries are the history in
// order, and `first` becomes the current text even when it is not one of them. The width fits at
// least 30 characters.
QComboBox* HistoryBox(const std::vector<std::string>& history, const std::string& first) {
    auto* box = new QComboBox;
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& entry : history)
        box->addItem(QString::fromStdString(entry));
    box->setCurrentText(QString::fromStdString(first));
    box->setMinimumContentsLength(30);
    return box;
}

} // namespace

FindInFilesDialog::FindInFilesDialog(FindSettings& settings, const std::string& text,
                                     const std::string& folder, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    setWindowTitle("Find in Files");
    // An empty text falls back to the settings' current find text.
    m_text = HistoryBox(settings.findTexts, text.empty() ? settings.CurrentFindText() : text);
    // File types start from the latest history entry, or "*.*" when there is no history.
    m_types = HistoryBox(settings.fileTypes,
                         settings.fileTypes.empty() ? std::string("*.*") : settings.fileTypes[0]);
    // The caller's folder wins; an empty one takes the latest history folder, and stays empty when
    // there is none.
    m_folder = HistoryBox(settings.folders,
                          folder.empty() && !settings.folders.empty() ? settings.folders[0] : folder);
    auto* browse = new QPushButton("&Browse...");
    m_more = new QPushButton;
    m_matchCase = new QCheckBox("Match &case");
    m_wholeWord = new QCheckBox("Match &whole word only");
    m_regex = new QCheckBox("Regular e&xpression");
    m_subfolders = new QCheckBox("Search &subfolders");
    // The box shows the opposite of ignoreCase, and accept stores it back inverted.
    m_matchCase->setChecked(!settings.ignoreCase);
    m_wholeWord->setChecked(settings.wholeWord);
    m_regex->setChecked(settings.regex);
    m_subfolders->setChecked(settings.subFolders);

    auto* form = new QFormLayout;
    form->addRow("Fi&nd what:", m_text);
    form->addRow("File &types:", m_types);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(browse);
    // A row holding a layout gets no buddy from the form: the label names its field itself, so
    // that Alt+F reaches the folder and the "&" is not shown.
    auto* folderLabel = new QLabel("&Folder:");
    folderLabel->setBuddy(m_folder);
    form->addRow(folderLabel, folderRow);
    auto* flags = new QVBoxLayout;
    for (QCheckBox* box : {m_matchCase, m_wholeWord, m_regex, m_subfolders})
        flags->addWidget(box);

    // Every part of the additional-folders area goes into this one widget, so SetMore can hide or
    // show it as a whole.
    m_moreArea = new QWidget;
    auto* moreLayout = new QVBoxLayout(m_moreArea);
    moreLayout->setContentsMargins(0, 0, 0, 0);
    auto* addedLabel = new QLabel("&Additional folders");
    m_added = new QListWidget;
    addedLabel->setBuddy(m_added);
    for (const std::string& added : settings.addedFolders) {
        auto* item = new QListWidgetItem(QString::fromStdString(added), m_added);
        // Entries can be edited in place, so a path can be typed or corrected without Add.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    auto* addButton = new QPushButton("A&dd...");
    auto* removeButton = new QPushButton("&Remove");
    auto* addedButtons = new QHBoxLayout;
    addedButtons->addWidget(addButton);
    addedButtons->addWidget(removeButton);
    addedButtons->addStretch();
    moreLayout->addWidget(addedLabel);
    moreLayout->addWidget(m_added);
    moreLayout->addLayout(addedButtons);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The Ok role is kept and only relabelled. The accepted connection below calls accept through
    // a pointer to a virtual member, so the override that saves the settings runs.
    box->button(QDialogButtonBox::Ok)->setText("&Find");
    box->addButton(m_more, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(flags);
    layout->addWidget(m_moreArea);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // isHidden() being true means the area is collapsed, so the click expands it, and the reverse.
    connect(m_more, &QPushButton::clicked, this, [this] { SetMore(m_moreArea->isHidden()); });
    connect(browse, &QPushButton::clicked, this, [this] {
        // Browsing starts at the folder box's text; cancelling returns an empty string and leaves
        // the box unchanged.
        const QString chosen = QFileDialog::getExistingDirectory(this, "Folder", m_folder->currentText());
        if (!chosen.isEmpty())
            m_folder->setCurrentText(chosen);
    });
    connect(addButton, &QPushButton::clicked, this, [this] {
        const QString chosen =
            QFileDialog::getExistingDirectory(this, "Additional folder", m_folder->currentText());
        if (!chosen.isEmpty()) {
            auto* item = new QListWidgetItem(chosen, m_added);
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
    });
    // Deleting the item removes it from the list; with no current item the pointer is null and
    // nothing happens.
    connect(removeButton, &QPushButton::clicked, this, [this] { delete m_added->currentItem(); });
    // The area opens as it was left, and SetMore also sets the More/Less label and the dialog
    // size.
    SetMore(settings.addFolders);
}

void FindInFilesDialog::SetMore(bool more) {
    m_moreArea->setVisible(more);
    m_more->setText(more ? "<< &Less" : "&More >>");
    // Resizing to fit lets the dialog grow and shrink with the area instead of keeping empty
    // space.
    adjustSize();
}

FindInFilesRequest FindInFilesDialog::Request() const {
    FindInFilesRequest request;
    // The find text is taken untrimmed, so leading or trailing spaces are searched for.
    request.text = m_text->currentText().toStdString();
    request.matchCase = m_matchCase->isChecked();
    request.wholeWord = m_wholeWord->isChecked();
    request.useRegex = m_regex->isChecked();
    request.subfolders = m_subfolders->isChecked();
    // The main folder always comes first, trimmed, even when empty; accept relies on front()
    // existing.
    request.folders.push_back(m_folder->currentText().trimmed().toStdString());
    // Additional folders count only while the area is shown; each is trimmed and blank entries are
    // skipped.
    if (!m_moreArea->isHidden())
        for (int i = 0; i < m_added->count(); ++i) {
            const std::string folder = m_added->item(i)->text().trimmed().toStdString();
            if (!folder.empty())
                request.folders.push_back(folder);
        }
    request.fileTypes = SplitFileTypes(m_types->currentText().toStdString());
    // A types text that splits into nothing searches every file with "*.*".
    if (request.fileTypes.empty())
        request.fileTypes.push_back("*.*");
    return request;
}

// Builds the request only to reuse its trimmed and parsed values for the histories.
void FindInFilesDialog::accept() {
    const FindInFilesRequest request = Request();
    FindSettings::AddToHistory(m_settings.findTexts, request.text);
    // The types history keeps the text as typed, not the split list.
    FindSettings::AddToHistory(m_settings.fileTypes, m_types->currentText().toStdString());
    FindSettings::AddToHistory(m_settings.folders, request.folders.front());
    // The additional folders are stored raw, untrimmed and blanks included, and are kept even
    // while the area is hidden.
    m_settings.addedFolders.clear();
    for (int i = 0; i < m_added->count(); ++i)
        m_settings.addedFolders.push_back(m_added->item(i)->text().toStdString());
    m_settings.ignoreCase = !request.matchCase;
    m_settings.wholeWord = request.wholeWord;
    m_settings.regex = request.useRegex;
    m_settings.subFolders = request.subfolders;
    // Remembers whether the area was open, which the next dialog uses in its constructor.
    m_settings.addFolders = !m_moreArea->isHidden();
    QDialog::accept();
}

} // namespace korv
