#include "platform/engine/sdl/sdl_folders.h"

#include <SDL.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace engine::sdl {

namespace {

/// Sets an environment variable (null: unsets it) for its own lifetime.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

/// A string SDL allocated, copied and freed; empty for null.
std::string take(char* text) {
    if (!text) return {};
    std::string copy = text;
    SDL_free(text);
    return copy;
}

std::optional<std::string> passwordHome() {
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && *user->pw_dir) return user->pw_dir;
    return std::nullopt;
}

}  // namespace

std::string userFolder(const std::string& organisation, const std::string& program, std::string* error) {
    // SDL takes XDG_DATA_HOME and HOME as they stand. An empty or relative data
    // folder is to be ignored, and an empty or relative HOME is no home: SDL would
    // build a folder from the root or the working folder out of them. So it sees
    // only what the XDG rules keep, with the account's home when HOME is not usable.
    const char* data = std::getenv("XDG_DATA_HOME");
    const bool dataUsable = data && data[0] == '/';
    std::optional<ScopedVariable> hiddenData;
    if (data && !dataUsable) hiddenData.emplace("XDG_DATA_HOME", nullptr);
    std::optional<ScopedVariable> home;
    if (!dataUsable) {
        if (const char* given = std::getenv("HOME"); !given || given[0] != '/') {
            const std::optional<std::string> account = passwordHome();
            if (!account) {
                if (error) *error = "no home folder";
                return {};
            }
            home.emplace("HOME", account->c_str());
        }
    }
    std::string folder = take(SDL_GetPrefPath(organisation.empty() ? nullptr : organisation.c_str(), program.c_str()));
    if (folder.empty() && error) *error = SDL_GetError();
    return folder;
}

std::string programFolder() { return take(SDL_GetBasePath()); }

}  // namespace engine::sdl
