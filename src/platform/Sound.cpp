/*
 * Routes every sound to the one player held in a global; with no player installed, sounds are
 * dropped.
 */
#include "platform/Sound.h"

namespace korv {
namespace {

SoundPlayer* g_player = nullptr;

} // namespace

void PlaySound(SoundId sound) {
    if (g_player)
        g_player->Play(sound);
}

void SetSoundPlayer(SoundPlayer* player) {
    g_player = player;
}

} // namespace korv
