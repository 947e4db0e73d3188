// The running program's folder for vantrell-verify, which links no SDL: the folder of
// the program's own file, as SDL_GetBasePath finds it. The command line needs it to
// find the assets beside the program.

#include <string>

#include "platform/engine/sdl/sdl_folders.h"
#include "platform/engine/windows_support.h"

namespace engine::sdl {

std::string programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::string file = windows_support::utf8(path);
    return file.substr(0, file.find_last_of("\\/") + 1);
}

}  // namespace engine::sdl
