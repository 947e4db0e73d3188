/*
 * Keeps the player's identity and the outbox as text items in the page's localStorage, through two
 * small JavaScript functions. Loading parses the kept item, falls back to a fresh identity,
 * applies a new name and writes back only what changed. JavaScript exceptions end inside those
 * functions, so C++ sees a null pointer or a 0 instead.
 */
#include "app/board/web_storage.h"

#include <emscripten/emscripten.h>

#include <cstdlib>

namespace board_client {
namespace {

// An item's text (null when there is none or the storage cannot be read), and a write
// (1 once it is kept).
EM_JS(char*, vantrell_read_item, (const char* key), {
    try {
        const text = localStorage.getItem(UTF8ToString(key));
        // The copy is allocated on the C++ heap and belongs to the caller; readItem frees it once
        // it has its own string.
        return text === null ? 0 : stringToNewUTF8(text);
    } catch (error) {
        return 0;
    }
});
EM_JS(int, vantrell_write_item, (const char* key, const char* text), {
    try {
        // setItem throws when the quota is full or storage is blocked, which becomes the 0 below.
        localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
        return 1;
    } catch (error) {
        return 0;
    }
});

std::optional<std::string> readItem(const char* key) {
    char* text = vantrell_read_item(key);
    if (!text) return std::nullopt;
    std::string out(text);
    std::free(text);
    return out;
}

}  // namespace

Identity loadBrowserIdentity(const std::optional<std::string>& name, const std::function<void(const std::string&)>& log) {
    const std::optional<std::string> kept = readItem(kPlayerItem);
    std::optional<Identity> identity = kept ? parseIdentity(*kept) : std::nullopt;
    bool changed = !identity;
    if (kept && !identity) log("board: the player kept in the browser is damaged; a new one is made");
    if (!identity) {
        Identity fresh;
        fresh.playerKey = newPlayerKey();
        fresh.name = defaultName(fresh.playerKey);
        identity = fresh;
    }
    // The name is taken as it is, so it must already satisfy validName: parseIdentity would reject
    // the whole item at the next load, key included.
    if (name && *name != identity->name) {
        identity->name = *name;
        changed = true;
    }
    // A refused write is only logged; the identity still serves this session.
    if (changed && !keepBrowserIdentity(*identity)) log("board: the browser's storage refused the player's key and name");
    return *identity;
}

bool keepBrowserIdentity(const Identity& identity) {
    return vantrell_write_item(kPlayerItem, formatIdentity(identity).c_str()) == 1;
}

std::optional<std::string> BrowserOutbox::read() { return readItem(kOutboxItem); }

bool BrowserOutbox::write(const std::string& bytes) { return vantrell_write_item(kOutboxItem, bytes.c_str()) == 1; }

}  // namespace board_client
