#pragma once
// Hashes for what the board must not keep in the clear: a player key (SHA-256; it is
// random and long, so the digest alone keeps it) and a client address (HMAC-SHA-256 under
// a key that lives only in the server's memory, so a copy of the database or of its
// memory tables cannot be walked back to addresses).

#include <cstddef>
#include <string>

namespace board {

std::string hex(const unsigned char* bytes, std::size_t size);
std::string sha256Hex(const std::string& text);

class KeyedHash {
public:
    /// A fresh random key.
    KeyedHash();
    std::string operator()(const std::string& text) const;

private:
    std::string key_;
};

}  // namespace board
