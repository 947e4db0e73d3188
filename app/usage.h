#pragma once
// What a player reads about the controls and the options, written from the command
// line's option table and the key mapper's key table: the end of --help and the
// manual page's option and control lists.

#include <vector>
#include <string>
#include <string_view>

#include "app/key_bindings.h"

namespace app {

enum class Device { Keyboard, Gamepad };

/// The keys of `device` that do any of `actions`, as a player reads them: "Escape or P".
std::string keyNames(const std::vector<KeyAction>& actions, Device device);

/// The keys and the gamepad, as --help ends: lines of at most 100 columns.
std::string keysHelp();

/// The manual page: `page` with its lines "@OPTIONS@" and "@CONTROLS@" replaced by the
/// option list and the controls, in roff.
std::string manualPage(std::string_view page);

}  // namespace app
