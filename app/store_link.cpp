/*
 * Chooses between an environment override and a built-in address, anew on each call.
 */
#include "app/store_link.h"

#include <cstdlib>

namespace app {

namespace {
constexpr const char* kGameStorePage = "https://play.example.com/store/apps/details?id=com.vantrell.game";
}  // namespace

std::string storePageLink() {
    const char* fromEnvironment = std::getenv("VANTRELL_STORE_LINK");
    // Null means unset, so it is tested before the dereference.
    return (fromEnvironment && *fromEnvironment) ? fromEnvironment : kGameStorePage;
}

}  // namespace app
