#include "platform/engine/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/engine/log.h"

namespace engine::sdl {

namespace {
constexpr int kFrequency = 44100;
constexpr int kChannels = 2;
constexpr int kChunkSamples = 512;  // about 12 ms: a shot is heard at once
constexpr int kEffectChannels = 16;
}  // namespace

int mixerVolume(float volume) {
    return int(std::lround(std::clamp(volume, 0.0f, 1.0f) * float(MIX_MAX_VOLUME)));
}

SdlAudio::SdlAudio(std::string assetDir) : assetDir_(std::move(assetDir)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log("audio: no audio device (%s); playing silent", SDL_GetError());
        return;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kChannels, kChunkSamples) != 0) {
        log("audio: no audio device (%s); playing silent", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_AllocateChannels(kEffectChannels);
    open_ = true;
}

SdlAudio::~SdlAudio() {
    if (!open_) return;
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
    return (std::filesystem::path(assetDir_) / file).string();
}

Mix_Chunk* SdlAudio::effect(const std::string& file) {
    if (auto found = effects_.find(file); found != effects_.end()) return found->second;
    Mix_Chunk* chunk = Mix_LoadWAV(resolve(file).c_str());
    if (!chunk) log("audio: cannot load sound \"%s\" (%s); skipped", file.c_str(), Mix_GetError());
    effects_.emplace(file, chunk);
    return chunk;
}

Mix_Music* SdlAudio::music(const std::string& file) {
    if (auto found = music_.find(file); found != music_.end()) return found->second;
    Mix_Music* stream = Mix_LoadMUS(resolve(file).c_str());
    if (!stream) log("audio: cannot load music \"%s\" (%s); skipped", file.c_str(), Mix_GetError());
    music_.emplace(file, stream);
    return stream;
}

void SdlAudio::playMusic(const std::string& file, bool loop) {
    if (!open_) return;
    if (Mix_Music* stream = music(file)) Mix_PlayMusic(stream, loop ? -1 : 1);
}

void SdlAudio::setMusicVolume(float volume) {
    if (open_) Mix_VolumeMusic(mixerVolume(volume));
}

void SdlAudio::setEffectsVolume(float volume) {
    effectsVolume_ = mixerVolume(volume);
    if (open_) Mix_Volume(-1, effectsVolume_);
}

void SdlAudio::preloadEffect(const std::string& file) {
    if (open_) effect(file);
}

void SdlAudio::playEffect(const std::string& file) {
    if (!open_) return;
    Mix_Chunk* chunk = effect(file);
    if (!chunk) return;
    const int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel >= 0) Mix_Volume(channel, effectsVolume_);
}

void SdlAudio::stopAllEffects() {
    if (open_) Mix_HaltChannel(-1);
}

}  // namespace engine::sdl
