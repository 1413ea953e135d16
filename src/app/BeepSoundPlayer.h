// The editor's sounds in the windowed editor: the desktop's beep.
#pragma once

#include "platform/Sound.h"

namespace korv {

class BeepSoundPlayer : public SoundPlayer {
public:
    void Play(SoundId sound) override;
};

} // namespace korv
