/*
 * Turns bytes, texts and keyed texts into lowercase hex strings, with OpenSSL doing the hashing.
 * Both hash functions end in the same hex helper, so a SHA-256 result is 64 characters long.
 */
#include "server/hashing.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace board {

std::string hex(const unsigned char* bytes, std::size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // The high half goes first: byte 0x2f becomes "2f".
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

std::string sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("sha256 failed");
    return hex(digest, size);
}

KeyedHash::KeyedHash() : key_(32, '\0') {
    // The key is drawn once per object, so equal texts match only under the same KeyedHash or a
    // copy of it.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key_.data()), int(key_.size())) != 1)
        throw std::runtime_error("no random bytes");
}

std::string KeyedHash::operator()(const std::string& text) const {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), key_.data(), int(key_.size()), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
         digest, &size);
    return hex(digest, size);
}

}  // namespace board
