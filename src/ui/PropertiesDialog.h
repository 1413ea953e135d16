// The document's properties: the character, word and line counts, the path, size, file type,
// language and modification time, with lists to choose another language or file type.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;

namespace korv {

class CLanguages;
class CTextDoc;

class PropertiesDialog : public QDialog {
    Q_OBJECT
public:
    PropertiesDialog(CTextDoc& doc, CLanguages& languages, QWidget* parent = nullptr);
    // Gives the document the language and file type chosen (a new file type makes it modified,
    // since the file on disk no longer matches).
    void Apply();

    QComboBox* LanguageList() const { return m_languages; }
    QComboBox* FileTypeList() const { return m_fileTypes; }
    QString CountsText() const;
    QString InformationText() const;

private:
    CTextDoc& m_doc;
    CLanguages& m_languageSet;
    QComboBox* m_languages;
    QComboBox* m_fileTypes;
    QLabel* m_chars;
    QLabel* m_words;
    QLabel* m_lines;
    QLabel* m_information;
};

} // namespace korv
