#pragma once
// The link the score board's share button sends: the game's store page.

#include <string>

namespace app {

/// VANTRELL_STORE_LINK when it is set and not empty, otherwise the game's own store page.
std::string storePageLink();

}  // namespace app
