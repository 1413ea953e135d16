// The user's preferences: the general values, the three fonts, the current colour items and the
// colour schemes, kept under "Preferences" in the settings store. One object serves the program
// (Prefs()); tests make their own on a store of their own.
#pragma once

#include "platform/Registry.h"
#include "platform/RegistryKey.h"
#include "settings/ColourItem.h"
#include "settings/ColourScheme.h"
#include "settings/FontInfo.h"
#include "settings/SettingsKeys.h"

#include <array>
#include <string>
#include <vector>

namespace korv {

// Every general value with its default.
struct PreferenceValues {
    bool singleInstance = false;
    bool autoReloadFiles = false;
    bool reloadLastProject = true;
    bool reloadFtpFiles = false;
    bool projectAutosort = true;
    int fileListSize = 100;
    int mrus = 4;
    bool backup = true;
    std::string backupPrefix;
    std::string backupSuffix = ".bak";
    std::string backupDir;
    bool autoSave = true;
    int autoSaveInt = 60;
    int autoSaveIdlePer = 5;
    bool selMargin = true;
    bool lineNrs = false;
    int lhsMargin = 0;
    int rhsMargin = 71;
    bool tabbedMdi = true;
    bool multilineTabs = true;
    int mtiLocation = 0;
    bool printerUseViewFont = true;
    bool controlBarCaption = true;
    bool controlBarGradient = true;
    bool controlBarFlatTabs = true;
    int tabChar = 187;
    int spaceChar = 183;
    int returnChar = 182;
    int lfChar = 182;
    int crlfChar = 182;
    int eofChar = 164;
    int unprintableChar = 191;
    bool alwaysDisplayTab = false;
    bool alwaysDisplaySpace = false;
    bool alwaysDisplayEol = false;
    bool alwaysDisplayEof = false;
    int tabSize = 5;
    bool autoIndent = true;
    bool insertSpaces = false;
    bool showInvisibles = false;
    bool highlightFindText = true;
    bool dragnDrop = true;
    int undoMax = 300;
    bool wordWrap = false;
    bool lineWrap = false;
    int fileOpenAction = 0;
    bool displayFullPath = false;
    int ftpRetries = 3;
    int ftpInterval = 5;
    int ftpTxBufferSize = 4096;
    int ftpRxBufferSize = 4096;
    int ftpPortNo = 21;
    std::string ftpAnonymousPassword = "guest@example.com";
    bool ftpPopTransList = true;
    // Seconds any FTP connect, reply or transfer may stand still before it fails.
    int ftpTimeout = 30;
    bool prettyPrint = true;
    bool printColour = false;
    int printLineNr = 1;
    // Kept in the "Syntax" sub-key.
    bool useSyntax = true;
    int syncLines = 300; // -1: from the start of the file
    // Kept in the "Tags" sub-key: the tags settings a new project starts with.
    bool tagsEnabled = false;
    std::string tagsProgram = "ctags";
    std::string tagsArgs = "-R --fields=+a ."; // the whole project folder, with members' access
    bool tagsAuto = false;
    int tagsPeriod = 60;  // seconds
    int tagsKbdDelay = 5; // seconds

    bool operator==(const PreferenceValues&) const = default;
};

// One stored value of the "Preferences" key: its registry name and the field that holds it.
struct PreferenceField {
    enum Kind { Flag, Number, Text };
    const char* name;
    Kind kind;
    bool PreferenceValues::*flag;
    int PreferenceValues::*number;
    std::string PreferenceValues::*text;
};
// In the order in which they are read and written.
const std::vector<PreferenceField>& PreferenceFields();
// The fields of the "Tags" sub-key ("Enabled", "Program", "Args", "Auto", "Period", "KbdDelay").
const std::vector<PreferenceField>& TagsPreferenceFields();

// Settings of another subsystem kept below "Preferences" (the tags settings in "Tags"); they are
// loaded and saved with the preferences.
class PreferencesSection {
public:
    virtual ~PreferencesSection() = default;
    virtual void Load(const RegistryKey& preferences) = 0;
    virtual bool Save(const RegistryKey& preferences) = 0;
};

class CPreferences {
public:
    // nullptr: the program's store, AppRegistry().
    explicit CPreferences(Registry* store = nullptr);

    // Remembers the key and reads everything in it; a value, font or colour item that is missing
    // or unusable leaves what was there. Answers whether the key exists.
    bool Load(const std::string& keyPath = kPreferencesKey);
    // Writes everything back to the remembered key as one transaction: the values, the fonts, then
    // "Syntax" and "Schemes" deleted and written anew (so removed schemes disappear), then the
    // sections. Answers false, with nothing changed, when the store cannot be written.
    bool Save();
    const std::string& KeyPath() const { return m_keyPath; }

    const PreferenceValues& Values() const { return m_values; }
    // For the Preferences dialog; the new values take effect when the caller applies them.
    PreferenceValues& EditValues() { return m_values; }

    bool SingleInstance() const { return m_values.singleInstance; }
    bool AutoReloadFiles() const { return m_values.autoReloadFiles; }
    bool ReloadLastProject() const { return m_values.reloadLastProject; }
    bool ReloadFtpFiles() const { return m_values.reloadFtpFiles; }
    bool ProjectAutosort() const { return m_values.projectAutosort; }
    int FileListSize() const { return m_values.fileListSize; }
    int MRUs() const { return m_values.mrus; }
    bool Backup() const { return m_values.backup; }
    const std::string& BackupPrefix() const { return m_values.backupPrefix; }
    const std::string& BackupSuffix() const { return m_values.backupSuffix; }
    const std::string& BackupDir() const { return m_values.backupDir; }
    bool AutoSave() const { return m_values.autoSave; }
    int AutoSaveInt() const { return m_values.autoSaveInt; }
    int AutoSaveIdlePer() const { return m_values.autoSaveIdlePer; }
    bool SelMargin() const { return m_values.selMargin; }
    bool LineNrs() const { return m_values.lineNrs; }
    int LhsMargin() const { return m_values.lhsMargin; }
    int RhsMargin() const { return m_values.rhsMargin; }
    bool TabbedMdi() const { return m_values.tabbedMdi; }
    bool MultilineTabs() const { return m_values.multilineTabs; }
    int MtiLocation() const { return m_values.mtiLocation; }
    bool PrinterUseViewFont() const { return m_values.printerUseViewFont; }
    bool ControlBarCaption() const { return m_values.controlBarCaption; }
    bool ControlBarGradient() const { return m_values.controlBarGradient; }
    bool ControlBarFlatTabs() const { return m_values.controlBarFlatTabs; }
    int TabChar() const { return m_values.tabChar; }
    int SpaceChar() const { return m_values.spaceChar; }
    int ReturnChar() const { return m_values.returnChar; }
    int LFChar() const { return m_values.lfChar; }
    int CRLFChar() const { return m_values.crlfChar; }
    int EOFChar() const { return m_values.eofChar; }
    int UnprintableChar() const { return m_values.unprintableChar; }
    bool AlwaysDisplayTab() const { return m_values.alwaysDisplayTab; }
    bool AlwaysDisplaySpace() const { return m_values.alwaysDisplaySpace; }
    bool AlwaysDisplayEOL() const { return m_values.alwaysDisplayEol; }
    bool AlwaysDisplayEOF() const { return m_values.alwaysDisplayEof; }
    int TabSize() const { return m_values.tabSize; }
    bool AutoIndent() const { return m_values.autoIndent; }
    bool InsertSpaces() const { return m_values.insertSpaces; }
    bool ShowInvisibles() const { return m_values.showInvisibles; }
    bool HighlightFindText() const { return m_values.highlightFindText; }
    bool DragnDrop() const { return m_values.dragnDrop; }
    int UndoMax() const { return m_values.undoMax; }
    bool WordWrap() const { return m_values.wordWrap; }
    bool LineWrap() const { return m_values.lineWrap; }
    int FileOpenAction() const { return m_values.fileOpenAction; }
    bool DisplayFullPath() const { return m_values.displayFullPath; }
    int FtpRetries() const { return m_values.ftpRetries; }
    int FtpInterval() const { return m_values.ftpInterval; }
    int FtpTxBufferSize() const { return m_values.ftpTxBufferSize; }
    int FtpRxBufferSize() const { return m_values.ftpRxBufferSize; }
    int FtpPortNo() const { return m_values.ftpPortNo; }
    const std::string& FtpAnonymousPassword() const { return m_values.ftpAnonymousPassword; }
    bool FtpPopTransList() const { return m_values.ftpPopTransList; }
    int FtpTimeout() const { return m_values.ftpTimeout; }
    bool PrettyPrint() const { return m_values.prettyPrint; }
    bool PrintColour() const { return m_values.printColour; }
    int PrintLineNr() const { return m_values.printLineNr; }
    bool UseSyntax() const { return m_values.useSyntax; }
    int SyncLines() const { return m_values.syncLines; }
    bool TagsEnabled() const { return m_values.tagsEnabled; }
    const std::string& TagsProgram() const { return m_values.tagsProgram; }
    const std::string& TagsArgs() const { return m_values.tagsArgs; }
    bool TagsAuto() const { return m_values.tagsAuto; }
    int TagsPeriod() const { return m_values.tagsPeriod; }
    int TagsKbdDelay() const { return m_values.tagsKbdDelay; }

    const FontInfo& Font(FontRole role) const { return m_fonts[static_cast<int>(role)]; }
    void SetFont(FontRole role, const FontInfo& font) { m_fonts[static_cast<int>(role)] = font; }

    // The item's colours ready to draw with: a special value still stored (from settings written
    // by hand) is resolved to the system's window colours, or for "Selected text" to its
    // highlight colours. An index outside the table answers "Normal text".
    ColourItem ColourOf(int index) const;
    ColourItem ColourOf(ColourId id) const { return ColourOf(static_cast<int>(id)); }
    // The items as stored.
    const ColourTable& Colours() const { return m_colours; }
    void SetColours(const ColourTable& colours) { m_colours = colours; }
    void SetColour(int index, const ColourItem& item);
    // The shipped table with the system's colours put in for the special values.
    void ResetColours();

    // The built-in schemes first, then the user's in store order.
    const std::vector<ColourScheme>& Schemes() const { return m_schemes; }
    // The user's scheme of that name, else the built-in one: a user scheme may carry a built-in
    // scheme's name, and only the user's is stored under it.
    const ColourScheme* FindScheme(const std::string& name) const;
    // The position of FindScheme's answer in Schemes(); -1 when none.
    int SchemeIndex(const std::string& name) const;
    // Stores the current colours as the user scheme of that name (replacing a user scheme of the
    // same name; a built-in name makes a user scheme of its own). The name must not be empty.
    bool SaveScheme(const std::string& name);
    // Removes a user scheme; built-in schemes stay.
    bool DeleteScheme(const std::string& name);
    bool DeleteScheme(int index);
    // Copies the scheme's items into the current colours and makes it the current scheme.
    bool ApplyScheme(const std::string& name);
    bool ApplyScheme(int index);
    const std::string& CurrentScheme() const { return m_currentScheme; }
    void SetCurrentScheme(const std::string& name) { m_currentScheme = name; }

    // Not owned; stays registered until removed.
    void AddSection(PreferencesSection* section);
    void RemoveSection(PreferencesSection* section);

private:
    Registry& Store() const;
    void Sanitise();

    Registry* m_store;
    std::string m_keyPath = kPreferencesKey;
    PreferenceValues m_values;
    std::array<FontInfo, kFontRoleCount> m_fonts;
    ColourTable m_colours{};
    std::vector<ColourScheme> m_schemes;
    std::string m_currentScheme;
    std::vector<PreferencesSection*> m_sections;
};

// The program's preferences.
CPreferences& Prefs();

} // namespace korv
