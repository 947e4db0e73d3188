#include "server/verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>

namespace board {
namespace {

constexpr std::size_t kMaxOutput = 1 << 16;

// A sanitizer build's verifier (built with the server) reserves terabytes of shadow
// address space at start, so no address-space limit lets it run: there the CPU and wall
// time still bound a job, and memory goes unbounded.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif

/// A file removed when it goes out of scope.
struct TemporaryFile {
    std::string path;
    ~TemporaryFile() {
        if (!path.empty()) ::unlink(path.c_str());
    }
};

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

struct ChildRun {
    bool started = false;
    bool overLimit = false;  // killed for its wall time, or by its CPU or memory limit
    int exitStatus = -1;
    std::string out, err;
};

ChildRun runLimited(const VerifierConfig& config, const std::string& recordingPath) {
    ChildRun run;
    std::vector<std::string> words = {config.program, recordingPath};
    words.insert(words.end(), config.arguments.begin(), config.arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return run;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return run;
    }
    const rlimit cpu{rlim_t(config.cpuSeconds), rlim_t(config.cpuSeconds) + 1};
    const rlimit memory{rlim_t(config.memoryBytes), rlim_t(config.memoryBytes)};
    const rlimit noCore{0, 0};
    // vfork: no copy of the server's page tables for a child that only sets its limits
    // and execs (fork costs more than the short verification itself).
    const pid_t pid = ::vfork();
    if (pid == 0) {
        // Only system calls between vfork and exec: the child shares the server's memory.
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        const int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) ::dup2(devNull, 0);
        ::close_range(3, ~0u, 0);  // none of the server's sockets or files
        ::setrlimit(RLIMIT_CPU, &cpu);
        if (kLimitAddressSpace) ::setrlimit(RLIMIT_AS, &memory);
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setpgid(0, 0);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (pid < 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return run;
    }
    run.started = true;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(config.wallMilliseconds);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            run.overLimit = true;
            break;
        }
        const int ready = ::poll(fds, 2, int(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
                continue;
            }
            if (sinks[i]->size() < kMaxOutput) sinks[i]->append(buffer, std::size_t(n));
        }
    }
    for (auto& fd : fds)
        if (fd.fd >= 0) ::close(fd.fd);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        run.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        // SIGXCPU past the soft CPU limit, SIGKILL past the hard one or the wall time; a
        // failed allocation under the memory limit ends the program with SIGABRT.
        if (signal == SIGXCPU || signal == SIGKILL || signal == SIGABRT || signal == SIGSEGV) run.overLimit = true;
    }
    return run;
}

std::string firstLine(const std::string& text) {
    const auto end = text.find('\n');
    return text.substr(0, end == std::string::npos ? text.size() : end);
}

}  // namespace

Replayed replayRecording(const VerifierConfig& config, const std::string& recording, std::int64_t jobId) {
    Replayed result;
    TemporaryFile file{config.workFolder + "/recording-" + std::to_string(jobId) + "-" + std::to_string(::getpid()) +
                       ".txt"};
    const int fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        file.path.clear();
        result.message = std::string("cannot write the recording for the verifier (") + std::strerror(errno) + ")";
        return result;
    }
    const bool written = writeAll(fd, recording);
    ::close(fd);
    if (!written) {
        result.message = "cannot write the recording for the verifier";
        return result;
    }

    const ChildRun run = runLimited(config, file.path);
    if (!run.started) {
        result.message = "cannot start the verifier";
        return result;
    }
    if (run.overLimit) {
        result.outcome = Replayed::Outcome::OverLimit;
        result.message = "re-playing it went over its time or memory limit";
        return result;
    }
    if (run.exitStatus == 2) {
        result.outcome = Replayed::Outcome::Malformed;
        // "replay:LINE: what is wrong"; the file's name is ours and says nothing to the sender.
        std::string line = firstLine(run.err);
        const auto at = line.find(file.path);
        if (at != std::string::npos) line.replace(at, file.path.size(), "recording");
        result.message = line.empty() ? "malformed recording" : line;
        return result;
    }
    if (run.exitStatus == 3) {
        result.outcome = Replayed::Outcome::OtherRules;
        result.message = "recorded under other rules";
        return result;
    }
    if (run.exitStatus != 0) {
        result.message = "the verifier failed (status " + std::to_string(run.exitStatus) + ")";
        return result;
    }
    try {
        const auto answer = nlohmann::json::parse(firstLine(run.out));
        result.kind = answer.at("kind").get<std::string>();
        result.seed = answer.at("seed").get<std::uint64_t>();
        result.frames = answer.at("frames").get<std::int64_t>();
        for (const auto& game : answer.at("games")) {
            result.games.push_back({game.at("seed").get<std::uint64_t>(), game.at("frame").get<std::int64_t>(),
                                    game.at("score").get<std::int64_t>(), game.at("good_hits").get<int>(),
                                    game.at("wrong_shots").get<int>()});
        }
        result.outcome = Replayed::Outcome::Verified;
    } catch (const std::exception& error) {
        result.message = std::string("the verifier's answer is unreadable (") + error.what() + ")";
    }
    return result;
}

}  // namespace board
