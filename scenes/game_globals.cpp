/*
 * Holds shared scene state; with MUSIC off, Play_Effect leaves already running effects alone.
 */
#include "scenes/game_globals.h"

#include "platform/engine/audio.h"

int Is_Score = 0;
int Is_High_Score = 0;
int MUSIC = 1;

void Play_Effect(engine::Audio& audio, const char* file) {
    if (MUSIC != 1) return;
    audio.stopAllEffects();
    audio.playEffect(file);
}
