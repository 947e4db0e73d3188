#include "app/process_figures.h"

#include <windows.h>
#include <psapi.h>

#include <cstdint>

namespace process_figures {
namespace {

// FILETIME counts 100 ns.
double secondsOf(const FILETIME& time) {
    return double((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime) * 1e-7;
}

}  // namespace

double cpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    return secondsOf(kernel) + secondsOf(user);
}

double peakRssMb() {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return double(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

double now() {
    LARGE_INTEGER count, frequency;
    ::QueryPerformanceCounter(&count);
    ::QueryPerformanceFrequency(&frequency);
    return double(count.QuadPart) / double(frequency.QuadPart);
}

// The system keeps the start to 100 ns, finer than any launcher's stamp, so the stamp
// is not needed here.
double secondsSinceStart() {
    FILETIME created, exited, kernel, user, wall;
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
    ::GetSystemTimePreciseAsFileTime(&wall);
    return secondsOf(wall) - secondsOf(created);
}

}  // namespace process_figures
