/*
 * Implements the RegistryKey handle. Each read and write passes the stored hive and path to the
 * Registry, and the int and flag forms convert to and from the 32-bit number calls, so all three
 * share one stored number kind.
 */
#include "platform/RegistryKey.h"

namespace korv {

RegistryKey RegistryKey::SubKey(const std::string& name) const {
    // The hive root has an empty path, so its child is just the name; otherwise path "A" and name
    // "B" give "A\B".
    if (m_path.empty())
        return RegistryKey(*m_store, m_hive, name);
    return RegistryKey(*m_store, m_hive, m_path + "\\" + name);
}

bool RegistryKey::ReadNumber(const std::string& name, uint32_t& out) const {
    return m_store->ReadNumber(m_hive, m_path, name, out);
}

bool RegistryKey::ReadInt(const std::string& name, int& out) const {
    uint32_t number;
    if (!ReadNumber(name, number))
        return false;
    // A stored 0xffffffff reads back as -1, the reverse of what WriteInt stores.
    out = static_cast<int>(number);
    return true;
}

bool RegistryKey::ReadFlag(const std::string& name, bool& out) const {
    uint32_t number;
    if (!ReadNumber(name, number))
        return false;
    out = number != 0;
    return true;
}

bool RegistryKey::ReadText(const std::string& name, std::string& out) const {
    return m_store->ReadText(m_hive, m_path, name, out);
}

bool RegistryKey::ReadBinary(const std::string& name, std::string& out) const {
    return m_store->ReadBinary(m_hive, m_path, name, out);
}

bool RegistryKey::WriteNumber(const std::string& name, uint32_t value) const {
    return m_store->WriteNumber(m_hive, m_path, name, value);
}

bool RegistryKey::WriteInt(const std::string& name, int value) const {
    // -1 is stored as 0xffffffff, which ReadInt turns back into -1.
    return WriteNumber(name, static_cast<uint32_t>(value));
}

bool RegistryKey::WriteFlag(const std::string& name, bool value) const {
    return WriteNumber(name, value ? 1 : 0);
}

bool RegistryKey::WriteText(const std::string& name, const std::string& value) const {
    return m_store->WriteText(m_hive, m_path, name, value);
}

bool RegistryKey::WriteBinary(const std::string& name, const std::string& value) const {
    return m_store->WriteBinary(m_hive, m_path, name, value);
}

} // namespace korv
