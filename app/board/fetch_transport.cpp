#include "app/board/fetch_transport.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <map>
#include <utility>

namespace board_client {
namespace {

/// A request on its way: who sent it and what to call with its answer.
struct Waiting {
    FetchTransport* transport;
    Transport::Done done;
};

std::map<int, Waiting>& waiting() {
    static std::map<int, Waiting> requests;
    return requests;
}
int lastId = 0;

// The page's fetch, without cookies or credentials of any kind. An answer longer than the
// client keeps is cut off and counts as none; Retry-After is read where the board lets the
// page see it.
EM_JS(void, vantrell_board_fetch, (int id, int post, const char* url, const char* body, int most), {
    var init = {method: post ? "POST" : "GET", credentials: "omit", cache: "no-store"};
    if (post) {
        init.headers = {"Content-Type": "application/json"};
        init.body = UTF8ToString(body);
    }
    function answer(status, text, retryAfter, failure) {
        Module._vantrell_board_answer(id, status, stringToNewUTF8(text), retryAfter, stringToNewUTF8(failure));
    }
    fetch(UTF8ToString(url), init).then(function(response) {
        return response.text().then(function(text) {
            if (text.length > most) return answer(0, "", -1, "the answer is too long");
            var header = response.headers.get("Retry-After");
            var retry = header === null ? -1 : Number(header);
            answer(response.status, text, Number.isInteger(retry) && retry >= 0 ? retry : -1, "");
        });
    }).catch(function(error) {
        answer(0, "", -1, "could not reach the board (" + ((error && error.message) || error) + ")");
    });
});

}  // namespace

FetchTransport::FetchTransport(std::string boardUrl) : boardUrl_(std::move(boardUrl)) {}

FetchTransport::~FetchTransport() {
    std::erase_if(waiting(), [this](const auto& entry) { return entry.second.transport == this; });
}

void FetchTransport::send(Request request, Done done) {
    const int id = ++lastId;
    waiting()[id] = {this, std::move(done)};
    const std::string url = boardUrl_ + request.path;
    vantrell_board_fetch(id, request.method == Request::Method::Post ? 1 : 0, url.c_str(), request.body.c_str(),
                         int(kMaxAnswerBytes));
}

}  // namespace board_client

/// A fetch's answer, from the page; takes over the two strings.
extern "C" EMSCRIPTEN_KEEPALIVE void vantrell_board_answer(int id, int status, char* body, int retryAfter,
                                                           char* failure) {
    using board_client::waiting;
    board_client::Answer answer;
    answer.status = status;
    answer.body = body ? body : "";
    answer.retryAfterSeconds = retryAfter;
    answer.failure = failure ? failure : "";
    std::free(body);
    std::free(failure);
    const auto found = waiting().find(id);
    if (found == waiting().end()) return;  // its transport is gone
    board_client::Transport::Done done = std::move(found->second.done);
    waiting().erase(found);
    done(std::move(answer));
}
