/*
 * Makes a player's key from 16 random bytes, derives a starting name from it, and turns the pair
 * into one line of JSON and back. The two validators are the gate on the way in: parseIdentity
 * returns nothing unless both accept what it read. Formatting checks nothing, so callers pass it
 * values that are already valid.
 */
#include "app/board/identity.h"

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <unistd.h>
#endif

#include <cstdint>
#include <nlohmann/json.hpp>

namespace board_client {

std::string newPlayerKey() {
    std::uint8_t bytes[16];
#ifdef _WIN32
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return "";
#else
    if (::getentropy(bytes, sizeof bytes) != 0) return "";
#endif
    static const char kHex[] = "0123456789abcdef";
    std::string key;
    // High half first, so byte 0x3f becomes "3f" and 16 bytes become the 32 digits validPlayerKey
    // asks for.
    for (const std::uint8_t byte : bytes) {
        key += kHex[byte >> 4];
        key += kHex[byte & 15];
    }
    return key;
}

std::string defaultName(const std::string& playerKey) {
    // A key starting "1b00ff2a" gives the bytes 27, 0, 255 and 42, which modulo 26 are 1, 0, 21
    // and 16: "CopBAVQ". An empty key leaves plain "Cop".
    std::string name = "Cop";
    // Two hex digits a letter: a byte of the key, folded onto A-Z.
    for (std::size_t i = 0; i + 1 < playerKey.size() && name.size() < 7; i += 2) {
        // stoul throws when a pair does not start as a number, so the key must be hex or empty.
        const unsigned byte = unsigned(std::stoul(playerKey.substr(i, 2), nullptr, 16));
        name += char('A' + byte % 26);
    }
    return name;
}

bool validName(const std::string& name) {
    long count = 0;
    bool blank = true;
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        std::uint32_t point = 0;
        int more = 0;
        if (c < 0x80) point = c;
        else if ((c & 0xe0) == 0xc0) point = c & 0x1fu, more = 1;
        else if ((c & 0xf0) == 0xe0) point = c & 0x0fu, more = 2;
        else if ((c & 0xf8) == 0xf0) point = c & 0x07u, more = 3;
        else return false;
        // Checked before the continuation bytes are read: a two-byte lead on the last byte has i +
        // 1 equal to the size and is refused.
        if (more > 0 && i + std::size_t(more) >= name.size()) return false;
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(name[i + std::size_t(k)]);
            if ((next & 0xc0) != 0x80) return false;
            point = point << 6 | (next & 0x3fu);
        }
        // The least code point each length may carry, indexed by the continuation bytes. C0 AF
        // decodes to 0x2f, below 0x80, so this overlong form is refused.
        static const std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (point < kLeast[more] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) return false;
        const bool control = point < 0x20 || (point >= 0x7f && point < 0xa0) || point == 0x2028 ||
                             point == 0x2029 || (point >= 0x202a && point <= 0x202e) ||
                             (point >= 0x2066 && point <= 0x2069);
        if (control) return false;
        if (point != ' ') blank = false;
        i += std::size_t(more) + 1;
        ++count;
    }
    // Counts code points, not bytes: 16 four-byte characters fill 64 bytes and still pass.
    return count >= 1 && count <= 16 && !blank;
}

bool validPlayerKey(const std::string& key) {
    if (key.size() != 32) return false;
    for (const char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string formatIdentity(const Identity& identity) {
    // dump() throws on text that is not UTF-8, which a name passed by validName cannot be.
    return nlohmann::json{{"player_key", identity.playerKey}, {"name", identity.name}}.dump() + '\n';
}

std::optional<Identity> parseIdentity(const std::string& bytes) {
    // The false turns off exceptions: bad JSON comes back as a discarded value, tested next.
    const auto json = nlohmann::json::parse(bytes, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    const auto key = json.find("player_key");
    const auto name = json.find("name");
    if (key == json.end() || !key->is_string() || name == json.end() || !name->is_string()) return std::nullopt;
    Identity identity{key->get<std::string>(), name->get<std::string>()};
    if (!validPlayerKey(identity.playerKey) || !validName(identity.name)) return std::nullopt;
    return identity;
}

}  // namespace board_client
