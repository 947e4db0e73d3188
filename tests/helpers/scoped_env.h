#pragma once
// An environment variable set, or unset, for the life of an object, and the calls that
// do it on every system.

#include <cstdlib>
#include <optional>
#include <string>

namespace testing_support {

/// Sets an environment variable for this process (and the libraries in it, SDL too).
/// On Windows an empty value unsets it: the system keeps no empty variables.
inline void setEnv(const char* name, const char* value) {
#ifdef _WIN32
    ::_putenv_s(name, value);
#else
    ::setenv(name, value, 1);
#endif
}

inline void unsetEnv(const char* name) {
#ifdef _WIN32
    ::_putenv_s(name, "");
#else
    ::unsetenv(name);
#endif
}

}  // namespace testing_support

namespace sdl_test {

/// Sets `name` to `value` (unsets it for nullptr) and puts back what was there before.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) testing_support::setEnv(name, value);
        else testing_support::unsetEnv(name);
    }
    ~ScopedEnv() {
        if (old_) testing_support::setEnv(name_, old_->c_str());
        else testing_support::unsetEnv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace sdl_test
