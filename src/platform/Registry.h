// The per-user settings store: a registry of keys, sub-keys and typed values (32-bit number, text,
// binary) under two hives, kept in one SQLite file. Names compare without case and enumerate in
// case-insensitive order; key paths use "\" between names ("Software\\Marrowby Software\\Korvanel").
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace korv {

enum class RegistryHive { CurrentUser, ClassesRoot };

// The kinds carry the Windows type numbers, so exported and imported text keeps its meaning.
enum class RegValueKind : int { Text = 1, Binary = 3, Number = 4 };

struct RegistryValue {
    std::string name;
    RegValueKind kind = RegValueKind::Text;
    uint32_t number = 0; // Number
    std::string data;    // Text and Binary: the bytes as stored
};

// "HKEY_CURRENT_USER" / "HKEY_CLASSES_ROOT".
const char* RegistryHiveName(RegistryHive hive);

class Registry {
public:
    // Opens the store at path, creating it (mode 0600, its folder 0700) when it does not exist.
    // Answers nullptr and an explanation when the file cannot be opened as a store.
    static std::unique_ptr<Registry> Open(const std::string& path, std::string* error = nullptr);
    // A store that lives only as long as the object (tests, and the fallback when the file fails).
    static std::unique_ptr<Registry> OpenInMemory();
    // KORVANEL_REGISTRY when set, else $XDG_CONFIG_HOME/korvanel/registry.db (~/.config when unset).
    static std::string DefaultPath();

    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    const std::string& FilePath() const { return m_path; }
    // The last failure's explanation, for traces and messages.
    std::string LastError() const;

    bool KeyExists(RegistryHive hive, const std::string& path);
    // Creates the key and every missing key above it.
    bool CreateKey(RegistryHive hive, const std::string& path);
    // Deletes the key with every value and key below it. A key that does not exist counts as deleted;
    // false only when the store fails. A hive itself cannot be deleted.
    bool DeleteKey(RegistryHive hive, const std::string& path);
    // Copies every value and key below `from` into `to` (created when missing), replacing same names.
    bool CopyKey(RegistryHive hive, const std::string& from, const std::string& to);

    // Reads answer false when the key or value is missing or the value has another kind; the
    // caller's variable is then left alone, so its default stays.
    bool ReadNumber(RegistryHive hive, const std::string& path, const std::string& name, uint32_t& out);
    bool ReadText(RegistryHive hive, const std::string& path, const std::string& name, std::string& out);
    bool ReadBinary(RegistryHive hive, const std::string& path, const std::string& name, std::string& out);
    bool ReadValue(RegistryHive hive, const std::string& path, const std::string& name, RegistryValue& out);

    // Writes create the key when needed and replace a value of the same name, whatever its kind;
    // the name keeps the spelling it was first written with.
    bool WriteNumber(RegistryHive hive, const std::string& path, const std::string& name, uint32_t value);
    bool WriteText(RegistryHive hive, const std::string& path, const std::string& name,
                   const std::string& value);
    bool WriteBinary(RegistryHive hive, const std::string& path, const std::string& name,
                     const std::string& value);
    bool WriteValue(RegistryHive hive, const std::string& path, const RegistryValue& value);
    // A value that does not exist counts as deleted.
    bool DeleteValue(RegistryHive hive, const std::string& path, const std::string& name);

    // The names as written, in case-insensitive order; empty for a missing key.
    std::vector<std::string> SubKeyNames(RegistryHive hive, const std::string& path);
    std::vector<RegistryValue> Values(RegistryHive hive, const std::string& path);

    // Runs `work` as one transaction: everything it wrote is kept only when it answers true and
    // every write inside succeeded; otherwise the store is left exactly as it was before. Nested
    // calls join as save points. Answers whether the work was kept.
    bool RunInTransaction(const std::function<bool()>& work);

    // SQLite's own consistency check; `report` receives its answer.
    bool CheckIntegrity(std::string* report = nullptr);

    // For tests: called before every value write and key creation with the key path and the value
    // name (empty for a key); answering true makes that write fail as a full disk would.
    void SetWriteFault(std::function<bool(const std::string& path, const std::string& name)> fault);
    // For tests: caps the store at this many pages so that growing it fails as on a full disk.
    bool LimitPages(long pages);

private:
    Registry() = default;
    bool Initialise(const std::string& path, std::string* error);
    sqlite3_stmt* Prepare(const char* sql);
    bool Exec(const char* sql);
    void NoteError(const char* what);

    int64_t FindKey(RegistryHive hive, const std::string& path, bool create);
    bool Begin();
    bool Finish(bool keep);
    bool WriteLocked(RegistryHive hive, const std::string& path, const RegistryValue& value);
    bool CopyLocked(int64_t from, int64_t to, int depth);
    std::vector<RegistryValue> ValuesOf(int64_t key);
    std::vector<std::pair<int64_t, std::string>> ChildrenOf(int64_t key);

    sqlite3* m_db = nullptr;
    std::string m_path;
    std::string m_error;
    std::vector<std::pair<const char*, sqlite3_stmt*>> m_statements;
    mutable std::recursive_mutex m_lock;
    int m_depth = 0;       // open transactions and save points
    bool m_failed = false; // a write failed inside the open transaction
    std::function<bool(const std::string&, const std::string&)> m_fault;
};

// Opens the store at path; when that fails, an in-memory store, with `error` saying why. The file
// that failed is left exactly as it was.
std::unique_ptr<Registry> OpenRegistryOrFallback(const std::string& path, std::string* error);

// The program's store: opened on first use at Registry::DefaultPath(). When that file cannot be
// opened the program still runs, on an in-memory store (nothing is lost: the file is left alone),
// and AppRegistryError() says why so that the shell can tell the user.
Registry& AppRegistry();
std::string AppRegistryError();
// Installs a store (not owned) in place of the program's; nullptr goes back to the default.
void SetAppRegistry(Registry* registry);

} // namespace korv
