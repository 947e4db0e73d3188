#include "app/board/winhttp_transport.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace board_client {

namespace {

using Clock = std::chrono::steady_clock;

struct CloseHandle {
    void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, CloseHandle>;

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring out(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), out.data(), length);
    return out;
}

std::string failureText(DWORD error) {
    switch (error) {
    case ERROR_WINHTTP_TIMEOUT: return "timed out";
    case ERROR_WINHTTP_CANNOT_CONNECT: return "could not connect";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "the board's name was not found";
    case ERROR_WINHTTP_CONNECTION_ERROR: return "the connection broke";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "the board's answer was not HTTP";
    case ERROR_WINHTTP_OPERATION_CANCELLED: return "cancelled";
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR: return "the board's certificate or secure channel was refused";
    default: return "WinHTTP error " + std::to_string(error);
    }
}

Answer failed(std::string why) {
    Answer answer;
    answer.failure = std::move(why);
    return answer;
}

Answer failedWithLastError() { return failed(failureText(GetLastError())); }

/// What a request is allowed to do beyond sending and reading: nothing. Redirects are
/// answers (a 3xx comes back as it is), and no cookie, credential or logon is ever sent.
bool forbidExtras(HINTERNET request) {
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    DWORD disabled = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_AUTHENTICATION;
    DWORD noLogon = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
    return WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never) &&
           WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled) &&
           WinHttpSetOption(request, WINHTTP_OPTION_AUTOLOGON_POLICY, &noLogon, sizeof noLogon);
}

/// The milliseconds left before `deadline`, at least 1 while any are (WinHTTP reads 0 as
/// "no limit"), and 0 once none are.
int leftBefore(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : int(std::min<long long>(left, 0x7fffffff));
}

/// Bounds the next step by what is left of the request's time, so the whole of it ends
/// by its deadline however the server trickles: no answer when it is bounded, else why not.
std::optional<Answer> boundNextStep(HINTERNET request, Clock::time_point deadline, long connectMilliseconds) {
    const int left = leftBefore(deadline);
    if (left == 0) return failed("timed out");
    const int connect = int(std::min<long>(connectMilliseconds, left));
    DWORD response = DWORD(left);
    WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response, sizeof response);
    if (!WinHttpSetTimeouts(request, connect, connect, left, left)) return failedWithLastError();
    return std::nullopt;
}

int queryStatus(HINTERNET request) {
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return 0;
    return int(status);
}

int queryRetryAfter(HINTERNET request) {
    wchar_t value[64];
    DWORD size = sizeof value;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_RETRY_AFTER, WINHTTP_HEADER_NAME_BY_INDEX, value, &size,
                             WINHTTP_NO_HEADER_INDEX))
        return -1;  // none, or one too long to be a number of seconds
    std::string narrow;
    for (std::size_t i = 0; i < size / sizeof(wchar_t); ++i) {
        if (value[i] > 0x7f) return -1;
        narrow += char(value[i]);
    }
    return retryAfterSeconds(narrow);
}

}  // namespace

std::unique_ptr<Transport> desktopTransport(std::string baseUrl, std::string userAgent) {
    return std::make_unique<WinHttpTransport>(std::move(baseUrl), std::move(userAgent));
}

/// What the worker thread works with: shared between the transport and its thread, so
/// that a thread let go by the destructor still has it.
struct WinHttpTransport::Worker {
    std::string baseUrl;
    std::string userAgent;
    TransportLimits limits;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<Request, Done>> queue;
    bool stopping = false;
    void* inFlight = nullptr;  // the request handle under way (an HINTERNET)

    void work();
    Answer perform(void* session, const Request& request);
    /// Makes `request` the one the destructor closes; false when the transport is going.
    bool adopt(void* request);
    /// Closes `request` unless the destructor did; false when the transport is going.
    bool release(void* request);
};

WinHttpTransport::WinHttpTransport(std::string baseUrl, std::string userAgent, TransportLimits limits)
    : worker_(std::make_shared<Worker>()) {
    worker_->baseUrl = std::move(baseUrl);
    worker_->userAgent = std::move(userAgent);
    worker_->limits = limits;
    thread_ = std::thread([worker = worker_] { worker->work(); });
}

WinHttpTransport::~WinHttpTransport() {
    bool waiting = false;
    {
        std::lock_guard lock(worker_->mutex);
        worker_->stopping = true;
        worker_->queue.clear();
        // A closed handle ends the call waiting on it with ERROR_WINHTTP_OPERATION_CANCELLED.
        if (worker_->inFlight) {
            WinHttpCloseHandle(worker_->inFlight);
            worker_->inFlight = nullptr;
            waiting = true;
        }
    }
    worker_->wake.notify_all();
    // A worker with no request under way is about to stop; one with a request may still
    // wait for the network under an emulation, and stops by itself once the wait ends.
    if (waiting) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

void WinHttpTransport::send(Request request, Done done) {
    {
        std::lock_guard lock(worker_->mutex);
        worker_->queue.emplace_back(std::move(request), std::move(done));
    }
    worker_->wake.notify_one();
}

bool WinHttpTransport::Worker::adopt(void* request) {
    std::lock_guard lock(mutex);
    if (stopping) {
        WinHttpCloseHandle(request);
        return false;
    }
    inFlight = request;
    return true;
}

bool WinHttpTransport::Worker::release(void* request) {
    std::lock_guard lock(mutex);
    if (inFlight == request) {
        WinHttpCloseHandle(request);
        inFlight = nullptr;
    }
    return !stopping;
}

void WinHttpTransport::Worker::work() {
    // One session for the thread's life: WinHTTP keeps its connections to the board between requests.
    const Handle session(WinHttpOpen(wide(userAgent).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                     WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    for (;;) {
        std::pair<Request, Done> next;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return stopping || !queue.empty(); });
            if (stopping) return;
            next = std::move(queue.front());
            queue.pop_front();
        }
        Answer answer = session ? perform(session.get(), next.first) : failed("WinHTTP could not start");
        {
            std::lock_guard lock(mutex);
            if (stopping) return;
        }
        next.second(std::move(answer));
    }
}

Answer WinHttpTransport::Worker::perform(void* session, const Request& request) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limits.totalMilliseconds);
    const std::wstring url = wide(baseUrl + request.path);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
    if (url.empty() || !WinHttpCrackUrl(url.c_str(), DWORD(url.size()), 0, &parts))
        return failed("the board's address is not a URL");
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
        return failed("a board is reached over http or https only");
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";

    const Handle connection(WinHttpConnect(session, host.c_str(), parts.nPort, 0));
    if (!connection) return failedWithLastError();
    const bool post = request.method == Request::Method::Post;
    // The certificate checks are WinHTTP's defaults (the system's authorities, the name,
    // the dates), and no security flag here ever loosens them.
    HINTERNET handle = WinHttpOpenRequest(connection.get(), post ? L"POST" : L"GET", path.c_str(), nullptr,
                                          WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                          parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
    if (!handle) return failedWithLastError();
    if (!adopt(handle)) return {};

    Answer answer = [&] {
        if (!forbidExtras(handle)) return failed("WinHTTP cannot turn off redirects, cookies and logons");
        const wchar_t* headers =
            post ? L"Accept: application/json\r\nContent-Type: application/json" : L"Accept: application/json";
        const DWORD length = DWORD(request.body.size());
        void* body = post ? const_cast<char*>(request.body.data()) : WINHTTP_NO_REQUEST_DATA;
        if (auto late = boundNextStep(handle, deadline, limits.connectMilliseconds)) return *late;
        if (!WinHttpSendRequest(handle, headers, DWORD(-1), body, post ? length : 0, post ? length : 0, 0))
            return failedWithLastError();
        if (auto late = boundNextStep(handle, deadline, limits.connectMilliseconds)) return *late;
        if (!WinHttpReceiveResponse(handle, nullptr)) return failedWithLastError();
        Answer got;
        got.status = queryStatus(handle);
        got.retryAfterSeconds = queryRetryAfter(handle);
        char buffer[8192];
        for (;;) {
            if (auto late = boundNextStep(handle, deadline, limits.connectMilliseconds)) return *late;
            DWORD read = 0;
            if (!WinHttpReadData(handle, buffer, sizeof buffer, &read)) return failedWithLastError();
            if (read == 0) break;
            if (got.body.size() + read > kMaxAnswerBytes) return failed("the answer was too long");
            got.body.append(buffer, read);
        }
        if (got.status == 0) return failed("the board's answer had no status");
        return got;
    }();
    if (!release(handle)) return {};
    return answer;
}

}  // namespace board_client
