#pragma once
// The desktop's board files, beside the settings file and named after it: the player's
// key and name ("settings.player.json" beside "settings.json") and the outbox of games
// not yet sent ("settings.outbox.json"). Both are written as the settings are: a whole
// new file renamed over the old one, so a kill at any moment leaves one or the other.

#include <functional>
#include <optional>
#include <string>

#include "app/board/board_client.h"
#include "app/board/identity.h"

namespace board_client {

/// The player file and the outbox beside `settingsFile` (empty for an empty path: in memory).
std::string playerFileBeside(const std::string& settingsFile);
std::string outboxFileBeside(const std::string& settingsFile);

/// The identity in `path`. A missing file gets a new key and the default name; a
/// damaged one is said in one line of `log` and replaced the same way (nothing else is
/// touched). `name`, when given, is the player's new name and is kept. Written back
/// when it changed, unless `path` is empty or `readOnly`.
Identity loadIdentity(const std::string& path, const std::optional<std::string>& name, bool readOnly, bool sync,
                      const std::function<void(const std::string&)>& log);

/// An outbox kept in a file (in memory only for an empty path or `readOnly`).
class FileOutbox final : public OutboxStorage {
public:
    FileOutbox(std::string path, bool readOnly, bool sync) : path_(std::move(path)), readOnly_(readOnly), sync_(sync) {}
    std::optional<std::string> read() override;
    bool write(const std::string& bytes) override;

private:
    std::string path_;
    bool readOnly_;
    bool sync_;
    std::optional<std::string> memory_;  // where no file is kept
};

}  // namespace board_client
