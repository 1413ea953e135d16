/*
 * CPreferences holds the preference values, three fonts, the current colour table, a scheme list
 * and registered extra sections, and moves them to and from one Registry key. Simple values are
 * described by two tables of PreferenceField (name, kind, member pointer), so ReadFields and
 * WriteFields loop over the tables instead of naming each value. Load records the key path that
 * Save later writes to, reads every part and then runs Sanitise. Save writes the same parts inside
 * one store transaction and stops at the first failure. Prefs() hands out one shared instance.
 */
#include "settings/Preferences.h"

#include "platform/Trace.h"

#include <algorithm>
#include <strings.h>

namespace korv {
namespace {

using V = PreferenceValues;

// Each helper fills only the member pointer of its kind and leaves the other two null, so users
// must switch on kind before dereferencing.
PreferenceField FlagField(const char* name, bool V::*field) {
    return PreferenceField{name, PreferenceField::Flag, field, nullptr, nullptr};
}
PreferenceField NumberField(const char* name, int V::*field) {
    return PreferenceField{name, PreferenceField::Number, nullptr, field, nullptr};
}
PreferenceField TextField(const char* name, std::string V::*field) {
    return PreferenceField{name, PreferenceField::Text, nullptr, nullptr, field};
}

// strcasecmp compares only up to a NUL, so the size test also rejects strings that match only as
// far as an embedded NUL.
bool SameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0 && a.size() == b.size();
}

void ReadFont(const RegistryKey& key, FontInfo& font) {
    // This is a scratch copy: values read before a failing read are dropped with it, so font never
    // mixes stored fields with earlier ones.
    FontInfo read;
    // A font is taken only whole.
    if (key.ReadText("Name", read.name) && key.ReadInt("Height", read.height) &&
        key.ReadInt("Width", read.width) && key.ReadInt("Weight", read.weight) &&
        key.ReadInt("Italic", read.italic) && key.ReadInt("Pitch", read.pitch))
        font = read;
}

// Writing stops at the first failure, and the fields after it are left unwritten.
bool WriteFont(const RegistryKey& key, const FontInfo& font) {
    return key.WriteText("Name", font.name) && key.WriteInt("Height", font.height) &&
           key.WriteInt("Width", font.width) && key.WriteInt("Weight", font.weight) &&
           key.WriteInt("Italic", font.italic) && key.WriteInt("Pitch", font.pitch);
}

// Expects least <= most; for example, Clamp(0, 1, 255) is 1 and Clamp(300, 1, 255) is 255.
int Clamp(int value, int least, int most) {
    return std::min(std::max(value, least), most);
}

} // namespace

// Built once on first call. Each name is the stored value name, so renaming an entry loses values
// already saved under the old name.
const std::vector<PreferenceField>& PreferenceFields() {
    static const std::vector<PreferenceField> fields = {
        FlagField("SingleInstance", &V::singleInstance),
        FlagField("AutoReloadFiles", &V::autoReloadFiles),
        FlagField("ReloadLastProject", &V::reloadLastProject),
        FlagField("ReloadFtpFiles", &V::reloadFtpFiles),
        FlagField("ProjectAutosort", &V::projectAutosort),
        NumberField("FileListSize", &V::fileListSize),
        NumberField("MRUs", &V::mrus),
        FlagField("Backup", &V::backup),
        TextField("BackupPrefix", &V::backupPrefix),
        TextField("BackupSuffix", &V::backupSuffix),
        TextField("BackupDir", &V::backupDir),
        FlagField("AutoSave", &V::autoSave),
        NumberField("AutoSaveInt", &V::autoSaveInt),
        NumberField("AutoSaveIdlePer", &V::autoSaveIdlePer),
        FlagField("SelMargin", &V::selMargin),
        FlagField("LineNrs", &V::lineNrs),
        NumberField("LHS Margin", &V::lhsMargin),
        NumberField("RHS Margin", &V::rhsMargin),
        FlagField("Tabbed MDI", &V::tabbedMdi),
        FlagField("Multiline tabs", &V::multilineTabs),
        NumberField("MTI location", &V::mtiLocation),
        FlagField("Printer Use View Font", &V::printerUseViewFont),
        FlagField("Control bar caption", &V::controlBarCaption),
        FlagField("Control bar gradient", &V::controlBarGradient),
        FlagField("Control bar flat tabs", &V::controlBarFlatTabs),
        NumberField("TabChar", &V::tabChar),
        NumberField("SpaceChar", &V::spaceChar),
        NumberField("ReturnChar", &V::returnChar),
        NumberField("LFChar", &V::lfChar),
        NumberField("CRLFChar", &V::crlfChar),
        NumberField("EOFChar", &V::eofChar),
        NumberField("UnprintableChar", &V::unprintableChar),
        FlagField("AlwaysDisplayTab", &V::alwaysDisplayTab),
        FlagField("AlwaysDisplaySpace", &V::alwaysDisplaySpace),
        FlagField("AlwaysDisplayEOL", &V::alwaysDisplayEol),
        FlagField("AlwaysDisplayEOF", &V::alwaysDisplayEof),
        NumberField("TabSize", &V::tabSize),
        FlagField("AutoIndent", &V::autoIndent),
        FlagField("InsertSpaces", &V::insertSpaces),
        FlagField("ShowInvisibles", &V::showInvisibles),
        FlagField("Highlight Find Text", &V::highlightFindText),
        FlagField("DragnDrop", &V::dragnDrop),
        NumberField("UndoMax", &V::undoMax),
        FlagField("WordWrap", &V::wordWrap),
        FlagField("LineWrap", &V::lineWrap),
        NumberField("File open action", &V::fileOpenAction),
        FlagField("DisplayFullPath", &V::displayFullPath),
        NumberField("Ftp retries", &V::ftpRetries),
        NumberField("Ftp interval", &V::ftpInterval),
        NumberField("Ftp Tx buffer size", &V::ftpTxBufferSize),
        NumberField("Ftp Rx buffer size", &V::ftpRxBufferSize),
        NumberField("Ftp port no.", &V::ftpPortNo),
        TextField("Ftp anonymous password", &V::ftpAnonymousPassword),
        FlagField("FtpPopTransList", &V::ftpPopTransList),
        NumberField("Ftp timeout", &V::ftpTimeout),
        FlagField("Pretty Print", &V::prettyPrint),
        FlagField("Print Colour", &V::printColour),
        NumberField("Print Line Nr", &V::printLineNr),
    };
    return fields;
}

// Load and Save use these under the "Tags" sub-key, and they fill the same PreferenceValues as the
// main table.
const std::vector<PreferenceField>& TagsPreferenceFields() {
    static const std::vector<PreferenceField> fields = {
        FlagField("Enabled", &V::tagsEnabled), TextField("Program", &V::tagsProgram),
        TextField("Args", &V::tagsArgs),       FlagField("Auto", &V::tagsAuto),
        NumberField("Period", &V::tagsPeriod), NumberField("KbdDelay", &V::tagsKbdDelay),
    };
    return fields;
}

namespace {

// The result of each read is ignored, so every field is attempted whether or not earlier ones were
// found.
void ReadFields(const RegistryKey& key, const std::vector<PreferenceField>& fields,
                PreferenceValues& values) {
    for (const PreferenceField& field : fields) {
        switch (field.kind) {
        case PreferenceField::Flag:
            key.ReadFlag(field.name, values.*field.flag);
            break;
        case PreferenceField::Number:
            key.ReadInt(field.name, values.*field.number);
            break;
        case PreferenceField::Text:
            key.ReadText(field.name, values.*field.text);
            break;
        }
    }
}

// Stops at the first failed write and returns false; later fields are not written.
bool WriteFields(const RegistryKey& key, const std::vector<PreferenceField>& fields,
                 const PreferenceValues& values) {
    for (const PreferenceField& field : fields) {
        bool written = false;
        switch (field.kind) {
        case PreferenceField::Flag:
            written = key.WriteFlag(field.name, values.*field.flag);
            break;
        case PreferenceField::Number:
            written = key.WriteInt(field.name, values.*field.number);
            break;
        case PreferenceField::Text:
            written = key.WriteText(field.name, values.*field.text);
            break;
        }
        if (!written)
            return false;
    }
    return true;
}

} // namespace

// Before any Load, the colours are the resolved defaults and the schemes are the built-ins. A null
// store makes Store() fall back to AppRegistry().
CPreferences::CPreferences(Registry* store) : m_store(store) {
    ResetColours();
    m_schemes = BuiltInColourSchemes();
}

Registry& CPreferences::Store() const {
    return m_store ? *m_store : AppRegistry();
}

// m_keyPath is set even when the key is missing, so a later Save creates the key there. Values are
// untouched on that path, and Sanitise does not run.
bool CPreferences::Load(const std::string& keyPath) {
    m_keyPath = keyPath;
    RegistryKey key(Store(), m_keyPath);
    if (!key.Exists())
        return false;
    ReadFields(key, PreferenceFields(), m_values);
    for (int role = 0; role < kFontRoleCount; ++role)
        ReadFont(key.SubKey(FontKeyName(static_cast<FontRole>(role))), m_fonts[role]);

    RegistryKey syntax = key.SubKey("Syntax");
    syntax.ReadFlag("UseSyntax", m_values.useSyntax);
    syntax.ReadInt("SyncLines", m_values.syncLines);
    ReadColourItems(syntax, m_colours);

    RegistryKey schemes = key.SubKey("Schemes");
    // Rebuilt from scratch, so a second Load does not add the same stored schemes twice.
    m_schemes = BuiltInColourSchemes();
    // The name is kept as stored and is not applied; m_colours comes from the Syntax sub-key.
    schemes.ReadText("Current Scheme", m_currentScheme);
    // Each stored scheme starts from the resolved defaults, so items missing from its sub-key keep
    // those defaults.
    ColourTable start = ResolveSpecialColours(DefaultColourItems());
    for (const std::string& name : schemes.SubKeyNames()) {
        ColourScheme scheme{name, false, start};
        ReadColourItems(schemes.SubKey(name), scheme.items);
        m_schemes.push_back(std::move(scheme));
    }
    ReadFields(key.SubKey("Tags"), TagsPreferenceFields(), m_values);
    // Sections load after the built-in parts and before Sanitise, which only touches m_values.
    for (PreferencesSection* section : m_sections)
        section->Load(key);
    Sanitise();
    return true;
}

// Numbers that would stop the editor working (a tab of width 0, a negative list size) are put
// back within reach; everything else is taken as stored.
void CPreferences::Sanitise() {
    // A fresh PreferenceValues supplies the defaults used where a bad value is replaced rather
    // than clamped.
    PreferenceValues defaults;
    PreferenceValues& v = m_values;
    v.fileListSize = std::max(v.fileListSize, 0);
    v.mrus = Clamp(v.mrus, 0, 16);
    v.autoSaveInt = std::max(v.autoSaveInt, 1);
    v.autoSaveIdlePer = std::max(v.autoSaveIdlePer, 0);
    v.lhsMargin = std::max(v.lhsMargin, 0);
    v.rhsMargin = std::max(v.rhsMargin, 0);
    int V::*characters[] = {&V::tabChar,  &V::spaceChar, &V::returnChar,     &V::lfChar,
                            &V::crlfChar, &V::eofChar,   &V::unprintableChar};
    // Character codes outside 0..255 go back to their defaults instead of being clamped to an
    // edge.
    for (int V::*character : characters)
        if (v.*character < 0 || v.*character > 255)
            v.*character = defaults.*character;
    v.tabSize = Clamp(v.tabSize, 1, 255);
    v.undoMax = std::max(v.undoMax, 0);
    v.ftpRetries = std::max(v.ftpRetries, 0);
    v.ftpInterval = std::max(v.ftpInterval, 0);
    // 16 << 20 is 16 MiB, and 512 bytes is the smallest buffer kept.
    v.ftpTxBufferSize = Clamp(v.ftpTxBufferSize, 512, 16 << 20);
    v.ftpRxBufferSize = Clamp(v.ftpRxBufferSize, 512, 16 << 20);
    v.ftpTimeout = Clamp(v.ftpTimeout, 1, 3600);
    if (v.ftpPortNo < 1 || v.ftpPortNo > 65535)
        v.ftpPortNo = defaults.ftpPortNo;
    // -1 is the lowest value accepted here.
    v.syncLines = std::max(v.syncLines, -1);
    v.tagsPeriod = Clamp(v.tagsPeriod, 1, 86400);
    v.tagsKbdDelay = Clamp(v.tagsKbdDelay, 0, 3600);
}

bool CPreferences::Save() {
    Registry& store = Store();
    RegistryKey key(store, m_keyPath);
    // Every write runs inside the lambda, which returns false at the first failure; ok is whatever
    // RunInTransaction gives back for it.
    bool ok = store.RunInTransaction([&] {
        if (!key.Create())
            return false;
        if (!WriteFields(key, PreferenceFields(), m_values))
            return false;
        for (int role = 0; role < kFontRoleCount; ++role)
            if (!WriteFont(key.SubKey(FontKeyName(static_cast<FontRole>(role))), m_fonts[role]))
                return false;

        RegistryKey syntax = key.SubKey("Syntax");
        // The Syntax sub-key is deleted before being rewritten, so values no longer written do not
        // linger in the store.
        if (!syntax.Delete() || !syntax.WriteFlag("UseSyntax", m_values.useSyntax) ||
            !syntax.WriteInt("SyncLines", m_values.syncLines) || !WriteColourItems(syntax, m_colours))
            return false;

        RegistryKey schemes = key.SubKey("Schemes");
        // Deleting and recreating Schemes removes schemes deleted since the last save; the key
        // exists even when no user scheme or current name is written.
        if (!schemes.Delete() || !schemes.Create())
            return false;
        // An empty name is not written, so a later Load keeps whatever m_currentScheme held
        // before.
        if (!m_currentScheme.empty() && !schemes.WriteText("Current Scheme", m_currentScheme))
            return false;
        // Built-in schemes are never stored; only the user's own are written, each under its name.
        for (const ColourScheme& scheme : m_schemes)
            if (!scheme.builtIn && !WriteColourItems(schemes.SubKey(scheme.name), scheme.items))
                return false;

        if (!WriteFields(key.SubKey("Tags"), TagsPreferenceFields(), m_values))
            return false;
        // Each section gets the same top-level key, after all built-in parts.
        for (PreferencesSection* section : m_sections)
            if (!section->Save(key))
                return false;
        return true;
    });
    if (!ok)
        Trace("CPreferences::Save failed: %s\n", store.LastError().c_str());
    return ok;
}

// An out-of-range index falls back to Normal text.
ColourItem CPreferences::ColourOf(int index) const {
    if (index < 0 || index >= kColourItemCount)
        index = 0;
    ColourItem item = m_colours[index];
    // A Selected text item holding the system marker is switched to the highlight marker, so it
    // draws with the highlight colours, not the window colours.
    if (index == static_cast<int>(ColourId::SelectedText)) {
        if (item.foreground == kSystemColour)
            item.foreground = kHighlightColour;
        if (item.background == kSystemColour)
            item.background = kHighlightColour;
    }
    return ResolveSpecialColours(item);
}

void CPreferences::SetColour(int index, const ColourItem& item) {
    // An out-of-range index is ignored.
    if (index >= 0 && index < kColourItemCount)
        m_colours[index] = item;
}

void CPreferences::ResetColours() {
    // Resolved now, so a later SetSystemColours does not change these stored values.
    m_colours = ResolveSpecialColours(DefaultColourItems());
}

const ColourScheme* CPreferences::FindScheme(const std::string& name) const {
    const int index = SchemeIndex(name);
    return index < 0 ? nullptr : &m_schemes[static_cast<size_t>(index)];
}

// The match is exact and case-sensitive. A user scheme wins over a built-in of the same name, and
// among built-ins the first found is used; with no match the result is -1.
int CPreferences::SchemeIndex(const std::string& name) const {
    int found = -1;
    for (size_t i = 0; i < m_schemes.size(); ++i) {
        if (m_schemes[i].name != name)
            continue;
        if (!m_schemes[i].builtIn)
            return static_cast<int>(i);
        if (found < 0)
            found = static_cast<int>(i);
    }
    return found;
}

// Matching here ignores case while SchemeIndex does not. Saving "dark" over a stored "Dark"
// renames it to "dark" and replaces its items. A built-in's name never matches, so saving under
// one adds a user scheme beside it.
bool CPreferences::SaveScheme(const std::string& name) {
    if (name.empty())
        return false;
    // The store compares scheme names without case, so two user schemes must differ otherwise.
    for (ColourScheme& scheme : m_schemes) {
        if (!scheme.builtIn && SameName(scheme.name, name)) {
            scheme.name = name;
            // The scheme gets a copy of the current table, so later SetColour calls do not change
            // it.
            scheme.items = m_colours;
            return true;
        }
    }
    m_schemes.push_back(ColourScheme{name, false, m_colours});
    return true;
}

bool CPreferences::DeleteScheme(const std::string& name) {
    // An unknown name gives -1, which the index overload rejects.
    return DeleteScheme(SchemeIndex(name));
}

bool CPreferences::DeleteScheme(int index) {
    // Built-in schemes cannot be deleted; indexes of the schemes after the erased one drop by one.
    if (index < 0 || static_cast<size_t>(index) >= m_schemes.size() ||
        m_schemes[static_cast<size_t>(index)].builtIn)
        return false;
    m_schemes.erase(m_schemes.begin() + index);
    return true;
}

bool CPreferences::ApplyScheme(const std::string& name) {
    return ApplyScheme(SchemeIndex(name));
}

bool CPreferences::ApplyScheme(int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_schemes.size())
        return false;
    const ColourScheme& scheme = m_schemes[static_cast<size_t>(index)];
    // Copies the scheme's table, so later SetColour calls leave the scheme itself unchanged.
    m_colours = scheme.items;
    m_currentScheme = scheme.name;
    return true;
}

void CPreferences::AddSection(PreferencesSection* section) {
    // Null and already-registered pointers are ignored. Sections are not owned or deleted here, so
    // one must be removed before it is destroyed, since Load and Save call through every
    // registered pointer.
    if (section && std::find(m_sections.begin(), m_sections.end(), section) == m_sections.end())
        m_sections.push_back(section);
}

void CPreferences::RemoveSection(PreferencesSection* section) {
    // Removes every copy of the pointer; a pointer not registered is a no-op.
    m_sections.erase(std::remove(m_sections.begin(), m_sections.end(), section), m_sections.end());
}

CPreferences& Prefs() {
    // Function-local static, built by the default constructor on first call.
    static CPreferences preferences;
    return preferences;
}

} // namespace korv
