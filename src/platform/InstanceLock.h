// The editor's named locks, as lock files in the runtime folder. "MutexKorvanelSetup" is held
// (shared) by every running editor until it ends, so that an installer can tell that one runs;
// "MutexKorvanel" is the start-up lock, held (exclusive) while an editor starts, so that two
// editors started together run their single-instance checks one after the other.
#pragma once

#include <string>

namespace korv {

inline constexpr char kSetupLockName[] = "MutexKorvanelSetup";
inline constexpr char kStartupLockName[] = "MutexKorvanel";
inline constexpr int kStartupLockWaitMs = 20000;

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock() { Release(); }
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Opens (creating) "<folder>/<name>.lock" and waits up to `waitMs` for the lock, exclusive or
    // shared. Answers false when the file cannot be opened or the wait runs out.
    bool Acquire(const std::string& folder, const std::string& name, bool exclusive, int waitMs);
    void Release();
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Whether any editor holds the set-up lock in that folder (what an installer asks).
bool IsEditorRunning(const std::string& folder);

} // namespace korv
