/*
 * Routes the game's ad, analytics and share calls to one process-wide service and turns each call
 * into a tab-separated record. Callers fetch the service through get(), and shared functions build
 * the fields, so the implementations here produce identical text for the same call. The fields
 * then pass through GameServices::trace to the engine that the service object was told to serve.
 */
#include "platform/services/services.h"

#include <utility>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/services/service_records.h"

namespace services {
namespace {

GameServices* installed = nullptr;

// A function-local static is built on first use, so the link can be set or read even during
// another file's static initialisation.
std::string& storeLink() {
    static std::string link;
    return link;
}

}  // namespace

// The fields of each call, as the trace, RecordingServices and WebServices write them.
std::string adFields() { return "ad_fullscreen"; }
std::string intervalFields(int seconds) { return "analytics_dispatch_interval\t" + std::to_string(seconds); }
std::string screenFields(const std::string& name) { return "analytics_screen\t" + name; }
std::string eventFields(const std::string& category, const std::string& action, const std::string& label,
                        std::int64_t value) {
    // An empty label keeps its column: "a", "b", "" and 0 give "analytics_event\ta\tb\t\t0".
    return "analytics_event\t" + category + "\t" + action + "\t" + label + "\t" + std::to_string(value);
}
std::string shareFields(const std::string& title, const std::string& link, const std::string& text3,
                        const std::string& text4, const std::string& text5) {
    return "share\t" + title + "\t" + link + "\t" + text3 + "\t" + text4 + "\t" + text5;
}

void GameServices::trace(const std::string& fields) const {
    if (engine_) engine_->trace().record("service", fields);
}

GameServices& get() {
    // Built once, on the first call, even when an installed service is the one returned.
    static const std::unique_ptr<GameServices> platform = makePlatformServices();
    return installed ? *installed : *platform;
}

#ifndef __EMSCRIPTEN__
// The browser build takes its definition from web_services.cpp; without the guard the two would
// clash.
std::unique_ptr<GameServices> makePlatformServices() { return std::make_unique<DesktopServices>(); }
#endif

// Takes effect at the next get(); a reference fetched earlier still names the previous service.
// The served engine is not carried over, so the new service needs its own serve() before it
// traces.
void install(GameServices* service) { installed = service; }

const std::string& storePageLink() { return storeLink(); }

void setStorePageLink(std::string link) { storeLink() = std::move(link); }

void DesktopServices::showFullScreenAd() {
    engine::log("ads: full-screen ad not available on desktop");
    trace(adFields());
}

void DesktopServices::setDispatchInterval(int seconds) {
    engine::log("analytics: dispatch interval %d s not set (analytics not available on desktop)", seconds);
    trace(intervalFields(seconds));
}

void DesktopServices::setScreenName(const std::string& name) {
    engine::log("analytics: screen \"%s\" not sent (analytics not available on desktop)", name.c_str());
    trace(screenFields(name));
}

void DesktopServices::sendEvent(const std::string& category, const std::string& action, const std::string& label,
                                std::int64_t value) {
    engine::log("analytics: event %s/%s/%s/%lld not sent (analytics not available on desktop)", category.c_str(),
                action.c_str(), label.c_str(), static_cast<long long>(value));
    trace(eventFields(category, action, label, value));
}

void DesktopServices::share(const std::string& title, const std::string& link, const std::string& text3,
                            const std::string& text4, const std::string& text5) {
    const std::string clipboard = title + " " + link;
    // Traced before the clipboard is tried, so the record does not depend on the outcome.
    trace(shareFields(title, link, text3, text4, text5));
    // With no engine served, the test stops before platform() and the failure line is logged.
    if (served() && served()->platform().setClipboardText(clipboard))
        engine::log("share: no share dialog on desktop; \"%s\" put on the clipboard", clipboard.c_str());
    else
        engine::log("share: no share dialog on desktop, and \"%s\" could not be put on the clipboard", clipboard.c_str());
}

void RecordingServices::showFullScreenAd() {
    // The list grows even when no engine is served.
    calls.push_back(adFields());
    trace(calls.back());
}

void RecordingServices::setDispatchInterval(int seconds) {
    calls.push_back(intervalFields(seconds));
    trace(calls.back());
}

void RecordingServices::setScreenName(const std::string& name) {
    // A line break in the name stays in the list but becomes a space in the trace.
    calls.push_back(screenFields(name));
    trace(calls.back());
}

void RecordingServices::sendEvent(const std::string& category, const std::string& action, const std::string& label,
                                  std::int64_t value) {
    calls.push_back(eventFields(category, action, label, value));
    trace(calls.back());
}

void RecordingServices::share(const std::string& title, const std::string& link, const std::string& text3,
                              const std::string& text4, const std::string& text5) {
    calls.push_back(shareFields(title, link, text3, text4, text5));
    trace(calls.back());
}

}  // namespace services
