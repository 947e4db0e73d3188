#include "app/board/curl_transport.h"

#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <memory>

namespace board_client {

namespace {

struct Transfer {
    std::string body;
    bool tooLong = false;
    int retryAfter = -1;
    const std::atomic<bool>* stopping = nullptr;
};

std::size_t keepBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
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
    if (line.size() > kRetryAfter.size() && line.size() < 64) {
        std::string name = line.substr(0, kRetryAfter.size());
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (name == kRetryAfter) {
            int seconds = 0;
            bool digits = false;
            for (std::size_t i = kRetryAfter.size(); i < line.size(); ++i) {
                const char c = line[i];
                if (c >= '0' && c <= '9' && seconds < 100000) {
                    seconds = seconds * 10 + (c - '0');
                    digits = true;
                } else if (c != ' ' && c != '\r' && c != '\n') {
                    digits = false;
                    break;
                }
            }
            if (digits) transfer.retryAfter = seconds;
        }
    }
    return size * count;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& transfer = *static_cast<Transfer*>(user);
    return transfer.stopping->load() ? 1 : 0;  // a game that closes does not wait for the network
}

}  // namespace

CurlTransport::CurlTransport(std::string baseUrl, std::string userAgent, CurlLimits limits)
    : baseUrl_(std::move(baseUrl)), userAgent_(std::move(userAgent)), limits_(limits) {
    static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)global;
    worker_ = std::thread([this] { work(); });
}

CurlTransport::~CurlTransport() {
    {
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
    const std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    for (;;) {
        std::pair<Request, Done> next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        Answer answer;
        if (curl) {
            answer = perform(curl.get(), next.first);
        } else {
            answer.failure = "libcurl could not start";
        }
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        next.second(std::move(answer));
    }
}

Answer CurlTransport::perform(void* handle, const Request& request) {
    CURL* curl = static_cast<CURL*>(handle);
    curl_easy_reset(curl);
    Transfer transfer;
    transfer.stopping = &stopping_;
    const std::string url = baseUrl_ + request.path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // libcurl's defaults, said here so that nobody turns them off unseen: the board's
    // certificate is checked against the system's authorities and its name.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectMilliseconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits_.totalMilliseconds);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent_.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keepBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, readHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
    if (request.method == Request::Method::Post) {
        headers = curl_slist_append(headers, "Content-Type: application/json");
        // The board wants every body with its length: never "Expect: 100-continue" nor chunks.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    const CURLcode result = curl_easy_perform(curl);
    curl_slist_free_all(headers);

    Answer answer;
    if (result != CURLE_OK) {
        answer.failure = transfer.tooLong ? "the answer was too long" : curl_easy_strerror(result);
        return answer;
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    answer.status = int(status);
    answer.body = std::move(transfer.body);
    answer.retryAfterSeconds = transfer.retryAfter;
    return answer;
}

}  // namespace board_client
