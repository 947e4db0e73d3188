#pragma once
// Who plays on the world board: a player key, made once at random and never shown,
// and the name the board prints. Both are kept in a small file of their own (see
// identity_file.h); this is what they are and how they are written down.

#include <optional>
#include <string>

namespace board_client {

struct Identity {
    std::string playerKey;  // 32 lower-case hex digits: 128 random bits
    std::string name;       // 1 to 16 printable characters
};

/// A new player key from the system's random source (getentropy, BCryptGenRandom): 128 bits as 32 hex
/// digits. Empty when the system gives no randomness, which never happens on Linux.
std::string newPlayerKey();

/// The name a player has until they choose one: "Cop" and four capital letters made from the key.
std::string defaultName(const std::string& playerKey);

/// True for a name the board takes: valid UTF-8, 1 to 16 characters, none of them a
/// control character, a line or paragraph separator or a direction override, and not
/// all blanks.
bool validName(const std::string& name);

/// True for a key this game makes: 32 lower-case hex digits.
bool validPlayerKey(const std::string& key);

/// The identity as its file holds it: one JSON object.
std::string formatIdentity(const Identity& identity);
/// The identity a file holds, or nothing when it is not one (bad JSON, a key or a name
/// that is not valid, anything else).
std::optional<Identity> parseIdentity(const std::string& bytes);

}  // namespace board_client
