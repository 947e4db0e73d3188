#pragma once
// The window's icon: the desktop icon's art, built into the program as PNG bytes so a
// window has it wherever the assets are.

#include <string_view>

namespace app {

std::string_view windowIconPng();

}  // namespace app
