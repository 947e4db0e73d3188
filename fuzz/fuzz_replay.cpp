// Replay text of any bytes: the parser either gives a seed and events that write
// back to text reading as exactly the same, or one "replay:LINE: ..." message.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/engine/replay.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const engine::ReplayParseResult parsed = engine::parseReplay(text);
    if (!parsed.error.empty()) {
        require(parsed.error.rfind("replay:", 0) == 0);
        require(parsed.error.find('\n') == std::string::npos);
        return 0;
    }
    std::string written = engine::formatReplayHeader(parsed.header);
    long last = 0;
    for (const auto& event : parsed.events) {
        require(event.frame >= last);
        last = event.frame;
        require(event.event.id >= 0);
        require(std::isfinite(event.event.point.x) && std::isfinite(event.event.point.y));
        written += engine::formatReplayLine(event) + "\n";
    }
    const engine::ReplayParseResult again = engine::parseReplay(written);
    require(again.error.empty());
    require(again.seed == parsed.seed);
    require(again.header == parsed.header);
    require(again.events == parsed.events);
    return 0;
}
