/*
 * Readies a POSIX process by filling closed standard descriptors, turning two fatal signals into
 * write errors and, with glibc, tuning the allocator; the message file callback is ignored here.
 */
#include "platform/engine/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine::process {

std::vector<std::string> arguments(int argc, char** argv) { return {argv, argv + argc}; }

void prepareStandardStreams(const std::function<std::string()>&) {
    // Goes upward because open returns the lowest free number: with 0 open and 1 closed it yields
    // 1 itself, and dup2 is not needed.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

void returnFreedMemory() {
#if defined(__GLIBC__)
    constexpr int kOwnPagesFrom = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, kOwnPagesFrom);
    mallopt(M_TRIM_THRESHOLD, kOwnPagesFrom);
    mallopt(M_ARENA_MAX, 1);
#endif
}

unsigned long id() { return static_cast<unsigned long>(::getpid()); }

}  // namespace engine::process
