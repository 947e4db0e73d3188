#include "platform/engine/sdl/sdl_folders.h"

#include <SDL.h>

namespace engine::sdl {
namespace {

/// A string SDL allocated, copied and freed; empty for null.
std::string take(char* text) {
    if (!text) return {};
    std::string copy = text;
    SDL_free(text);
    return copy;
}

}  // namespace

// %APPDATA%\<organisation>\<program>\, in UTF-8 whatever letters the user's name has.
std::string userFolder(const std::string& organisation, const std::string& program, std::string* error) {
    std::string folder = take(SDL_GetPrefPath(organisation.empty() ? nullptr : organisation.c_str(), program.c_str()));
    if (folder.empty() && error) *error = SDL_GetError();
    return folder;
}

std::string programFolder() { return take(SDL_GetBasePath()); }

}  // namespace engine::sdl
