// A handle on one key of the settings store: the store, the hive and the key path, with the typed
// reads and writes that settings objects use. Cheap to copy; the key need not exist.
#pragma once

#include "platform/Registry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korv {

class RegistryKey {
public:
    RegistryKey(Registry& store, RegistryHive hive, std::string path)
        : m_store(&store), m_hive(hive), m_path(std::move(path)) {}
    // A key of the current user's hive.
    RegistryKey(Registry& store, std::string path)
        : RegistryKey(store, RegistryHive::CurrentUser, std::move(path)) {}

    Registry& Store() const { return *m_store; }
    RegistryHive Hive() const { return m_hive; }
    const std::string& Path() const { return m_path; }
    RegistryKey SubKey(const std::string& name) const;

    bool Exists() const { return m_store->KeyExists(m_hive, m_path); }
    bool Create() const { return m_store->CreateKey(m_hive, m_path); }
    // Deletes this key with everything below it.
    bool Delete() const { return m_store->DeleteKey(m_hive, m_path); }
    std::vector<std::string> SubKeyNames() const { return m_store->SubKeyNames(m_hive, m_path); }
    std::vector<RegistryValue> Values() const { return m_store->Values(m_hive, m_path); }

    // Each read leaves `out` alone and answers false when the value is missing or of another kind.
    bool ReadNumber(const std::string& name, uint32_t& out) const;
    bool ReadInt(const std::string& name, int& out) const;
    // Any non-zero number reads as true.
    bool ReadFlag(const std::string& name, bool& out) const;
    bool ReadText(const std::string& name, std::string& out) const;
    bool ReadBinary(const std::string& name, std::string& out) const;

    bool WriteNumber(const std::string& name, uint32_t value) const;
    bool WriteInt(const std::string& name, int value) const;
    // Stored as 0 or 1.
    bool WriteFlag(const std::string& name, bool value) const;
    bool WriteText(const std::string& name, const std::string& value) const;
    bool WriteBinary(const std::string& name, const std::string& value) const;
    bool DeleteValue(const std::string& name) const { return m_store->DeleteValue(m_hive, m_path, name); }

private:
    Registry* m_store;
    RegistryHive m_hive;
    std::string m_path;
};

} // namespace korv
