/*
 * Implements the registry on SQLite. Keys are rows of a keys table linked by parent id, with the
 * two hive rows fixed at ids 1 and 2, and values are rows of vals keyed by key id and folded name.
 * Public methods take the recursive mutex, and writes go through RunInTransaction, whose Begin and
 * Finish map nesting onto BEGIN IMMEDIATE and numbered save points. Inside, FindKey walks a path
 * part by part, and the helpers run cached statements through Query, which resets each one when
 * its scope ends. Below the class, a process-wide store is opened lazily at the default path and
 * falls back to memory, and callers can install their own store.
 */
#include "platform/Registry.h"

#include "platform/Format.h"
#include "platform/Trace.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korv {
namespace {

// Windows's own limits; they also keep hostile imported text from building absurd trees.
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
constexpr size_t kMaxKeyDepth = 512;
constexpr int kBusyTimeoutMs = 15000;

// The row ids that the schema's INSERT gives the two hive keys; every key path is walked down from
// one of them.
constexpr int64_t kHiveIds[] = {1, 2};

// CurrentUser maps to 1 and every other hive to 2, matching the HKEY_CURRENT_USER and
// HKEY_CLASSES_ROOT rows.
int64_t HiveId(RegistryHive hive) {
    return kHiveIds[hive == RegistryHive::CurrentUser ? 0 : 1];
}

// Windows compares and orders names by their upper-case form.
std::string Fold(const std::string& name) {
    // Only ASCII a-z are raised, so "Software" folds to "SOFTWARE"; bytes from 0x80 up pass
    // unchanged, so non-ASCII letters keep their case.
    std::string folded = name;
    for (char& c : folded)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return folded;
}

// Empty parts are dropped, so "\Software\\Korv\" gives ["Software", "Korv"], and an empty path or
// one of backslashes only gives no parts, which callers take as the hive itself. The loop runs
// while start <= size so the last part is taken; start = end + 1 then passes the size and ends it.
std::vector<std::string> SplitKeyPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Backslashes never reach here, since SplitKeyPath cuts at them; the check rejects empty names,
// names over 255 bytes and control bytes below 0x20.
bool ValidKeyName(const std::string& name) {
    if (name.empty() || name.size() > kMaxKeyNameLength)
        return false;
    for (unsigned char c : name)
        if (c < 0x20)
            return false;
    return true;
}

// Resets the statement when the use ends, so that the cached statement is ready for the next.
class Query {
public:
    // The statement belongs to the Registry's cache; Query only binds, steps and resets it. When
    // Prepare failed it holds null: every binder does nothing and Step answers SQLITE_ERROR, so
    // callers fall into their failure path.
    explicit Query(sqlite3_stmt* statement) : m_statement(statement) {}
    // Resetting ends a SELECT left mid-rows, and clearing keeps old bindings from carrying into
    // the next use of the same statement.
    ~Query() {
        if (m_statement) {
            sqlite3_reset(m_statement);
            sqlite3_clear_bindings(m_statement);
        }
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    bool Ok() const { return m_statement != nullptr; }
    Query& Int(int index, int64_t value) {
        if (m_statement)
            sqlite3_bind_int64(m_statement, index, value);
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so temporaries such as Fold(name) may be
    // destroyed before Step runs.
    Query& Text(int index, const std::string& value) {
        if (m_statement)
            sqlite3_bind_text(m_statement, index, value.data(), static_cast<int>(value.size()),
                              SQLITE_TRANSIENT);
        return *this;
    }
    // A non-null pointer, so that an empty value is a zero-length blob and not NULL.
    Query& Blob(int index, const std::string& value) {
        if (m_statement)
            sqlite3_bind_blob(m_statement, index, value.empty() ? "" : value.data(),
                              static_cast<int>(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    int Step() { return m_statement ? sqlite3_step(m_statement) : SQLITE_ERROR; }
    int64_t ColumnInt(int column) { return sqlite3_column_int64(m_statement, column); }
    // Copies the column at once, because SQLite's pointer lasts only until the next step or reset;
    // NULL and zero-length columns both give an empty string.
    std::string ColumnBytes(int column) {
        const void* data = sqlite3_column_blob(m_statement, column);
        int size = sqlite3_column_bytes(m_statement, column);
        return data && size > 0 ? std::string(static_cast<const char*>(data), size) : std::string();
    }

private:
    sqlite3_stmt* m_statement;
};

// Creates the folder and its missing parents, parents first, each with mode 0700. An existing path
// answers whether it is a folder, and EEXIST is accepted in case another process made the folder
// between the stat and the mkdir.
bool MakeFolders(const std::string& folder) {
    if (folder.empty())
        return true;
    struct stat info;
    if (stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    size_t cut = folder.find_last_of('/');
    if (cut != std::string::npos && cut > 0 && !MakeFolders(folder.substr(0, cut)))
        return false;
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// The store holds passwords (enciphered, but with a key compiled into the program), so it is made
// readable by its owner only, from the moment it exists. SQLite gives its -wal and -shm files the
// mode of the database file.
bool PrepareStoreFile(const std::string& path, std::string* error) {
    size_t cut = path.find_last_of('/');
    if (cut != std::string::npos && cut > 0 && !MakeFolders(path.substr(0, cut))) {
        if (error)
            *error = StrFormat("cannot create the folder of \"%s\": %s", path.c_str(), std::strerror(errno));
        return false;
    }
    // There is no O_TRUNC: an existing store is opened only to check its mode and keeps its
    // contents.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = StrFormat("cannot open \"%s\": %s", path.c_str(), std::strerror(errno));
        return false;
    }
    struct stat info;
    // A file made by this open already has 0600 at most; an older file that group or others can
    // reach is narrowed, but only when this user owns it.
    if (fstat(fd, &info) == 0 && (info.st_mode & 077) != 0 && info.st_uid == geteuid())
        fchmod(fd, 0600);
    close(fd);
    return true;
}

// UNIQUE(parent, folded) and vals' key of (key, folded) keep sibling names unique without regard
// to case, while name keeps the spelling. data has no type, so it holds an integer for a Number
// and a blob for Text and Binary. INSERT OR IGNORE leaves the hive rows of an existing store
// alone.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY,"
    " parent INTEGER,"
    " name TEXT NOT NULL,"
    " folded TEXT NOT NULL,"
    " UNIQUE(parent, folded))",
    "CREATE TABLE IF NOT EXISTS vals("
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " folded TEXT NOT NULL,"
    " kind INTEGER NOT NULL,"
    " data,"
    " PRIMARY KEY(key, folded)) WITHOUT ROWID",
    "INSERT OR IGNORE INTO keys(id, parent, name, folded) VALUES"
    " (1, NULL, 'HKEY_CURRENT_USER', 'HKEY_CURRENT_USER'),"
    " (2, NULL, 'HKEY_CLASSES_ROOT', 'HKEY_CLASSES_ROOT')",
};

// Prepare caches statements by pointer, not by text, so each query is passed as one of these
// constants for its statement to be reused.
const char* kSelectChild = "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2";
const char* kInsertKey = "INSERT INTO keys(parent, name, folded) VALUES(?1, ?2, ?3)";
const char* kSelectValue = "SELECT name, kind, data FROM vals WHERE key = ?1 AND folded = ?2";
// The update leaves name untouched, which is how a value keeps the spelling it was first written
// with.
const char* kUpsertValue =
    "INSERT INTO vals(key, name, folded, kind, data) VALUES(?1, ?2, ?3, ?4, ?5)"
    " ON CONFLICT(key, folded) DO UPDATE SET kind = excluded.kind, data = excluded.data";
const char* kDeleteValue = "DELETE FROM vals WHERE key = ?1 AND folded = ?2";
const char* kSelectValues = "SELECT name, kind, data FROM vals WHERE key = ?1 ORDER BY folded";
const char* kSelectChildren = "SELECT id, name FROM keys WHERE parent = ?1 ORDER BY folded";
// The recursive CTE collects the key's id and those of all its descendants. Values are deleted
// before keys because the walk follows the keys' parent links: with the keys gone first, it would
// find only the top id and leave the values of lower keys behind.
const char* kDeleteTreeValues = "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL"
                                " SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
                                " DELETE FROM vals WHERE key IN tree";
const char* kDeleteTreeKeys = "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL"
                              " SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
                              " DELETE FROM keys WHERE id IN tree";

// Reads a row of kSelectValue or kSelectValues, where column 0 is the name, 1 the kind and 2 the
// data. The cast cuts a Number to 32 bits.
bool ReadRow(Query& query, RegistryValue& out) {
    int kind = static_cast<int>(query.ColumnInt(1));
    out.name = query.ColumnBytes(0);
    out.data.clear();
    out.number = 0;
    switch (kind) {
    case static_cast<int>(RegValueKind::Number):
        out.kind = RegValueKind::Number;
        out.number = static_cast<uint32_t>(query.ColumnInt(2));
        return true;
    case static_cast<int>(RegValueKind::Text):
    case static_cast<int>(RegValueKind::Binary):
        out.kind = static_cast<RegValueKind>(kind);
        out.data = query.ColumnBytes(2);
        return true;
    default:
        return false; // a kind this program does not know: treated as missing
    }
}

} // namespace

const char* RegistryHiveName(RegistryHive hive) {
    return hive == RegistryHive::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_CLASSES_ROOT";
}

std::unique_ptr<Registry> Registry::Open(const std::string& path, std::string* error) {
    std::unique_ptr<Registry> registry(new Registry());
    if (!registry->Initialise(path, error))
        return nullptr;
    return registry;
}

std::unique_ptr<Registry> Registry::OpenInMemory() {
    return Open(":memory:");
}

std::string Registry::DefaultPath() {
    // A non-empty KORVANEL_REGISTRY wins outright and is used as given.
    const char* named = std::getenv("KORVANEL_REGISTRY");
    if (named && *named)
        return named;
    std::string config;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored. Example: with it unset and HOME=/home/u, the answer
    // is /home/u/.config/korvanel/registry.db.
    if (xdg && xdg[0] == '/') {
        config = xdg;
    } else {
        const char* home = std::getenv("HOME");
        // With HOME unset or empty, the password entry's home folder is used, and /tmp when even
        // that is missing.
        if (!home || !*home) {
            struct passwd* entry = getpwuid(getuid());
            home = entry ? entry->pw_dir : "/tmp";
        }
        config = std::string(home) + "/.config";
    }
    return config + "/korvanel/registry.db";
}

bool Registry::Initialise(const std::string& path, std::string* error) {
    m_path = path;
    // ":memory:" is SQLite's name for a private in-memory database; it has no file to prepare and
    // takes no WAL.
    bool memory = path == ":memory:";
    if (!memory && !PrepareStoreFile(path, error))
        return false;
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        if (error)
            *error = StrFormat("cannot open the settings store \"%s\": %s", path.c_str(),
                               m_db ? sqlite3_errmsg(m_db) : "out of memory");
        return false;
    }
    // While another editor holds the write lock, calls wait up to 15 seconds before failing as
    // busy.
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(m_db, 1);
    bool ok = Exec("PRAGMA synchronous=NORMAL");
    if (ok && !memory) {
        // WAL lets one editor read while another writes; a crash mid-write leaves the last commit.
        sqlite3_stmt* statement = nullptr;
        ok = sqlite3_prepare_v2(m_db, "PRAGMA journal_mode=WAL", -1, &statement, nullptr) == SQLITE_OK &&
             sqlite3_step(statement) == SQLITE_ROW;
        const unsigned char* mode = ok ? sqlite3_column_text(statement, 0) : nullptr;
        if (ok && (!mode || sqlite3_strnicmp(reinterpret_cast<const char*>(mode), "wal", 3) != 0))
            Trace("Registry: \"%s\" is not in WAL mode\n", path.c_str());
        if (!ok)
            NoteError("journal mode");
        sqlite3_finalize(statement);
    }
    if (ok) {
        // The schema goes in as one IMMEDIATE transaction, so two editors creating the store at
        // once do not interleave. On failure ROLLBACK runs and the comma expression still yields
        // false.
        ok = Exec("BEGIN IMMEDIATE");
        for (const char* sql : kSchema)
            ok = ok && Exec(sql);
        ok = ok ? Exec("COMMIT") : (Exec("ROLLBACK"), false);
    }
    // A database of some other program with tables of the same names shows here.
    for (const char* sql : {kSelectChild, kInsertKey, kSelectValue, kUpsertValue, kDeleteValue, kSelectValues,
                            kSelectChildren, kDeleteTreeValues, kDeleteTreeKeys})
        ok = ok && Prepare(sql) != nullptr;
    if (!ok) {
        if (error)
            *error =
                StrFormat("\"%s\" cannot be used as the settings store: %s", path.c_str(), m_error.c_str());
        return false;
    }
    return true;
}

Registry::~Registry() {
    // Statements are finalized before the close, since sqlite3_close will not close a connection
    // that still has unfinalized statements.
    for (auto& [sql, statement] : m_statements)
        sqlite3_finalize(statement);
    if (m_db)
        sqlite3_close(m_db);
}

std::string Registry::LastError() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_error;
}

// Callers hold m_lock or run before the store is shared; the text reads "<what>: <SQLite's
// message>".
void Registry::NoteError(const char* what) {
    m_error = StrFormat("%s: %s", what, m_db ? sqlite3_errmsg(m_db) : "no store");
    Trace("Registry: %s\n", m_error.c_str());
}

// A linear search over the few cached statements, comparing pointers.
sqlite3_stmt* Registry::Prepare(const char* sql) {
    for (auto& [text, statement] : m_statements)
        if (text == sql)
            return statement;
    sqlite3_stmt* statement = nullptr;
    // SQLITE_PREPARE_PERSISTENT tells SQLite that the statement will be kept and reused.
    if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
        NoteError("prepare");
        return nullptr;
    }
    m_statements.emplace_back(sql, statement);
    return statement;
}

// On failure the SQL text itself becomes the context in m_error.
bool Registry::Exec(const char* sql) {
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        NoteError(sql);
        return false;
    }
    return true;
}

// Transactions nest as save points. A write that fails anywhere inside dooms the outermost
// transaction, so that a list rewritten inside one is kept whole or not at all.
bool Registry::Begin() {
    // Depth 0 starts the real transaction with BEGIN IMMEDIATE, which takes the write lock at
    // once. Each deeper level opens save point s<depth>, so the first nested Begin opens s1 and
    // raises m_depth to 2. With m_depth above 0 and autocommit on, SQLite has already ended the
    // outer transaction.
    if (m_depth > 0 && (m_failed || sqlite3_get_autocommit(m_db))) {
        // SQLite rolls a transaction back by itself on some errors (a full disk): refuse to go on
        // writing outside it.
        m_failed = true;
        return false;
    }
    bool ok = m_depth == 0 ? Exec("BEGIN IMMEDIATE") : Exec(StrFormat("SAVEPOINT s%d", m_depth).c_str());
    if (ok)
        ++m_depth;
    else if (m_depth > 0)
        m_failed = true;
    return ok;
}

bool Registry::Finish(bool keep) {
    // Decrementing first makes m_depth match the name Begin used: the Begin that opened s1 left
    // m_depth at 2, so its Finish brings it to 1 and releases s1.
    --m_depth;
    if (m_depth == 0) {
        bool commit = keep && !m_failed;
        // Cleared here because the outer transaction ends whatever happens next.
        m_failed = false;
        if (commit && Exec("COMMIT"))
            return true;
        // A failed COMMIT or a refused keep ends in ROLLBACK, but only while a transaction is
        // still open, since SQLite may already have rolled it back.
        if (!sqlite3_get_autocommit(m_db))
            Exec("ROLLBACK");
        return false;
    }
    if (keep && !m_failed && Exec(StrFormat("RELEASE s%d", m_depth).c_str()))
        return true;
    // A failure at an inner level dooms the outer transaction too. ROLLBACK TO undoes the save
    // point's writes and keeps it on the stack, so RELEASE then removes it.
    m_failed = true;
    if (!sqlite3_get_autocommit(m_db)) {
        Exec(StrFormat("ROLLBACK TO s%d", m_depth).c_str());
        Exec(StrFormat("RELEASE s%d", m_depth).c_str());
    }
    return false;
}

bool Registry::RunInTransaction(const std::function<bool()>& work) {
    // The lock is recursive, so work may call other public methods, and RunInTransaction itself,
    // which then nest as save points.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // When Begin fails, work never runs.
    if (!Begin())
        return false;
    bool ok = work();
    return Finish(ok);
}

// Callers hold m_lock. Walks down from the hive row one part at a time by folded name and answers
// the key's id or -1; an empty path answers the hive's own id. With create, each missing part is
// inserted below the last one found. Example: for "Software\Korv" where only SOFTWARE exists, it
// finds that id, inserts Korv under it and answers the new rowid. A missing key without create
// answers -1 and leaves m_error alone.
int64_t Registry::FindKey(RegistryHive hive, const std::string& path, bool create) {
    std::vector<std::string> parts = SplitKeyPath(path);
    if (parts.size() > kMaxKeyDepth) {
        m_error = "key path too deep";
        return -1;
    }
    int64_t id = HiveId(hive);
    std::string sofar;
    for (const std::string& part : parts) {
        // The path down to this part, which is what the fault hook sees.
        sofar += sofar.empty() ? part : "\\" + part;
        std::string folded = Fold(part);
        {
            // The block ends this Query, resetting the SELECT before the insert and before the
            // next part reuses the statement.
            Query query(Prepare(kSelectChild));
            int step = query.Int(1, id).Text(2, folded).Step();
            if (step == SQLITE_ROW) {
                id = query.ColumnInt(0);
                continue;
            }
            if (step != SQLITE_DONE) {
                NoteError("find key");
                return -1;
            }
        }
        if (!create)
            return -1;
        if (!ValidKeyName(part)) {
            m_error = StrFormat("invalid key name \"%s\"", part.c_str());
            return -1;
        }
        if (m_fault && m_fault(sofar, std::string())) {
            m_error = "simulated write failure";
            return -1;
        }
        Query insert(Prepare(kInsertKey));
        if (insert.Int(1, id).Text(2, part).Text(3, folded).Step() != SQLITE_DONE) {
            NoteError("create key");
            return -1;
        }
        id = sqlite3_last_insert_rowid(m_db);
    }
    return id;
}

bool Registry::KeyExists(RegistryHive hive, const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // An empty path names the hive row itself, which the schema inserts.
    return FindKey(hive, path, false) >= 0;
}

bool Registry::CreateKey(RegistryHive hive, const std::string& path) {
    // Run as a transaction, so keys created before a later part fails are removed again.
    return RunInTransaction([&] { return FindKey(hive, path, true) >= 0; });
}

bool Registry::DeleteKey(RegistryHive hive, const std::string& path) {
    // A path with no parts would name the hive, which is refused here.
    if (SplitKeyPath(path).empty())
        return false;
    // The key is looked up inside the transaction, so that another editor cannot swap it meanwhile.
    return RunInTransaction([&] {
        int64_t id = FindKey(hive, path, false);
        if (id < 0)
            return true;
        Query values(Prepare(kDeleteTreeValues));
        if (values.Int(1, id).Step() != SQLITE_DONE) {
            NoteError("delete key");
            return false;
        }
        Query keys(Prepare(kDeleteTreeKeys));
        if (keys.Int(1, id).Step() != SQLITE_DONE) {
            NoteError("delete key");
            return false;
        }
        return true;
    });
}

// Rows of a kind ReadRow does not know are skipped, and the rest come in order of folded name.
std::vector<RegistryValue> Registry::ValuesOf(int64_t key) {
    std::vector<RegistryValue> values;
    Query query(Prepare(kSelectValues));
    query.Int(1, key);
    int step;
    while ((step = query.Step()) == SQLITE_ROW) {
        RegistryValue value;
        if (ReadRow(query, value))
            values.push_back(std::move(value));
    }
    if (step != SQLITE_DONE)
        NoteError("enumerate values");
    return values;
}

std::vector<std::pair<int64_t, std::string>> Registry::ChildrenOf(int64_t key) {
    std::vector<std::pair<int64_t, std::string>> children;
    Query query(Prepare(kSelectChildren));
    query.Int(1, key);
    int step;
    while ((step = query.Step()) == SQLITE_ROW)
        children.emplace_back(query.ColumnInt(0), query.ColumnBytes(1));
    if (step != SQLITE_DONE)
        NoteError("enumerate keys");
    return children;
}

// Callers hold m_lock inside a transaction. Values come first and are upserted into `to`, so a
// value of the same folded name is replaced but keeps its spelling in `to`. Then each child is
// matched in `to` by folded name, or created, and copied recursively. depth stops the descent past
// kMaxKeyDepth levels, and a false answer dooms the surrounding transaction.
bool Registry::CopyLocked(int64_t from, int64_t to, int depth) {
    if (depth > static_cast<int>(kMaxKeyDepth))
        return false;
    for (const RegistryValue& value : ValuesOf(from)) {
        Query upsert(Prepare(kUpsertValue));
        upsert.Int(1, to).Text(2, value.name).Text(3, Fold(value.name)).Int(4, static_cast<int>(value.kind));
        if (value.kind == RegValueKind::Number)
            upsert.Int(5, value.number);
        else
            upsert.Blob(5, value.data);
        // The fault hook gets an empty path here, as only key ids are known.
        if ((m_fault && m_fault(std::string(), value.name)) || upsert.Step() != SQLITE_DONE)
            return false;
    }
    for (const auto& [child, name] : ChildrenOf(from)) {
        int64_t target = -1;
        {
            Query find(Prepare(kSelectChild));
            if (find.Int(1, to).Text(2, Fold(name)).Step() == SQLITE_ROW)
                target = find.ColumnInt(0);
        }
        if (target < 0) {
            Query insert(Prepare(kInsertKey));
            if (insert.Int(1, to).Text(2, name).Text(3, Fold(name)).Step() != SQLITE_DONE)
                return false;
            target = sqlite3_last_insert_rowid(m_db);
        }
        if (!CopyLocked(child, target, depth + 1))
            return false;
    }
    return true;
}

bool Registry::CopyKey(RegistryHive hive, const std::string& from, const std::string& to) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The comparison is on folded parts, so case cannot hide an overlap. Example: "A\B" into
    // "a\b\c" gives [A,B] as a prefix of [A,B,C] and is refused, as is "A\B" into itself. An empty
    // `from` is a prefix of every path, so a hive is never copied.
    std::string source = Fold(from), target = Fold(to);
    std::vector<std::string> sourceParts = SplitKeyPath(source), targetParts = SplitKeyPath(target);
    // A copy into its own branch would never end.
    if (targetParts.size() >= sourceParts.size() &&
        std::equal(sourceParts.begin(), sourceParts.end(), targetParts.begin())) {
        m_error = "cannot copy a key into itself";
        return false;
    }
    return RunInTransaction([&] {
        // A missing source answers false, unlike DeleteKey's missing key.
        int64_t fromId = FindKey(hive, from, false);
        if (fromId < 0)
            return false;
        int64_t toId = FindKey(hive, to, true);
        return toId >= 0 && CopyLocked(fromId, toId, 0);
    });
}

bool Registry::ReadValue(RegistryHive hive, const std::string& path, const std::string& name,
                         RegistryValue& out) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    int64_t key = FindKey(hive, path, false);
    if (key < 0)
        return false;
    // Found by folded name, so "Width" and "WIDTH" read the same value.
    Query query(Prepare(kSelectValue));
    if (query.Int(1, key).Text(2, Fold(name)).Step() != SQLITE_ROW)
        return false;
    return ReadRow(query, out);
}

bool Registry::ReadNumber(RegistryHive hive, const std::string& path, const std::string& name,
                          uint32_t& out) {
    RegistryValue value;
    // The read goes into a local first, which is why the caller's variable stays untouched on
    // every failure.
    if (!ReadValue(hive, path, name, value) || value.kind != RegValueKind::Number)
        return false;
    out = value.number;
    return true;
}

bool Registry::ReadText(RegistryHive hive, const std::string& path, const std::string& name,
                        std::string& out) {
    RegistryValue value;
    if (!ReadValue(hive, path, name, value) || value.kind != RegValueKind::Text)
        return false;
    out = std::move(value.data);
    return true;
}

bool Registry::ReadBinary(RegistryHive hive, const std::string& path, const std::string& name,
                          std::string& out) {
    RegistryValue value;
    if (!ReadValue(hive, path, name, value) || value.kind != RegValueKind::Binary)
        return false;
    out = std::move(value.data);
    return true;
}

bool Registry::WriteLocked(RegistryHive hive, const std::string& path, const RegistryValue& value) {
    // Checked before FindKey, so an overlong name creates no key.
    if (value.name.size() > kMaxValueNameLength) {
        m_error = "value name too long";
        return false;
    }
    int64_t key = FindKey(hive, path, true);
    if (key < 0)
        return false;
    // The hook gets the caller's path here, unlike in CopyLocked.
    if (m_fault && m_fault(path, value.name)) {
        m_error = "simulated write failure";
        return false;
    }
    Query upsert(Prepare(kUpsertValue));
    upsert.Int(1, key).Text(2, value.name).Text(3, Fold(value.name)).Int(4, static_cast<int>(value.kind));
    // Text is stored as a blob too, so its bytes come back exactly, whatever their encoding.
    if (value.kind == RegValueKind::Number)
        upsert.Int(5, value.number);
    else
        upsert.Blob(5, value.data);
    if (upsert.Step() != SQLITE_DONE) {
        NoteError("write value");
        return false;
    }
    return true;
}

bool Registry::WriteValue(RegistryHive hive, const std::string& path, const RegistryValue& value) {
    // The key creation and the value write are kept together or not at all.
    return RunInTransaction([&] { return WriteLocked(hive, path, value); });
}

bool Registry::WriteNumber(RegistryHive hive, const std::string& path, const std::string& name,
                           uint32_t number) {
    RegistryValue value;
    value.name = name;
    value.kind = RegValueKind::Number;
    value.number = number;
    return WriteValue(hive, path, value);
}

bool Registry::WriteText(RegistryHive hive, const std::string& path, const std::string& name,
                         const std::string& text) {
    RegistryValue value;
    value.name = name;
    value.kind = RegValueKind::Text;
    value.data = text;
    return WriteValue(hive, path, value);
}

bool Registry::WriteBinary(RegistryHive hive, const std::string& path, const std::string& name,
                           const std::string& bytes) {
    RegistryValue value;
    value.name = name;
    value.kind = RegValueKind::Binary;
    value.data = bytes;
    return WriteValue(hive, path, value);
}

bool Registry::DeleteValue(RegistryHive hive, const std::string& path, const std::string& name) {
    return RunInTransaction([&] {
        int64_t key = FindKey(hive, path, false);
        // A missing key leaves nothing to delete, which counts as success.
        if (key < 0)
            return true;
        Query query(Prepare(kDeleteValue));
        if (query.Int(1, key).Text(2, Fold(name)).Step() != SQLITE_DONE) {
            NoteError("delete value");
            return false;
        }
        return true;
    });
}

std::vector<std::string> Registry::SubKeyNames(RegistryHive hive, const std::string& path) {
    // The names are moved out of the child pairs, and the ids are dropped.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    std::vector<std::string> names;
    int64_t key = FindKey(hive, path, false);
    if (key >= 0)
        for (auto& [id, name] : ChildrenOf(key))
            names.push_back(std::move(name));
    return names;
}

std::vector<RegistryValue> Registry::Values(RegistryHive hive, const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    int64_t key = FindKey(hive, path, false);
    return key >= 0 ? ValuesOf(key) : std::vector<RegistryValue>();
}

bool Registry::CheckIntegrity(std::string* report) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Uses its own statement, finalized here, rather than the cache. The check answers one row per
    // problem, joined here by newlines; it passes only on a single "ok" row ended by SQLITE_DONE.
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, "PRAGMA integrity_check", -1, &statement, nullptr) != SQLITE_OK) {
        if (report)
            *report = sqlite3_errmsg(m_db);
        return false;
    }
    std::string text;
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        if (!text.empty())
            text += "\n";
        const unsigned char* row = sqlite3_column_text(statement, 0);
        text += row ? reinterpret_cast<const char*>(row) : "";
    }
    sqlite3_finalize(statement);
    if (report)
        *report = text;
    return step == SQLITE_DONE && text == "ok";
}

void Registry::SetWriteFault(std::function<bool(const std::string&, const std::string&)> fault) {
    // Taken under the lock because every write reads m_fault while holding it.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_fault = std::move(fault);
}

bool Registry::LimitPages(long pages) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Once the store reaches this many pages, writes needing more fail with SQLITE_FULL and take
    // the same rollback path as a full disk.
    return Exec(StrFormat("PRAGMA max_page_count=%ld", pages).c_str());
}

// ---------------------------------------------------------------------------------------------

namespace {

// Guards all four variables below.
std::mutex g_appLock;
std::unique_ptr<Registry> g_appRegistry;
// An installed store takes precedence over the opened one without closing it.
Registry* g_installed = nullptr;
std::string g_appError;

} // namespace

std::unique_ptr<Registry> OpenRegistryOrFallback(const std::string& path, std::string* error) {
    std::string why;
    std::unique_ptr<Registry> store = Registry::Open(path, &why);
    // error receives why even on success, where it is empty, so a stale message is cleared.
    if (error)
        *error = why;
    if (store)
        return store;
    Trace("Registry: %s; settings will not be kept this session\n", why.c_str());
    return Registry::OpenInMemory();
}

Registry& AppRegistry() {
    std::lock_guard<std::mutex> lock(g_appLock);
    // The lock covers only choosing the store; the reference is used after the lock is released.
    if (g_installed)
        return *g_installed;
    // The default store is opened once, on the first call with no store installed, and kept for
    // the rest of the process.
    if (!g_appRegistry)
        g_appRegistry = OpenRegistryOrFallback(Registry::DefaultPath(), &g_appError);
    return *g_appRegistry;
}

std::string AppRegistryError() {
    std::lock_guard<std::mutex> lock(g_appLock);
    return g_appError;
}

void SetAppRegistry(Registry* registry) {
    std::lock_guard<std::mutex> lock(g_appLock);
    // Not owned: the caller keeps the store alive while it is installed.
    g_installed = registry;
}

} // namespace korv
