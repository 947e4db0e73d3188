// The running program's folder for vantrell-verify, which links no SDL: the folder of
// /proc/self/exe, where SDL_GetBasePath finds it on Linux too. The command line needs
// it to find the installed assets beside the program.

#include <unistd.h>

#include <climits>
#include <string>

#include "platform/engine/sdl/sdl_folders.h"

namespace engine::sdl {

std::string programFolder() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    const std::string file(path, static_cast<std::size_t>(length));
    return file.substr(0, file.rfind('/') + 1);
}

}  // namespace engine::sdl
