#pragma once
// The desktop's board files, beside the settings file and named after it: the player's
// key and name ("settings.player.json" beside "settings.json") and the outbox of games
// not yet sent ("settings.outbox.json"). Both are written as the settings are: a whole
// new file renamed over the old one, so a kill at any moment leaves one or the other.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/board/board_client.h"
#include "app/board/identity.h"
#include "platform/engine/settings_writer.h"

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

/// An outbox kept in a file (in memory only for an empty path or `readOnly`). Its writes
/// go to a writer thread of their own, as the settings' do, so that a game's end never
/// waits for the disk; whatever waits is written before it goes.
class FileOutbox final : public OutboxStorage {
public:
    FileOutbox(std::string path, bool readOnly, bool sync);
    std::optional<std::string> read() override;
    /// False when an earlier write failed.
    bool write(const std::string& bytes) override;

private:
    std::string path_;
    std::optional<std::string> memory_;  // where no file is kept
    std::unique_ptr<engine::SettingsWriter> writer_;  // where one is
};

}  // namespace board_client
