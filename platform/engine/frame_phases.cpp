#include "platform/engine/frame_phases.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine::phases {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMaxPhases = 32;

struct Step {
    Clock::time_point last = Clock::now();
    Clock::time_point start = last;
    int count = 0;
    const char* names[kMaxPhases]{};
    double ms[kMaxPhases]{};
    int scopes = 0;
    const char* scopeNames[kMaxPhases]{};
    double scopeMs[kMaxPhases]{};
};

Step& step() {
    static Step s;
    return s;
}

}  // namespace

bool enabled() {
    static const bool on = std::getenv("VANTRELL_FRAME_PHASES") != nullptr;
    return on;
}

void markSlow(const char* name) {
    Step& s = step();
    const Clock::time_point now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - s.last).count();
    s.last = now;
    for (int i = 0; i < s.count; ++i)
        if (std::strcmp(s.names[i], name) == 0) {
            s.ms[i] += ms;
            return;
        }
    if (s.count == kMaxPhases) return;
    s.names[s.count] = name;
    s.ms[s.count++] = ms;
}

double Scope::now() {
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

void Scope::add(const char* name, double ms) {
    Step& s = step();
    for (int i = 0; i < s.scopes; ++i)
        if (std::strcmp(s.scopeNames[i], name) == 0) {
            s.scopeMs[i] += ms;
            return;
        }
    if (s.scopes == kMaxPhases) return;
    s.scopeNames[s.scopes] = name;
    s.scopeMs[s.scopes++] = ms;
}

void beginStep() {
    if (enabled()) step() = Step{};
}

void endStep(long frame) {
    if (!enabled()) return;
    Step& s = step();
    const Clock::time_point now = Clock::now();
    const double total = std::chrono::duration<double, std::milli>(now - s.start).count();
    // A step's picture shows from its end until the next step's end.
    static Clock::time_point lastEnd = now;
    const double shown = std::chrono::duration<double, std::milli>(now - lastEnd).count();
    lastEnd = now;
    std::fprintf(stderr, "phase %ld shown %.3f total %.3f", frame, shown, total);
    for (int i = 0; i < s.count; ++i) std::fprintf(stderr, " %s %.3f", s.names[i], s.ms[i]);
    for (int i = 0; i < s.scopes; ++i) std::fprintf(stderr, " +%s %.3f", s.scopeNames[i], s.scopeMs[i]);
    std::fputc('\n', stderr);
}

}  // namespace engine::phases
