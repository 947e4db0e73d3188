/*
 * Gathers the times of one frame step in a single shared record and prints them as one line.
 * beginStep() resets the record, marks and scopes add to its two tallies, and endStep() prints
 * them. The record has no lock, so these calls belong on one thread.
 */
#include "platform/engine/frame_phases.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine::phases {
namespace {

using Clock = std::chrono::steady_clock;
// Further names are dropped without a word, though their time still shows in the total.
constexpr int kMaxPhases = 32;

/// Milliseconds by name, in the order the names first came.
struct Tally {
    int count = 0;
    const char* names[kMaxPhases]{};
    double ms[kMaxPhases]{};

    void add(const char* name, double spent) {
        for (int i = 0; i < count; ++i)
            if (std::strcmp(names[i], name) == 0) {
                ms[i] += spent;
                return;
            }
        if (count == kMaxPhases) return;
        // Only the pointer is kept, so a name must live until the line is printed; literals do.
        names[count] = name;
        ms[count++] = spent;
    }
    void print(const char* mark) const {
        for (int i = 0; i < count; ++i) std::fprintf(stderr, " %s%s %.3f", mark, names[i], ms[i]);
    }
};

struct Step {
    Clock::time_point last = Clock::now();
    Clock::time_point start = last;
    Tally phases;  // the frame loop's own steps
    Tally scopes;  // the work timed inside them
};

Step& step() {
    static Step s;
    return s;
}

}  // namespace

bool enabled() {
    // Any value turns it on, even "0".
    static const bool on = std::getenv("VANTRELL_FRAME_PHASES") != nullptr;
    return on;
}

void markSlow(const char* name) {
    Step& s = step();
    const Clock::time_point now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - s.last).count();
    // Each mark starts the next span. Marks at 2 and 5 ms give 2 and 3; with the end at 6 ms, the
    // last 1 ms counts only in the total.
    s.last = now;
    s.phases.add(name, ms);
}

double Scope::now() {
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

void Scope::add(const char* name, double ms) { step().scopes.add(name, ms); }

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
    s.phases.print("");
    // Scope times lie inside the phases and may overlap each other, so they must not be added to
    // them.
    s.scopes.print("+");
    std::fputc('\n', stderr);
}

}  // namespace engine::phases
