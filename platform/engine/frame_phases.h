#pragma once
// Where a frame's time goes, for looking into a slow frame: with VANTRELL_FRAME_PHASES
// set, each step of the frame loop writes one line to the standard error, the
// milliseconds spent between the marks the code passes (`phase name ms ...`). Unset,
// a mark costs one test of a flag.

namespace engine::phases {

/// True when VANTRELL_FRAME_PHASES is set (read once).
bool enabled();
/// The time since the last mark (or the step's start) counts under `name`.
void markSlow(const char* name);
inline void mark(const char* name) {
    if (enabled()) markSlow(name);
}
/// Times its own life under `name`, inside whatever mark comes next (shown as +name).
class Scope {
public:
    explicit Scope(const char* name) : name_(enabled() ? name : nullptr), start_(name_ ? now() : 0) {}
    ~Scope() {
        if (name_) add(name_, now() - start_);
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    static double now();
    static void add(const char* name, double ms);
    const char* name_;
    double start_;
};

/// Starts a step: what came before it counts nowhere.
void beginStep();
/// Ends a step of frame `frame`: its line is written.
void endStep(long frame);

}  // namespace engine::phases
