/*
 * Carries requests to the board over libcurl on one worker thread and hands each answer to the
 * callback queued with it. send() only queues; work() takes requests one at a time in order, lets
 * perform() block on the transfer, and calls back on the worker thread. libcurl is opened at run
 * time into one table of function pointers that all transports share. The mutex guards the queue
 * and the stop flag, which the progress callback also reads without the lock to cut a running
 * transfer short.
 */
#include "app/board/curl_transport.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <atomic>
#include <cctype>
#include <memory>

namespace board_client {

namespace {

/// libcurl, opened by the first transport: a game with no board loads neither it nor the
/// TLS and other libraries under it (5 MB of the game's memory).
struct Curl {
    CURLcode (*globalInit)(long) = nullptr;
    CURL* (*easyInit)() = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
    void (*easyReset)(CURL*) = nullptr;
    // Variadic, so the compiler cannot convert arguments: numbers must be passed as exactly long
    // or curl_off_t, hence the 0L and 1L below.
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    const char* (*easyStrerror)(CURLcode) = nullptr;
    curl_slist* (*slistAppend)(curl_slist*, const char*) = nullptr;
    void (*slistFreeAll)(curl_slist*) = nullptr;
    std::string missing;  // why it could not be opened; empty when it was
};

template <typename Function>
bool find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

Curl openCurl() {
    Curl curl;
    // RTLD_NOW resolves every symbol here, so a broken library fails at opening and not in the
    // middle of a request.
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror() may return null, which a std::string must not be built from.
        const char* why = dlerror();
        curl.missing = why ? why : "libcurl.so.4 cannot be opened";
        return curl;
    }
    if (!(find(library, "curl_global_init", curl.globalInit) && find(library, "curl_easy_init", curl.easyInit) &&
          find(library, "curl_easy_cleanup", curl.easyCleanup) && find(library, "curl_easy_reset", curl.easyReset) &&
          find(library, "curl_easy_setopt", curl.easySetopt) && find(library, "curl_easy_perform", curl.easyPerform) &&
          find(library, "curl_easy_getinfo", curl.easyGetinfo) &&
          find(library, "curl_easy_strerror", curl.easyStrerror) &&
          find(library, "curl_slist_append", curl.slistAppend) &&
          find(library, "curl_slist_free_all", curl.slistFreeAll))) {
        // Clears the pointers already found, so that the table is either complete or empty with
        // `missing` set.
        curl = Curl{};
        curl.missing = "libcurl.so.4 lacks a function the game calls";
        return curl;  // it stays open: a library is not closed under a thread that may use it
    }
    curl.globalInit(CURL_GLOBAL_DEFAULT);
    return curl;
}

/// Opened once, by whichever transport starts first.
const Curl& curlLibrary() {
    // The language runs this initializer once even if threads arrive together. A failed opening is
    // remembered too and is not tried again in this run.
    static const Curl curl = openCurl();
    return curl;
}

// One request's state, on perform()'s stack. The callbacks reach it through their user pointer and
// run inside easyPerform on the same thread, so it needs no lock.
struct Transfer {
    std::string body;
    bool tooLong = false;
    int retryAfter = -1;
    const std::atomic<bool>* stopping = nullptr;
};

std::size_t keepBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // Checked before appending, so the body never grows past the limit; one of exactly
    // kMaxAnswerBytes still passes. `tooLong` lets perform() name this cause instead of libcurl's
    // general write error.
    if (transfer.body.size() + bytes > kMaxAnswerBytes) {
        transfer.tooLong = true;
        return 0;  // ends the transfer
    }
    transfer.body.append(data, bytes);
    return bytes;
}

std::size_t readHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::string line(data, size * count);
    static const std::string kRetryAfter = "retry-after:";
    // "Retry-After: 30\r\n" has 17 characters, more than the 12 of the prefix; its first 12 match
    // once lowered, and " 30\r\n" goes to the parser. A negative result leaves the value as it
    // was.
    if (line.size() > kRetryAfter.size() && line.size() < 64) {
        std::string name = line.substr(0, kRetryAfter.size());
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (name == kRetryAfter) {
            const int seconds = retryAfterSeconds(std::string_view(line).substr(kRetryAfter.size()));
            if (seconds >= 0) transfer.retryAfter = seconds;
        }
    }
    // Any other count would make libcurl abort the transfer, so lines of no interest are reported
    // as taken too.
    return size * count;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& transfer = *static_cast<Transfer*>(user);
    return transfer.stopping->load() ? 1 : 0;  // a game that closes does not wait for the network
}

}  // namespace

CurlTransport::CurlTransport(std::string baseUrl, std::string userAgent, TransportLimits limits)
    : baseUrl_(std::move(baseUrl)), userAgent_(std::move(userAgent)), limits_(limits) {
    curlLibrary();  // opened here, not on the worker, so that two transports never race to open it
    worker_ = std::thread([this] { work(); });
}

std::unique_ptr<Transport> desktopTransport(std::string baseUrl, std::string userAgent) {
    return std::make_unique<CurlTransport>(std::move(baseUrl), std::move(userAgent));
}

CurlTransport::~CurlTransport() {
    {
        // The flag changes under the mutex so that the worker cannot miss the wake between testing
        // its condition and going to sleep. Requests still queued are dropped and their callbacks
        // never run.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    worker_.join();
}

void CurlTransport::send(Request request, Done done) {
    {
        std::lock_guard lock(mutex_);
        queue_.emplace_back(std::move(request), std::move(done));
    }
    wake_.notify_one();
}

void CurlTransport::work() {
    // One handle for the thread's life: its connection to the board is kept between requests.
    const Curl& library = curlLibrary();
    // Without the library both the handle and the deleter are null; unique_ptr does not call its
    // deleter for a null handle.
    const std::unique_ptr<CURL, void (*)(CURL*)> curl(library.missing.empty() ? library.easyInit() : nullptr,
                                                      library.easyCleanup);
    for (;;) {
        std::pair<Request, Done> next;
        {
            std::unique_lock lock(mutex_);
            // The condition is tested before sleeping and after each wake, so neither a request
            // queued earlier nor a spurious wake goes wrong.
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        Answer answer;
        if (curl) {
            answer = perform(curl.get(), next.first);
        } else {
            // A request is answered even when libcurl is unavailable, so its sender is not left
            // counting it as under way.
            answer.failure = "libcurl could not start" + (library.missing.empty() ? "" : " (" + library.missing + ")");
        }
        {
            std::lock_guard lock(mutex_);
            // An answer that comes in while closing is dropped. The lock ends with this block, so
            // the callback may itself call send() without deadlock.
            if (stopping_) return;
        }
        next.second(std::move(answer));
    }
}

Answer CurlTransport::perform(void* handle, const Request& request) {
    CURL* curl = static_cast<CURL*>(handle);
    const Curl& lib = curlLibrary();
    // Clears the last request's options, such as its POST body pointer, but keeps the open
    // connection for reuse.
    lib.easyReset(curl);
    Transfer transfer;
    transfer.stopping = &stopping_;
    const std::string url = baseUrl_ + request.path;
    lib.easySetopt(curl, CURLOPT_URL, url.c_str());
    lib.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // libcurl's defaults, said here so that nobody turns them off unseen: the board's
    // certificate is checked against the system's authorities and its name.
    lib.easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its timeouts, which would be unsound in a program with
    // several threads.
    lib.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib.easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectMilliseconds);
    lib.easySetopt(curl, CURLOPT_TIMEOUT_MS, limits_.totalMilliseconds);
    lib.easySetopt(curl, CURLOPT_USERAGENT, userAgent_.c_str());
    lib.easySetopt(curl, CURLOPT_WRITEFUNCTION, keepBody);
    lib.easySetopt(curl, CURLOPT_WRITEDATA, &transfer);
    lib.easySetopt(curl, CURLOPT_HEADERFUNCTION, readHeader);
    lib.easySetopt(curl, CURLOPT_HEADERDATA, &transfer);
    // Progress calls are off by default; without this line progress() would never run and closing
    // could wait for the whole timeout.
    lib.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    lib.easySetopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_slist* headers = lib.slistAppend(nullptr, "Accept: application/json");
    if (request.method == Request::Method::Post) {
        headers = lib.slistAppend(headers, "Content-Type: application/json");
        // The board wants every body with its length: never "Expect: 100-continue" nor chunks.
        headers = lib.slistAppend(headers, "Expect:");
        lib.easySetopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying the bytes, so `request` must outlive the
        // transfer; work() holds it until then. The explicit size lets a body contain zero bytes.
        lib.easySetopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        lib.easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    }
    lib.easySetopt(curl, CURLOPT_HTTPHEADER, headers);
    const CURLcode result = lib.easyPerform(curl);
    // The list is borrowed by the handle, so it is freed only once the transfer has ended.
    lib.slistFreeAll(headers);

    Answer answer;
    // Only a transfer that broke down ends here. An HTTP error such as 503 still counts as
    // CURLE_OK and goes back as a status with its body and retry time.
    if (result != CURLE_OK) {
        answer.failure = transfer.tooLong ? "the answer was too long" : lib.easyStrerror(result);
        return answer;
    }
    long status = 0;
    lib.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    answer.status = int(status);
    answer.body = std::move(transfer.body);
    answer.retryAfterSeconds = transfer.retryAfter;
    return answer;
}

}  // namespace board_client
