/*
 * Reads every syntax file of a folder into the collection, gathers the readers' errors into one
 * report, and picks a document's language by first line, by whole file name or by extension.
 * CSyntaxReader fills the collection through AddLanguage and SetFirstLine, so a language's pointer
 * is shared by the name map, the first-line entries and the built-menu list. The lookups settle a
 * language only when they hand it out, and most of them then build its menu through the build
 * hook. Clear and ReleaseMenus call the release hook for every built menu before they forget the
 * menus, and both raise the generation.
 */
#include "syntax/CLanguages.h"

#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Stopwatch.h"
#include "platform/Trace.h"
#include "syntax/CSyntaxReader.h"
#include "syntax/TextCase.h"

#include <algorithm>
#include <dirent.h>

namespace korv {

namespace {

// The "*.syntax" files of a folder, by name. The directory's own order differs between file
// systems; sorting makes the reading order, and so which of two same-named sections wins,
// the same everywhere. The extension is matched without regard to case, as on the system the
// definition files come from.
std::vector<std::string> SyntaxFileNames(const std::string& folder) {
    std::vector<std::string> names;
    // An empty folder name stands for the current directory.
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    const std::string_view suffix = ".syntax";
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        // The name must be longer than the suffix, so a file named just ".syntax" is skipped,
        // while "c.SYNTAX" is taken.
        if (name.size() > suffix.size() && EqualNoCase(name.substr(name.size() - suffix.size()), suffix))
            names.emplace_back(name);
    }
    closedir(dir);
    // The sort compares bytes, so upper case comes first: "Z.syntax" is read before "a.syntax".
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

CLanguages::CLanguages() = default;

CLanguages::~CLanguages() {
    Clear();
}

bool CLanguages::ReadAll(const std::string& folder) {
    Stopwatch stopwatch;
    Clear();
    int filesRead = 0;
    for (const std::string& name : SyntaxFileNames(folder)) {
        std::string path = JoinPath(folder, name);
        // A folder whose name ends in ".syntax" is listed too and must be skipped here.
        if (IsDirectory(path))
            continue;
        if (ReadOne(path))
            ++filesRead;
    }
    m_filesRead = filesRead;
    // The report is shown once, after all files, with the blocks that stayed under the error
    // limit.
    if (!m_errorText.empty())
        CurrentPrompter().Message(
            StrFormat("Errors found while reading syntax file(s)\n\n%s", m_errorText.c_str()),
            PromptIcon::Warning);
    if (filesRead == 0)
        CurrentPrompter().Message(
            StrFormat("Couldn't find any .syntax files in\n\"%s\",\nThere will be no syntax colouring.",
                      folder.c_str()),
            PromptIcon::Information);
    Trace("Read %d syntax files in %g secs\n", filesRead, stopwatch.Seconds());
    return filesRead > 0;
}

bool CLanguages::ReadOne(const std::string& path) {
    CSyntaxReader reader(*this);
    return ReadOne(reader, path);
}

bool CLanguages::ReadOne(CSyntaxReader& reader, const std::string& path) {
    bool read = reader.ReadFile(path);
    // Errors are kept even when the file could not be read; the absolute path tells the user which
    // file they came from.
    AppendErrors(AbsolutePath(path), reader.Errors());
    return read;
}

void CLanguages::SettleAll() {
    for (auto& language : m_languages)
        language->Settle();
}

void CLanguages::AppendErrors(const std::string& path, const std::vector<std::string>& errors) {
    if (errors.empty())
        return;
    // Every error is counted, but a file's block is added only while the count stays below the
    // limit. For example, 15 errors and then 8 more make 23, so the second file's block is left
    // out of the text.
    m_errorCount += static_cast<int>(errors.size());
    if (m_errorCount >= kErrorCountLimit)
        return;
    if (!m_errorText.empty())
        m_errorText += "\n";
    m_errorText += StrFormat("%s:\n", path.c_str());
    for (size_t i = 0; i < errors.size(); ++i) {
        if (i > 0)
            m_errorText += "\n";
        m_errorText += errors[i];
    }
}

CLanguage* CLanguages::AddLanguage(const std::string& name) {
    // Each language lives in its own heap object, so the pointers in the name map, the first-line
    // entries and the built-menu list stay valid as the vector grows. emplace keeps an existing
    // entry, so with two languages of the same name, the name map keeps the first.
    m_languages.push_back(std::make_unique<CLanguage>(name));
    CLanguage* language = m_languages.back().get();
    m_byName.emplace(name, language);
    return language;
}

CLanguage* CLanguages::LookUpName(const std::string& name) const {
    auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
}

void CLanguages::SetFirstLine(const std::string& pattern, CLanguage* language) {
    // An entry that is taken over keeps its place, so its order among the first-line patterns
    // stays the same.
    for (FirstLine& entry : m_firstLines) {
        if (entry.pattern.Text() == pattern) {
            entry.language = language;
            return;
        }
    }
    m_firstLines.push_back(FirstLine{RegexPattern(pattern), language});
}

CLanguage* CLanguages::FindByExtension(const std::string& extOrName) const {
    for (const auto& language : m_languages) {
        const std::vector<std::string>& extensions = language->Extensions();
        // The comparison is exact and case-sensitive, and the first language in reading order
        // wins.
        if (std::find(extensions.begin(), extensions.end(), extOrName) != extensions.end()) {
            language->Settle();
            return language.get();
        }
    }
    return nullptr;
}

CLanguage* CLanguages::FindByExtensionAndBuildMenu(const std::string& extOrName) {
    CLanguage* language = FindByExtension(extOrName);
    BuildMenu(language);
    return language;
}

CLanguage* CLanguages::FindByName(const std::string& name) {
    CLanguage* language = LookUpName(name);
    if (language)
        language->Settle();
    // BuildMenu does nothing for nullptr, so an unknown name needs no check here.
    BuildMenu(language);
    return language;
}

CLanguage* CLanguages::FindByFirstLine(const std::string& firstLine) const {
    if (firstLine.empty())
        return nullptr;
    for (const FirstLine& entry : m_firstLines) {
        // A compiled pattern may match anywhere in the line; a pattern that did not compile must
        // equal the whole line. The entries are tried in the order they were first added.
        bool selected =
            entry.pattern.IsCompiled() ? entry.pattern.Search(firstLine) : entry.pattern.Text() == firstLine;
        if (selected) {
            entry.language->Settle();
            return entry.language;
        }
    }
    return nullptr;
}

CLanguage* CLanguages::ChooseLanguage(const std::string& path, const std::string* firstLine) {
    if (path.empty())
        return nullptr;
    if (firstLine) {
        if (CLanguage* language = FindByFirstLine(*firstLine)) {
            BuildMenu(language);
            return language;
        }
    }
    // A language may list a whole file name that has a dot ("CMakeLists.txt"); such a name is
    // more specific than the extension it ends in.
    std::string name = FileNamePart(path);
    // "CMakeLists.txt" is first tried whole; if no language lists it, the lookup falls back to its
    // extension, ".txt". The second lookup settles again, which changes nothing.
    if (name.find('.') != std::string::npos && FindByExtension(name))
        return FindByExtensionAndBuildMenu(name);
    return FindByExtensionAndBuildMenu(ExtensionOrName(path));
}

void CLanguages::AllExtensions(std::vector<std::string>& list) const {
    list.clear();
    for (const auto& language : m_languages)
        list.insert(list.end(), language->Extensions().begin(), language->Extensions().end());
}

std::string CLanguages::FileFilter() const {
    std::string filter = "Text files (*.txt)|*.txt|Project files (*.prj)|*.prj|";
    for (const auto& language : m_languages) {
        std::string patterns;
        for (const std::string& extension : language->Extensions()) {
            if (!patterns.empty())
                patterns += ";";
            // The extensions are stored with their dot, so ".c" becomes "*.c".
            patterns += "*" + extension;
        }
        filter += language->Name() + " files (" + patterns + ")|" + patterns + "|";
    }
    filter += "All Files (*.*)|*.*||";
    return filter;
}

void CLanguages::SetMenuHooks(MenuHook build, MenuHook release) {
    m_buildMenu = std::move(build);
    m_releaseMenu = std::move(release);
}

bool CLanguages::IsMenuBuilt(const CLanguage& language) const {
    return std::find(m_builtMenus.begin(), m_builtMenus.end(), &language) != m_builtMenus.end();
}

void CLanguages::BuildMenu(CLanguage* language) {
    // The language is recorded as built even when no build hook is set, so setting a hook later
    // does not build it.
    if (!language || !language->HasMenu() || IsMenuBuilt(*language))
        return;
    m_builtMenus.push_back(language);
    if (m_buildMenu)
        m_buildMenu(*language);
}

void CLanguages::ReleaseMenus() {
    for (const auto& language : m_languages) {
        if (IsMenuBuilt(*language) && m_releaseMenu)
            m_releaseMenu(*language);
        // Every language forgets its menu, so HasMenu is false from now on and BuildMenu builds
        // nothing until the files are read again.
        language->m_menuFileName.clear();
        language->m_menuDefinition = nullptr;
    }
    m_builtMenus.clear();
    DropMenus();
}

void CLanguages::DropMenus() {
    m_menuByPath.clear();
    m_menus.clear();
    // Raising the generation marks what was built from the old languages or menu files as stale.
    ++m_generation;
}

void CLanguages::Clear() {
    // Built menus refer to the languages: release them before the languages go.
    for (const auto& language : m_languages)
        if (IsMenuBuilt(*language) && m_releaseMenu)
            m_releaseMenu(*language);
    // The hooks have run while the languages still existed; only now may the languages be
    // destroyed.
    m_builtMenus.clear();
    m_languages.clear();
    m_errorText.clear();
    m_errorCount = 0;
    m_byName.clear();
    m_firstLines.clear();
    m_filesRead = 0;
    DropMenus();
}

CLanguages& Languages() {
    static CLanguages languages;
    return languages;
}

} // namespace korv
