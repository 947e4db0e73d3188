/*
 * Passes the game's sound calls to the current backend, after sending the observer a tab-separated
 * record; preloading is forwarded without one. Volumes are clamped and stored first, so the
 * record, the getters and the backend all get the same value.
 */
#include "platform/engine/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/trace.h"

namespace engine {
namespace {

// Volumes outside 0.0 to 1.0 (or not a number) would reach the device as garbage.
float clampVolume(float volume) {
    // Tested first because comparisons with NaN are false, so the clamp would let it through.
    if (std::isnan(volume)) return 0.0f;
    return std::clamp(volume, 0.0f, 1.0f);
}

}  // namespace

void Audio::report(const std::string& record) {
    // Calling an empty std::function throws, so without an observer the record is dropped.
    if (observer_) observer_(record);
}

void Audio::playBackgroundMusic(const std::string& file, bool loop) {
    report("music_play\t" + file + (loop ? "\tloop" : "\tnoloop"));
    backend_->playMusic(file, loop);
}

void Audio::setBackgroundMusicVolume(float volume) {
    musicVolume_ = clampVolume(volume);
    report("music_volume\t" + formatVolume(musicVolume_));
    backend_->setMusicVolume(musicVolume_);
}

void Audio::setEffectsVolume(float volume) {
    effectsVolume_ = clampVolume(volume);
    report("effects_volume\t" + formatVolume(effectsVolume_));
    backend_->setEffectsVolume(effectsVolume_);
}

void Audio::preloadEffect(const std::string& file) { backend_->preloadEffect(file); }

void Audio::playEffect(const std::string& file) {
    report("effect_play\t" + file);
    backend_->playEffect(file);
}

void Audio::stopAllEffects() {
    report("effects_stop_all");
    backend_->stopAllEffects();
}

}  // namespace engine
