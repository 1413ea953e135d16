// The language collection: every language definition read from the syntax files, the lookups
// that choose a document's language, and the error report of the last reading. The program
// has one, reached through Languages(); tests make their own.
#pragma once

#include "syntax/CLanguage.h"
#include "syntax/MenuFile.h"
#include "syntax/RegexPattern.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korv {

class CSyntaxReader;

class CLanguages {
public:
    // A "firstline" entry: the pattern, compiled once, and the language it selects.
    struct FirstLine {
        RegexPattern pattern;
        CLanguage* language = nullptr;
    };
    // Builds (or releases) the menu and key bindings of a language that names a menu file.
    using MenuHook = std::function<void(CLanguage&)>;

    CLanguages();
    ~CLanguages();
    CLanguages(const CLanguages&) = delete;
    CLanguages& operator=(const CLanguages&) = delete;

    // Clears the collection and reads every "*.syntax" file of the folder, in file-name order,
    // then shows the error report, if any. Answers whether at least one file was read. A language
    // is settled (CLanguage::Settle) when a lookup below hands it out, or by SettleAll().
    bool ReadAll(const std::string& folder);
    // Reads one top-level file (and what it includes) and appends its errors to the report.
    // The languages are not settled yet: a lookup or SettleAll() does that.
    bool ReadOne(const std::string& path);
    // The same with a reader the caller has set up (in-memory files, no disk includes).
    bool ReadOne(CSyntaxReader& reader, const std::string& path);
    // Settles every language (tests, and callers that go through All()).
    void SettleAll();

    // The first language, in reading order, that lists exactly this extension (".c", with its
    // dot and case) or file name ("Makefile").
    CLanguage* FindByExtension(const std::string& extOrName) const;
    // As FindByExtension, and builds the language's menu if it has one that is not built yet.
    CLanguage* FindByExtensionAndBuildMenu(const std::string& extOrName);
    // By exact (case-sensitive) name; builds the menu like FindByExtensionAndBuildMenu.
    CLanguage* FindByName(const std::string& name);
    // The language whose "firstline" pattern is found in the text (or, for a pattern that does
    // not compile, equals it); nullptr for an empty text.
    CLanguage* FindByFirstLine(const std::string& firstLine) const;
    // A document's language: by its first line when given, else by the extension of the path
    // (the whole file name when it has no dot); nullptr for an empty path.
    CLanguage* ChooseLanguage(const std::string& path, const std::string* firstLine);
    // Empties the list and fills it with every language's extensions, in collection order.
    void AllExtensions(std::vector<std::string>& list) const;
    // The filter of the Open and Save dialogs ("Name files (*.a;*.b)|*.a;*.b|..." ).
    std::string FileFilter() const;

    void SetMenuHooks(MenuHook build, MenuHook release);
    bool IsMenuBuilt(const CLanguage& language) const;
    // Releases every built menu and forgets every language's menu file.
    void ReleaseMenus();
    // Counts the clearings and menu releases: what was built from the languages or their menu
    // files under an older number is stale.
    uint64_t Generation() const { return m_generation; }
    // The menu files read, each once however many languages name it.
    const std::vector<std::unique_ptr<MenuFile>>& Menus() const { return m_menus; }
    // Deletes every language and empties the error report and the lookups.
    void Clear();

    // Every language, settled or not: their names, extensions and menus are always there, their
    // word lists only once settled.
    const std::vector<std::unique_ptr<CLanguage>>& All() const { return m_languages; }
    size_t Count() const { return m_languages.size(); }
    const std::vector<FirstLine>& FirstLines() const { return m_firstLines; }
    const std::string& ErrorText() const { return m_errorText; }
    int ErrorCount() const { return m_errorCount; }
    // Top-level files read by the last ReadAll.
    int FilesRead() const { return m_filesRead; }

    // A report block is appended only while the running error count stays below this.
    static constexpr int kErrorCountLimit = 20;

private:
    friend class CSyntaxReader;

    // A new, empty language appended to the collection (the name must be new).
    CLanguage* AddLanguage(const std::string& name);
    CLanguage* LookUpName(const std::string& name) const;
    // A later "firstline" with the same pattern, in any language, takes the entry over.
    void SetFirstLine(const std::string& pattern, CLanguage* language);
    void AppendErrors(const std::string& path, const std::vector<std::string>& errors);
    void BuildMenu(CLanguage* language);
    void DropMenus();

    std::vector<std::unique_ptr<CLanguage>> m_languages;
    std::vector<FirstLine> m_firstLines;
    std::string m_errorText;
    int m_errorCount = 0;
    WordMap<CLanguage*> m_byName;
    std::vector<const CLanguage*> m_builtMenus;
    MenuHook m_buildMenu;
    MenuHook m_releaseMenu;
    int m_filesRead = 0;
    std::vector<std::unique_ptr<MenuFile>> m_menus;
    // Every menu file path read, with what it gave (nullptr: nothing usable; `loaded` says
    // whether it was XML at all), so that a file is read and reported once.
    struct MenuRead {
        const MenuFile* file = nullptr;
        bool loaded = false;
    };
    std::map<std::string, MenuRead> m_menuByPath;
    uint64_t m_generation = 0;
};

// The program's language collection.
CLanguages& Languages();

} // namespace korv
