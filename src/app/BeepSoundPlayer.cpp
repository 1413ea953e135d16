/*
 * Plays every editor sound as the desktop's beep, ignoring which sound.
 */
#include "app/BeepSoundPlayer.h"

#include <QApplication>

namespace korv {

void BeepSoundPlayer::Play(SoundId) {
    QApplication::beep();
}

} // namespace korv
