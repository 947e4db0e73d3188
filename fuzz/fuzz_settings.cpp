// Settings file bytes of any kind: the store reads what an independent JSON
// parse says is there, reads everything else as absent, and keeps what is set.

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/settings.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

const char* const kKeys[] = {"isRunMoreThanOnce", "Is_High_Score", "Is_Score", ""};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogSink([](const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto store = engine::Settings::fromBytes(bytes);
    require(store != nullptr);

    // A NUL byte anywhere makes the file unreadable (a write cut short leaves them).
    const bool hasNul = bytes.find('\0') != std::string::npos;
    const nlohmann::json json = hasNul ? nlohmann::json() : nlohmann::json::parse(bytes, nullptr, false);
    const bool object = !hasNul && !json.is_discarded() && json.is_object();
    for (const char* key : kKeys) {
        const nlohmann::json* value = object && json.contains(key) ? &json.at(key) : nullptr;
        const bool isBool = value && value->is_boolean();
        const bool isInt = value && value->is_number_integer() &&
                           (value->is_number_unsigned() ? value->get<std::uint64_t>() <= std::uint64_t(INT_MAX)
                                                        : value->get<std::int64_t>() >= INT_MIN &&
                                                              value->get<std::int64_t>() <= INT_MAX);
        require(store->has(key) == (isBool || isInt));
        require(store->getBool(key, true) == (isBool ? value->get<bool>() : true));
        require(store->getInt(key, -7) == (isInt ? int(value->get<std::int64_t>()) : -7));
    }

    // Whatever was read, what is set is what reads back.
    store->setInt("Is_High_Score", int(size));
    store->setBool("isRunMoreThanOnce", size % 2 == 0);
    require(store->getInt("Is_High_Score") == int(size));
    require(store->getBool("isRunMoreThanOnce") == (size % 2 == 0));
    return 0;
}
