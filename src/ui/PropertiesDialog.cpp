/*
 * Builds a dialog that shows a document's properties and lets the user pick another language or
 * line-end type for it. The constructor reads everything once: the info rows and hidden
 * information text from DocumentPropertiesInfo, the three count labels from CountDocument, and the
 * two lists' starting choices from the document. Nothing changes the document until the caller
 * runs Apply, usually after the dialog was accepted, which compares each list with the document
 * and writes only what differs.
 */
#include "ui/PropertiesDialog.h"

#include "document/CTextDoc.h"
#include "document/DocumentProperties.h"
#include "syntax/CLanguage.h"
#include "syntax/CLanguages.h"
#include "ui/QtText.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace korv {

PropertiesDialog::PropertiesDialog(CTextDoc& doc, CLanguages& languages, QWidget* parent)
    : QDialog(parent), m_doc(doc), m_languageSet(languages), m_languages(new QComboBox(this)),
      m_fileTypes(new QComboBox(this)), m_chars(new QLabel(this)), m_words(new QLabel(this)),
      m_lines(new QLabel(this)), m_information(new QLabel(this)) {
    setWindowTitle("Properties");
    auto* layout = new QVBoxLayout(this);

    PropertiesInfo info = DocumentPropertiesInfo(doc);
    auto* form = new QFormLayout;
    // Each info value becomes a label the user can select and copy but not edit; plain-text format
    // keeps a path containing markup characters from being drawn as rich text.
    auto addRow = [this, form](const char* label, const std::string& value) {
        auto* field = new QLabel(Q(value), this);
        field->setTextInteractionFlags(Qt::TextSelectableByMouse);
        field->setTextFormat(Qt::PlainText);
        form->addRow(label, field);
    };
    addRow("Path:", info.path);
    addRow("Size:", info.size);
    addRow("File type:", info.fileType);
    addRow("Language:", info.language);
    addRow("Modified:", info.modified);
    layout->addLayout(form);
    // Kept hidden and never laid out; it only carries the formatted properties text that
    // InformationText returns.
    m_information->setText(Q(PropertiesText(info)));
    m_information->hide();

    DocumentCounts counts = CountDocument(doc);
    m_chars->setText(Q(CharsText(counts)));
    m_words->setText(Q(WordsText(counts)));
    m_lines->setText(Q(LinesText(counts)));
    auto* countBox = new QGroupBox("Counts", this);
    auto* countRow = new QHBoxLayout(countBox);
    countRow->addWidget(m_chars);
    countRow->addWidget(m_words);
    countRow->addWidget(m_lines);
    layout->addWidget(countBox);

    auto* choices = new QFormLayout;
    // Entry 0 is "(none)", so every language name sits one place after it, and Apply treats index
    // 0 as no language.
    m_languages->addItem("(none)");
    for (const auto& language : languages.All())
        m_languages->addItem(Q(language->Name()));
    // findText gives -1 when the document's language name is not among the listed ones, which
    // leaves the list with no choice made.
    m_languages->setCurrentIndex(doc.Language() ? m_languages->findText(Q(doc.Language()->Name())) : 0);
    choices->addRow("&Language:", m_languages);
    m_fileTypes->addItems({"UNIX", "DOS", "Mac"});
    // Indexes 0 to 2 stand for UNIX, DOS and Mac; any other FileType value gives -1, no choice, so
    // Apply leaves the file type alone.
    m_fileTypes->setCurrentIndex(doc.FileType() >= 0 && doc.FileType() <= 2 ? doc.FileType() : -1);
    choices->addRow("File &type:", m_fileTypes);
    layout->addLayout(choices);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString PropertiesDialog::CountsText() const {
    return m_chars->text() + ", " + m_words->text() + ", " + m_lines->text();
}

QString PropertiesDialog::InformationText() const {
    return m_information->text();
}

void PropertiesDialog::Apply() {
    // An index of 0 ("(none)") or -1 (nothing chosen) both give an empty name and so a null
    // language.
    std::string chosen =
        m_languages->currentIndex() <= 0 ? std::string() : m_languages->currentText().toStdString();
    const CLanguage* language = chosen.empty() ? nullptr : m_languageSet.FindByName(chosen);
    // Recolouring the whole document happens only when the language really changed.
    if (language != m_doc.Language()) {
        m_doc.SetLanguage(language);
        m_doc.RecolourAll();
    }
    int type = m_fileTypes->currentIndex();
    if (type >= 0 && type != m_doc.FileType()) {
        // The list's index is passed on as the LineEndKind value, the same 0 to 2 numbers the
        // constructor read from FileType().
        m_doc.SetFileType(static_cast<LineEndKind>(type));
        m_doc.SetModified(true);
    }
}

} // namespace korv
