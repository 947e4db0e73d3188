// The services in a browser: the hosting page gets the game's ad requests and
// analytics as DOM events on its window, and share uses the browser's share sheet
// (the Web Share API) or else puts the link on the clipboard. Built for the browser only.
//
// Events, each a CustomEvent whose `detail` holds the fields:
//   "vantrell:ad"         {format: "fullscreen"}
//   "vantrell:analytics"  {type: "dispatch_interval", seconds} | {type: "screen", name}
//                         | {type: "event", category, action, label, value}
//   "vantrell:share"      {title, text, url}
// With no listener an event does nothing. The README's browser section shows a host
// listening to them.

#include <emscripten.h>

#include <memory>
#include <string>

#include "platform/engine/log.h"
#include "platform/services/service_records.h"
#include "platform/services/services.h"

namespace services {
namespace {

EM_JS(void, adOnPage, (), {
    window.dispatchEvent(new CustomEvent('vantrell:ad', { detail: { format: 'fullscreen' } }));
});

EM_JS(void, intervalOnPage, (int seconds), {
    window.dispatchEvent(new CustomEvent('vantrell:analytics', { detail: { type: 'dispatch_interval', seconds: seconds } }));
});

EM_JS(void, screenOnPage, (const char* name), {
    window.dispatchEvent(new CustomEvent('vantrell:analytics', { detail: { type: 'screen', name: UTF8ToString(name) } }));
});

EM_JS(void, eventOnPage, (const char* category, const char* action, const char* label, double value), {
    window.dispatchEvent(new CustomEvent('vantrell:analytics', { detail: {
        type: 'event', category: UTF8ToString(category), action: UTF8ToString(action),
        label: UTF8ToString(label), value: value } }));
});

// How a share ended, as the page reports it to vantrell_share_settled.
enum ShareOutcome { kShared = 0, kSheetClosed = 1, kCopied = 2, kNotShared = 3 };

// The share sheet when the browser has one; otherwise, or when the sheet cannot open,
// the link goes on the clipboard and the page says so. The outcome comes back later.
EM_JS(void, shareOnPage, (const char* title, const char* text, const char* url), {
    var data = { title: UTF8ToString(title), text: UTF8ToString(text), url: UTF8ToString(url) };
    window.dispatchEvent(new CustomEvent('vantrell:share', { detail: data }));
    var settled = function(outcome) { _vantrell_share_settled(outcome); };
    var copy = function() {
        if (!navigator.clipboard || !navigator.clipboard.writeText) { settled(3); return; }
        navigator.clipboard.writeText(data.url).then(function() {
            if (Module.showNotice) Module.showNotice('Link copied to the clipboard');
            settled(2);
        }, function(error) {
            console.warn('share: the clipboard refused the link: ' + error);
            settled(3);
        });
    };
    if (navigator.share && (!navigator.canShare || navigator.canShare(data))) {
        navigator.share(data).then(function() { settled(0); }, function(error) {
            if (error && error.name === 'AbortError') settled(1);
            else copy();
        });
    } else {
        copy();
    }
});

// The link of the share under way, for the line that says how it ended.
std::string& sharedLink() {
    static std::string link;
    return link;
}

class WebServices final : public GameServices {
public:
    void showFullScreenAd() override {
        engine::log("ads: full-screen ad request handed to the page");
        trace(adFields());
        adOnPage();
    }

    void setDispatchInterval(int seconds) override {
        engine::log("analytics: dispatch interval %d s handed to the page", seconds);
        trace(intervalFields(seconds));
        intervalOnPage(seconds);
    }

    void setScreenName(const std::string& name) override {
        engine::log("analytics: screen \"%s\" handed to the page", name.c_str());
        trace(screenFields(name));
        screenOnPage(name.c_str());
    }

    void sendEvent(const std::string& category, const std::string& action, const std::string& label,
                   std::int64_t value) override {
        engine::log("analytics: event %s/%s/%s/%lld handed to the page", category.c_str(), action.c_str(),
                    label.c_str(), static_cast<long long>(value));
        trace(eventFields(category, action, label, value));
        eventOnPage(category.c_str(), action.c_str(), label.c_str(), double(value));
    }

    void share(const std::string& title, const std::string& link, const std::string& text3,
               const std::string& text4, const std::string& text5) override {
        trace(shareFields(title, link, text3, text4, text5));
        // The share sheet's text: what the game adds to the title, or the title alone.
        std::string text;
        for (const std::string* part : {&text3, &text4, &text5})
            if (!part->empty()) text += (text.empty() ? "" : " ") + *part;
        sharedLink() = link;
        shareOnPage(title.c_str(), (text.empty() ? title : text).c_str(), link.c_str());
    }
};

}  // namespace

std::unique_ptr<GameServices> makePlatformServices() { return std::make_unique<WebServices>(); }

}  // namespace services

/// Called by the page when a share has ended (a ShareOutcome): the log says what happened.
extern "C" EMSCRIPTEN_KEEPALIVE void vantrell_share_settled(int outcome) {
    const char* link = services::sharedLink().c_str();
    switch (outcome) {
        case services::kShared: engine::log("share: \"%s\" shared through the browser's share sheet", link); break;
        case services::kSheetClosed: engine::log("share: the share sheet was closed without sharing \"%s\"", link); break;
        case services::kCopied: engine::log("share: \"%s\" put on the clipboard, and the page says so", link); break;
        default: engine::log("share: \"%s\" could not be shared nor put on the clipboard", link); break;
    }
}
