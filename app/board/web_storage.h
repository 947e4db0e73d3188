#pragma once
// The browser's board files: the player's key and name and the outbox each live in an
// item of the page's localStorage of their own ("vantrell:board-player",
// "vantrell:board-outbox"), apart from the settings' items, written before each call
// returns. Built for the browser only.

#include <functional>
#include <optional>
#include <string>

#include "app/board/board_client.h"
#include "app/board/identity.h"

namespace board_client {

inline constexpr const char* kPlayerItem = "vantrell:board-player";
inline constexpr const char* kOutboxItem = "vantrell:board-outbox";

/// The identity kept in the browser: a missing item gets a new key and the default
/// name, a damaged one is said in one line of `log` and replaced; `name`, when given, is
/// the player's new name. Written back when it changed.
Identity loadBrowserIdentity(const std::optional<std::string>& name, const std::function<void(const std::string&)>& log);
/// Keeps `identity` in the browser; false when the browser refused it.
bool keepBrowserIdentity(const Identity& identity);

/// The outbox in the browser's storage.
class BrowserOutbox final : public OutboxStorage {
public:
    std::optional<std::string> read() override;
    bool write(const std::string& bytes) override;
};

}  // namespace board_client
