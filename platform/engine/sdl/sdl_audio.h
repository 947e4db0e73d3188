#pragma once
// AudioBackend on SDL_mixer: one looping music stream and effects on 16
// channels. Effects are decoded once per file, so a preloaded shot sounds in the
// frame it is fired. When no device opens, everything plays silent.

#include <SDL_mixer.h>

#include <string>
#include <unordered_map>

#include "platform/engine/audio.h"

namespace engine::sdl {

class SdlAudio final : public AudioBackend {
public:
    /// Opens the default output device; one log line says so when it cannot.
    explicit SdlAudio(std::string assetDir);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    /// False when no device opened (every call then does nothing).
    bool isOpen() const { return open_; }

    void playMusic(const std::string& file, bool loop) override;
    void setMusicVolume(float volume) override;
    void setEffectsVolume(float volume) override;
    void preloadEffect(const std::string& file) override;
    void playEffect(const std::string& file) override;
    void stopAllEffects() override;

private:
    std::string resolve(const std::string& file) const;
    Mix_Chunk* effect(const std::string& file);
    Mix_Music* music(const std::string& file);

    std::string assetDir_;
    bool open_ = false;
    int effectsVolume_ = MIX_MAX_VOLUME;
    std::unordered_map<std::string, Mix_Chunk*> effects_;  // null: missing, logged once
    std::unordered_map<std::string, Mix_Music*> music_;    // null: missing, logged once
};

/// A volume of 0..1 (clamped) on SDL_mixer's 0..MIX_MAX_VOLUME scale.
int mixerVolume(float volume);

}  // namespace engine::sdl
