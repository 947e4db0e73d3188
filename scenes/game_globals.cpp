#include "scenes/game_globals.h"

#include "platform/engine/engine.h"

int Is_Score = 0;
int Is_High_Score = 0;
int MUSIC = 1;

void Play_Effect(const char* file) {
    if (MUSIC != 1) return;
    engine::Audio& audio = engine::Engine::get().audio();
    audio.stopAllEffects();
    audio.playEffect(file);
}
