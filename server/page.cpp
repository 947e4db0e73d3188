/*
 * Builds the leaderboard HTML as one string from entries already ranked and ordered by the caller.
 * topPage writes a row per entry, with replayLink choosing the link target and dateOf the day.
 * Text from outside passes through two different encoders: queryValue for a value inside a URL,
 * then escapeHtml for the finished text inside the markup.
 */
#include "server/page.h"

#include <ctime>

namespace board {

// Works byte by byte on the input, so the & of an entity just written is not escaped again: "<b>"
// becomes "&lt;b&gt;". Both quote kinds are covered, so the result fits either style of attribute.
std::string escapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string queryValue(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned matters: a byte above 127 in a signed char would be negative and index outside
    // kHex. The byte 0xC3 gives "%C3".
    for (const unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string replayLink(const PageLinks& links, long long replayId) {
    const std::string recording = "/v1/replays/" + std::to_string(replayId);
    if (links.gameUrl.empty()) return recording;
    // A gameUrl that already has a query gets another parameter instead of a second '?'.
    const char joint = links.gameUrl.find('?') == std::string::npos ? '?' : '&';
    // The whole recording address is one parameter value, so its slashes are encoded too: for
    // replay 7 it ends in "%2Fv1%2Freplays%2F7".
    return links.gameUrl + joint + "replay=" + queryValue(links.boardUrl + recording);
}

namespace {

// The day in UTC, whatever the server's time zone: 86399 gives 1970-01-01 and 86400 gives
// 1970-01-02.
std::string dateOf(Seconds at) {
    const std::time_t time = std::time_t(at);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

constexpr const char* kHead = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Vantrell: world leaderboard</title>
<style>
body { font-family: system-ui, sans-serif; margin: 0 auto; padding: 1rem; max-width: 40rem; background: #1b1d2a; color: #eee; }
h1 { font-size: 1.4rem; }
table { width: 100%; border-collapse: collapse; }
th, td { padding: .4rem .3rem; text-align: left; border-bottom: 1px solid #333; }
td.n { text-align: right; font-variant-numeric: tabular-nums; }
td.name { overflow-wrap: anywhere; }
a { color: #9cf; }
@media (max-width: 30rem) { .wide { display: none; } }
</style>
</head>
<body>
<h1>World leaderboard</h1>
<p>Every score here was re-played from its recording under the official rules.</p>
)html";

}  // namespace

std::string topPage(const std::vector<Entry>& entries, const PageLinks& links) {
    std::string page = kHead;
    if (entries.empty()) {
        page += "<p>No scores yet.</p>\n";
    } else {
        page +=
            "<table>\n<thead><tr><th>#</th><th>name</th><th>score</th><th class=\"wide\">good hits</th>"
            "<th class=\"wide\">date</th><th>recording</th></tr></thead>\n<tbody>\n";
        for (const Entry& entry : entries) {
            // The link is escaped after it is built, since a gameUrl with a query puts a bare &
            // into the attribute.
            page += "<tr><td class=\"n\">" + std::to_string(entry.rank) + "</td><td class=\"name\">" +
                    escapeHtml(entry.name) + "</td><td class=\"n\">" + std::to_string(entry.score) +
                    "</td><td class=\"n wide\">" + std::to_string(entry.goodHits) + "</td><td class=\"wide\">" +
                    dateOf(entry.achievedAt) + "</td><td><a href=\"" + escapeHtml(replayLink(links, entry.replayId)) +
                    "\">" + (links.gameUrl.empty() ? "replay" : "watch") + "</a></td></tr>\n";
        }
        page += "</tbody>\n</table>\n";
    }
    page += "</body>\n</html>\n";
    return page;
}

}  // namespace board
