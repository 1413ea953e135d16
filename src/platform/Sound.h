// The editor's sounds. The refusal sound plays when an action cannot run (nothing to undo, a
// read-only document); the default beep where the system's own is meant. The Qt layer installs
// a player that beeps; tests count the plays.
#pragma once

namespace korv {

enum class SoundId {
    Refusal,
    Beep, // the system's default beep
};

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void Play(SoundId sound) = 0;
};

// Plays through the installed player (none: silent). Answers nothing; a sound never fails.
void PlaySound(SoundId sound);
void SetSoundPlayer(SoundPlayer* player);

// For tests: counts the sounds played while it is installed.
class CountingSoundPlayer : public SoundPlayer {
public:
    CountingSoundPlayer() { SetSoundPlayer(this); }
    ~CountingSoundPlayer() override { SetSoundPlayer(nullptr); }
    void Play(SoundId) override { ++m_count; }
    int Count() const { return m_count; }

private:
    int m_count = 0;
};

} // namespace korv
