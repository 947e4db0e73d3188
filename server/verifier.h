#pragma once
// Re-plays a recording with the game's own verifier (vantrell-verify, or vantrell
// --verify), run as a child process under limits of CPU time, memory and wall time, so
// that a hostile recording costs its own job at most and never the server. The
// recording goes to a file the server names in a folder of its own; nothing from it
// reaches a shell or a path.

#include <cstdint>
#include <string>
#include <vector>

namespace board {

struct VerifierConfig {
    std::string program;               // vantrell-verify, run as: program RECORDING arguments...
    std::vector<std::string> arguments;
    std::string workFolder;            // where the recordings are written for it
    int cpuSeconds = 10;
    std::uint64_t memoryBytes = 1ull << 30;
    int wallMilliseconds = 20000;
};

struct GameResult {
    std::uint64_t seed = 0;
    std::int64_t frame = 0;
    std::int64_t score = 0;
    int goodHits = 0;
    int wrongShots = 0;
};

struct Replayed {
    enum class Outcome { Verified, Malformed, OtherRules, OverLimit, Failed };
    Outcome outcome = Outcome::Failed;
    std::string message;  // the verifier's own line for a malformed recording, else what went wrong
    std::string kind;     // "game" or "session"
    std::uint64_t seed = 0;
    std::int64_t frames = 0;
    std::vector<GameResult> games;
};

/// Re-plays the recording (jobId names its file) and reads the verifier's answer.
Replayed replayRecording(const VerifierConfig& config, const std::string& recording, std::int64_t jobId);

}  // namespace board
