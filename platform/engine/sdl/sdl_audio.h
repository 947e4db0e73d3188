#pragma once
// AudioBackend on SDL_mixer: one looping music stream and effects on 16
// channels. Effects are decoded once per file, so a preloaded shot sounds in the
// frame it is fired; a file over 1 MB, or one that plays over 30 s, is not decoded
// (said once, and silent). When no device opens, everything plays silent.
//
// Opening a device can take a good part of a second (a sound server that does not
// answer); opened in the background, it does not hold up the window's first frame.
//
// While nothing can be heard (no music, or music at volume 0, and no effect sounding
// above volume 0) the device is parked: its thread, which otherwise wakes some 87
// times a second even when paused, waits on the device's lock until a sound is asked
// for. The music then goes on from where it would have been.
//
// A music file may arrive after the game has started (a browser fetches the menu's music
// once the first frame shows): one asked for while it is on its way starts when it
// arrives, from its beginning, as it was asked for and at the volume last set; one that
// never arrives is one line and silence.

#include <SDL_mixer.h>
#include <SDL_thread.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/audio.h"

namespace engine::sdl {

class SdlAudio final : public AudioBackend {
public:
    enum class Opening {
        Now,           // the constructor opens the device
        InBackground,  // a thread of its own opens it and decodes the effects preloaded meanwhile
    };
    /// Opens the default output device; one log line says so when it cannot.
    /// In the background, the music and volumes asked for meanwhile are applied once
    /// it is open (see poll), and an effect played before then is not heard.
    explicit SdlAudio(std::string assetDir, Opening opening = Opening::Now);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    /// False when no device opened (every call then does nothing), or not yet.
    bool isOpen() const { return settled_ && open_; }
    /// Takes over from the background once it is done, and parks or wakes the device
    /// as what sounds asks; the frame loop calls this every frame, so that the music
    /// starts without waiting for another call.
    void poll();
    /// True while the device is parked because nothing can be heard.
    bool parked() const { return parkedAt_.has_value(); }
    /// From now on a preloaded effect is decoded later, at a call of decodeNextPreload,
    /// not when it is preloaded (where there is no thread to decode beside the first
    /// frame, as in a browser); one played before its turn is decoded as it is played.
    void deferPreloads() { deferPreloads_ = true; }
    /// Decodes the next deferred effect; false once none is left to decode.
    bool decodeNextPreload();

    /// Where a file the assets may not hold yet stands.
    struct Arrival {
        enum class State { Here, OnItsWay, Failed };
        State state = State::Here;
        std::string why;  // when it failed
    };
    using ArrivalCheck = std::function<Arrival(const std::string& file)>;
    /// From now on a music is asked about before it is opened, and one on its way waits
    /// for its arrival, which poll() looks for every frame.
    void awaitLateFiles(ArrivalCheck check) { arrival_ = std::move(check); }

    void playMusic(const std::string& file, bool loop) override;
    void setMusicVolume(float volume) override;
    void setEffectsVolume(float volume) override;
    void preloadEffect(const std::string& file) override;
    void playEffect(const std::string& file) override;
    void stopAllEffects() override;

private:
    void openDevice();
    void openInBackground();
    /// True once the device work is done and this thread owns everything again.
    bool settle();
    /// A log line now, or kept until settle() while the background thread runs.
    void report(std::string line);
    std::string resolve(const std::string& file) const;
    Mix_Chunk* effect(const std::string& file);
    Mix_Music* music(const std::string& file);
    /// True when the music may be opened now; otherwise it waits for its arrival, or
    /// (when it failed to arrive) is said once and stays silent.
    bool musicHere(const std::string& file, bool loop);
    /// Starts the music that waited once it has arrived.
    void startArrivedMusic();
    bool audible() const;
    void park();
    /// Every call that may make a sound wakes the device first.
    void wake();

    /// What was asked for while the device was being opened.
    struct Pending {
        std::vector<std::string> preloads;  // decoded by the background thread
        std::optional<std::pair<std::string, bool>> music;
        std::optional<float> musicVolume, effectsVolume;
    };

    std::string assetDir_;
    SDL_Thread* opener_ = nullptr;  // an SDL thread: SDL frees what it keeps for it when it ends
    std::mutex mutex_;               // guards pending_.preloads and opened_ while opener_ runs
    std::atomic<bool> opened_{true};
    bool settled_ = true;
    bool inBackground_ = false;  // report() keeps lines for later
    Pending pending_;
    std::vector<std::string> heldLines_;
    bool open_ = false;
    SDL_AudioDeviceID device_ = 0;  // the mixer's device; 0 when it could not be told (never parked)
    int effectsVolume_ = MIX_MAX_VOLUME;
    int musicVolume_ = MIX_MAX_VOLUME;
    Mix_Music* playing_ = nullptr;  // the music last started
    bool playingLoops_ = false;
    std::optional<Uint64> parkedAt_;  // SDL_GetTicks64 when parked
    std::unordered_map<std::string, Mix_Chunk*> effects_;  // null: missing, logged once
    bool deferPreloads_ = false;
    std::deque<std::string> deferred_;  // preloaded, not decoded yet
    std::unordered_map<std::string, Mix_Music*> music_;    // null: missing, logged once
    ArrivalCheck arrival_;                                 // empty: every file is here
    std::optional<std::pair<std::string, bool>> awaited_;  // the music asked for on its way, and its loop
};

/// A volume of 0..1 (clamped) on SDL_mixer's 0..MIX_MAX_VOLUME scale.
int mixerVolume(float volume);

}  // namespace engine::sdl
