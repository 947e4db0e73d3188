#include "platform/engine/process.h"

#include "platform/engine/windows_support.h"

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

namespace engine::process {
namespace {

/// True when the standard handle goes somewhere already: a file or a pipe it was started with.
bool redirected(DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    const DWORD type = ::GetFileType(handle);
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

}  // namespace

std::vector<std::string> arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) return {argv, argv + argc};
    std::vector<std::string> words;
    for (int i = 0; i < count; ++i) words.push_back(windows_support::utf8(wide[i]));
    ::LocalFree(wide);
    return words;
}

void prepareStandardStreams(const std::function<std::string()>& messageFile) {
    // No "insert a disk" or "cannot open" boxes: a failed open is an error the game reports.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const bool outRedirected = redirected(STD_OUTPUT_HANDLE);
    const bool errRedirected = redirected(STD_ERROR_HANDLE);
    if (!outRedirected || !errRedirected) {
        if (::AttachConsole(ATTACH_PARENT_PROCESS) || ::GetConsoleWindow() != nullptr) {
            if (!outRedirected) std::freopen("CONOUT$", "w", stdout);
            if (!errRedirected) std::freopen("CONOUT$", "w", stderr);
        } else if (const std::string file = messageFile ? messageFile() : std::string(); !file.empty()) {
            const std::wstring path = windows_support::wide(file);
            if (!outRedirected) ::_wfreopen(path.c_str(), L"w", stdout);
            if (!errRedirected) ::_wfreopen(path.c_str(), !outRedirected ? L"a" : L"w", stderr);
        }
    }
    // A trace or a replay written to a stream holds the same bytes as on Linux.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
}

void returnFreedMemory() {}  // the system heap gives large blocks back by itself

unsigned long id() { return ::GetCurrentProcessId(); }

}  // namespace engine::process
