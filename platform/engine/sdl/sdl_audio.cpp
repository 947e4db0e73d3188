#include "platform/engine/sdl/sdl_audio.h"

#include <SDL.h>
#include <sys/stat.h>
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/engine/files.h"
#include "platform/engine/log.h"

namespace engine::sdl {

namespace {
constexpr int kFrequency = 44100;
constexpr int kChannels = 2;
constexpr int kChunkSamples = 512;  // about 12 ms: a shot is heard at once
constexpr int kEffectChannels = 16;
// An effect is decoded whole into memory, so its file and its length are bounded; the
// game's effects are a few KB and under a second each.
constexpr std::size_t kMaxEffectBytes = std::size_t(1) << 20;
constexpr double kMaxEffectSeconds = 30.0;  // decoded at 44.1 kHz in stereo: about 5 MB

/// A sound effect decoded from a regular file (a FIFO would block the game) of at most
/// kMaxEffectBytes that plays at most kMaxEffectSeconds, its length read before it is
/// decoded; null, with `why` said, otherwise.
Mix_Chunk* decodeEffect(const std::string& path, const std::string& name, std::string& why) {
    files::ReadResult read = files::readRegularFile(path, kMaxEffectBytes);
    switch (read.status) {
    case files::ReadStatus::Ok:
        break;
    case files::ReadStatus::Missing:
        why = "there is no such file";
        return nullptr;
    case files::ReadStatus::NotRegular:
        why = name + " is " + files::describeKind(read.mode) + ", not a regular file";
        return nullptr;
    case files::ReadStatus::TooLarge:
        why = "larger than any sound effect, over " + std::to_string(kMaxEffectBytes >> 20) + " MB";
        return nullptr;
    case files::ReadStatus::Failed:
        why = std::strerror(read.error);
        return nullptr;
    }
    // Opened as music, a file is read as it plays: its length is known without its samples.
    if (Mix_Music* probe = Mix_LoadMUS_RW(SDL_RWFromConstMem(read.bytes.data(), int(read.bytes.size())), 1)) {
        const double seconds = Mix_MusicDuration(probe);
        Mix_FreeMusic(probe);
        if (seconds > kMaxEffectSeconds) {
            why = "plays " + std::to_string(int(seconds)) + " s, longer than any sound effect (over " +
                  std::to_string(int(kMaxEffectSeconds)) + " s)";
            return nullptr;
        }
    }
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(read.bytes.data(), int(read.bytes.size())), 1);
    if (!chunk) why = Mix_GetError();
    return chunk;
}

/// Sound files are opened only when they are regular files: a FIFO would block the game.
/// Otherwise SDL's error says what is there instead (the caller's message shows it).
bool regularFile(const std::string& path, const std::string& name) {
    mode_t mode = 0;
    if (files::modeOf(path, mode) != 0) return true;  // the loader says what is missing
    if (S_ISREG(mode)) return true;
    SDL_SetError("%s is %s, not a regular file", name.c_str(), files::describeKind(mode).c_str());
    return false;
}

#if defined(__EMSCRIPTEN__)
// In a browser the device is the page's AudioContext, whose script processor calls the
// mixer some 86 times a second even while SDL's device is paused. Parked, the context is
// suspended, so nothing runs at all, and the page does not start it again on a touch
// (Module.soundParked); woken, it runs again, if it was the game that suspended it (one
// the browser has not let start yet waits for the first touch, as before).
EM_JS(void, parkPageSound, (int parked), {
    Module.soundParked = !!parked;
    var context = Module.SDL2 && Module.SDL2.audioContext;
    if (!context) return;
    if (parked && context.state === 'running') {
        Module.soundSuspendedByGame = true;
        context.suspend();
    } else if (!parked && Module.soundSuspendedByGame) {
        Module.soundSuspendedByGame = false;
        context.resume();
    }
});
#endif

/// The devices SDL has open and playing. SDL_mixer does not tell which device it
/// opened; it is the one that starts playing as the mixer opens.
std::vector<SDL_AudioDeviceID> playingDevices() {
    std::vector<SDL_AudioDeviceID> found;
    for (SDL_AudioDeviceID id = 1; id <= 32; ++id)
        if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) found.push_back(id);
    return found;
}

}  // namespace

int mixerVolume(float volume) {
    return int(std::lround(std::clamp(volume, 0.0f, 1.0f) * float(MIX_MAX_VOLUME)));
}

SdlAudio::SdlAudio(std::string assetDir, Opening opening) : assetDir_(std::move(assetDir)) {
#if defined(__EMSCRIPTEN__)
    opening = Opening::Now;  // no threads there
#endif
    if (opening == Opening::Now) {
        openDevice();
        return;
    }
    inBackground_ = true;
    settled_ = false;
    opened_ = false;
    opener_ = SDL_CreateThread(
        [](void* self) {
            static_cast<SdlAudio*>(self)->openInBackground();
            return 0;
        },
        "audio-open", this);
    if (!opener_) {  // no thread to be had: open it here
        inBackground_ = false;
        openDevice();
        opened_ = true;
    }
}

void SdlAudio::openDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        report(std::string("audio: no audio device (") + SDL_GetError() + "); playing silent");
        return;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    const std::vector<SDL_AudioDeviceID> before = playingDevices();
    if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kChannels, kChunkSamples) != 0) {
        report(std::string("audio: no audio device (") + Mix_GetError() + "); playing silent");
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_AllocateChannels(kEffectChannels);
    for (SDL_AudioDeviceID id : playingDevices())
        if (std::find(before.begin(), before.end(), id) == before.end()) device_ = id;
    open_ = true;
}

void SdlAudio::openInBackground() {
    openDevice();
    // Effects preloaded while the device opened are decoded here too, off the frame loop.
    for (;;) {
        std::vector<std::string> batch;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (pending_.preloads.empty()) {
                opened_ = true;
                return;
            }
            batch.swap(pending_.preloads);
        }
        if (open_)
            for (const auto& file : batch) effect(file);
    }
}

bool SdlAudio::settle() {
    if (settled_) return true;
    if (!opened_.load()) return false;
    if (opener_) SDL_WaitThread(opener_, nullptr);
    opener_ = nullptr;
    settled_ = true;
    inBackground_ = false;
    for (const auto& line : heldLines_) problem("%s", line.c_str());
    heldLines_.clear();
    // What was asked for meanwhile: the volumes first, so the music starts at its own.
    Pending pending = std::move(pending_);
    if (pending.effectsVolume) setEffectsVolume(*pending.effectsVolume);
    if (pending.musicVolume) setMusicVolume(*pending.musicVolume);
    if (pending.music) playMusic(pending.music->first, pending.music->second);
    return true;
}

void SdlAudio::report(std::string line) {
    if (inBackground_)
        heldLines_.push_back(std::move(line));  // the log is not the background thread's to write
    else
        problem("%s", line.c_str());
}

SdlAudio::~SdlAudio() {
    if (opener_) SDL_WaitThread(opener_, nullptr);
    if (!open_) return;
    wake();  // closing waits for the device's thread, which a parked device holds back
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [file, chunk] : effects_)
        if (chunk) Mix_FreeChunk(chunk);
    for (auto& [file, stream] : music_)
        if (stream) Mix_FreeMusic(stream);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string SdlAudio::resolve(const std::string& file) const {
    if (assetDir_.empty()) return file;
    return files::textOf(files::pathOf(assetDir_) / files::pathOf(file));
}

Mix_Chunk* SdlAudio::effect(const std::string& file) {
    if (auto found = effects_.find(file); found != effects_.end()) return found->second;
    std::string why;
    Mix_Chunk* chunk = decodeEffect(resolve(file), file, why);
    if (!chunk) report("audio: cannot load sound \"" + file + "\" (" + why + "); skipped");
    effects_.emplace(file, chunk);
    return chunk;
}

Mix_Music* SdlAudio::music(const std::string& file) {
    if (auto found = music_.find(file); found != music_.end()) return found->second;
    const std::string path = resolve(file);
    Mix_Music* stream = regularFile(path, file) ? Mix_LoadMUS(path.c_str()) : nullptr;
    if (!stream) problem("audio: cannot load music \"%s\" (%s); skipped", file.c_str(), Mix_GetError());
    music_.emplace(file, stream);
    return stream;
}

bool SdlAudio::musicHere(const std::string& file, bool loop) {
    if (!arrival_ || music_.count(file)) return true;
    const Arrival arrival = arrival_(file);
    switch (arrival.state) {
    case Arrival::State::Here:
        return true;
    case Arrival::State::OnItsWay:
        // It replaces what plays, as it would had it been here.
        Mix_HaltMusic();
        playing_ = nullptr;
        awaited_ = std::make_pair(file, loop);
        return false;
    case Arrival::State::Failed:
        problem("audio: the music \"%s\" did not arrive (%s); playing on without it", file.c_str(),
                arrival.why.c_str());
        music_.emplace(file, nullptr);
        Mix_HaltMusic();
        playing_ = nullptr;
        return false;
    }
    return true;
}

void SdlAudio::startArrivedMusic() {
    if (!awaited_) return;
    const Arrival arrival = arrival_(awaited_->first);
    if (arrival.state == Arrival::State::OnItsWay) return;
    const auto [file, loop] = std::move(*awaited_);
    awaited_.reset();
    if (arrival.state == Arrival::State::Here) log("audio: the music \"%s\" has arrived", file.c_str());
    playMusic(file, loop);  // one that failed is said there, once
}

void SdlAudio::poll() {
    if (!settle() || !open_) return;
    startArrivedMusic();  // before the device is parked or woken: a music at volume 0 starts its clock now
    if (audible())
        wake();
    else
        park();
}

bool SdlAudio::audible() const {
    const bool music = Mix_PlayingMusic() && !Mix_PausedMusic() && musicVolume_ > 0;
    return music || (effectsVolume_ > 0 && Mix_Playing(-1) > 0);
}

void SdlAudio::park() {
    if (parked() || device_ == 0) return;
    SDL_PauseAudioDevice(device_, 1);
#if defined(__EMSCRIPTEN__)
    parkPageSound(1);
#else
    SDL_LockAudioDevice(device_);  // held until wake(): the device's thread waits for it instead of writing silence
#endif
    parkedAt_ = SDL_GetTicks64();
}

void SdlAudio::wake() {
    if (!parked()) return;
    const double parkedSeconds = double(SDL_GetTicks64() - *parkedAt_) / 1000.0;
    parkedAt_.reset();
    // Music left playing at volume 0 goes on as though it had been mixed all along.
    if (playing_ && Mix_PlayingMusic()) {
        const double at = Mix_GetMusicPosition(playing_);
        const double length = Mix_MusicDuration(playing_);
        if (at >= 0.0 && length > 0.0) {
            const double next = at + parkedSeconds;
            if (next < length)
                Mix_SetMusicPosition(next);
            else if (playingLoops_)
                Mix_SetMusicPosition(std::fmod(next, length));
            else
                Mix_HaltMusic();
        }
    }
#if defined(__EMSCRIPTEN__)
    parkPageSound(0);
#else
    SDL_UnlockAudioDevice(device_);
#endif
    SDL_PauseAudioDevice(device_, 0);
}

void SdlAudio::playMusic(const std::string& file, bool loop) {
    if (!settle()) {
        pending_.music = std::make_pair(file, loop);
        return;
    }
    if (!open_) return;
    awaited_.reset();
    if (!musicHere(file, loop)) return;
    wake();
    if (Mix_Music* stream = music(file)) {
        Mix_PlayMusic(stream, loop ? -1 : 1);
        playing_ = stream;
        playingLoops_ = loop;
    }
}

void SdlAudio::setMusicVolume(float volume) {
    if (!settle()) {
        pending_.musicVolume = volume;
        return;
    }
    musicVolume_ = mixerVolume(volume);
    if (!open_) return;
    wake();
    Mix_VolumeMusic(musicVolume_);
}

void SdlAudio::setEffectsVolume(float volume) {
    if (!settle()) {
        pending_.effectsVolume = volume;
        return;
    }
    effectsVolume_ = mixerVolume(volume);
    if (!open_) return;
    wake();
    Mix_Volume(-1, effectsVolume_);
}

void SdlAudio::preloadEffect(const std::string& file) {
    if (!settled_) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!opened_.load()) {
            pending_.preloads.push_back(file);
            return;
        }
    }
    settle();
    if (!open_) return;
    if (deferPreloads_) {
        if (!effects_.count(file)) deferred_.push_back(file);
        return;
    }
    effect(file);
}

bool SdlAudio::decodeNextPreload() {
    if (!deferred_.empty()) {
        const std::string file = std::move(deferred_.front());
        deferred_.pop_front();
        if (open_) effect(file);  // no second try for one played before its turn
    }
    return !deferred_.empty();
}

void SdlAudio::playEffect(const std::string& file) {
    if (!settle() || !open_) return;
    Mix_Chunk* chunk = effect(file);
    if (!chunk) return;
    wake();
    const int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel >= 0) Mix_Volume(channel, effectsVolume_);
}

void SdlAudio::stopAllEffects() {
    if (settle() && open_) Mix_HaltChannel(-1);
}

}  // namespace engine::sdl
