#pragma once
// Audio: looping music, music and effect volumes, effects, stop all effects.
// AudioBackend is what a device layer implements (SDL_mixer, or silent); Audio is
// what the game calls, and it reports every call to the trace.

#include <functional>
#include <memory>
#include <string>

namespace engine {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void playMusic(const std::string& file, bool loop) = 0;
    virtual void setMusicVolume(float volume) = 0;    // 0.0 to 1.0
    virtual void setEffectsVolume(float volume) = 0;  // 0.0 to 1.0
    /// Decodes an effect ahead of time so that playing it costs nothing.
    virtual void preloadEffect(const std::string& file) = 0;
    /// Plays once, pitch 1.0, pan 0.0, gain 1.0.
    virtual void playEffect(const std::string& file) = 0;
    virtual void stopAllEffects() = 0;
};

/// Plays nothing; used headless, in tests, and when no audio device opens.
class SilentAudio final : public AudioBackend {
public:
    void playMusic(const std::string&, bool) override {}
    void setMusicVolume(float) override {}
    void setEffectsVolume(float) override {}
    void preloadEffect(const std::string&) override {}
    void playEffect(const std::string&) override {}
    void stopAllEffects() override {}
};

/// The game's audio front. Every call is reported to the observer (the trace) and
/// forwarded to the backend.
class Audio {
public:
    using Observer = std::function<void(const std::string& record)>;

    explicit Audio(AudioBackend& backend) : backend_(&backend) {}
    void setObserver(Observer observer) { observer_ = std::move(observer); }
    void setBackend(AudioBackend& backend) { backend_ = &backend; }

    void playBackgroundMusic(const std::string& file, bool loop);
    void setBackgroundMusicVolume(float volume);
    void setEffectsVolume(float volume);
    void preloadEffect(const std::string& file);
    void playEffect(const std::string& file);
    void stopAllEffects();

    float musicVolume() const { return musicVolume_; }
    float effectsVolume() const { return effectsVolume_; }

private:
    void report(const std::string& record);
    AudioBackend* backend_;
    Observer observer_;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
};

}  // namespace engine
