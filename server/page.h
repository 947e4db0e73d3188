#pragma once
// The board's web page: the top 100 as a plain table, readable on a phone, no script.

#include <string>
#include <vector>

#include "server/store.h"

namespace board {

/// Text made safe inside HTML elements and attribute values.
std::string escapeHtml(const std::string& text);

/// Where the page's links to the recordings go.
struct PageLinks {
    std::string gameUrl;   // the game's page: a score links to its watch view there (?replay=); empty: the raw recording
    std::string boardUrl;  // this board as the reader reached it ("https://board.example.org"), for the watch view
};

/// `text` as one value of a URL's query: every byte but letters, digits and -._~ as %XX.
std::string queryValue(const std::string& text);

/// Where the page links a recording.
std::string replayLink(const PageLinks& links, long long replayId);

std::string topPage(const std::vector<Entry>& entries, const PageLinks& links = {});

}  // namespace board
