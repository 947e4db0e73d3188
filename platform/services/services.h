#pragma once
// The ad, analytics and share service. The game only calls: nothing comes back
// and nothing is waited for. When a service is unavailable a call does nothing
// visible.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace services {

class GameServices {
public:
    virtual ~GameServices() = default;
    /// From now on each call is a "service" record in this engine's trace, and a share
    /// on the desktop uses its platform's clipboard; null: no engine (the calls are
    /// only logged).
    void serve(engine::Engine* engine) { engine_ = engine; }

    virtual void showFullScreenAd() = 0;
    virtual void setDispatchInterval(int seconds) = 0;
    virtual void setScreenName(const std::string& name) = 0;
    virtual void sendEvent(const std::string& category, const std::string& action, const std::string& label,
                           std::int64_t value) = 0;
    virtual void share(const std::string& title, const std::string& link, const std::string& text3,
                       const std::string& text4, const std::string& text5) = 0;

protected:
    /// The engine served, or null.
    engine::Engine* served() const { return engine_; }
    /// Writes one "service" record to the served engine's trace (none without one).
    void trace(const std::string& fields) const;

private:
    engine::Engine* engine_ = nullptr;
};

/// The service of this process (the platform's own unless a test installs another).
GameServices& get();
/// The services of the platform the program was built for: DesktopServices, or in a
/// browser the page's (web_services.cpp): ad requests and analytics events become DOM
/// events on the page's window, and share uses the Web Share API or the clipboard.
std::unique_ptr<GameServices> makePlatformServices();
/// Installs a service; the caller keeps it alive. Null restores the default.
void install(GameServices* service);

/// The store-page link that the program handed in (empty until it does).
const std::string& storePageLink();
/// Sets the link for the rest of the run.
void setStorePageLink(std::string link);

/// A desktop has no full-screen ads, analytics or share dialog: each call writes
/// one log line and a trace record; share also puts the title and link on the
/// clipboard, and its log line says whether they got there.
class DesktopServices final : public GameServices {
public:
    void showFullScreenAd() override;
    void setDispatchInterval(int seconds) override;
    void setScreenName(const std::string& name) override;
    void sendEvent(const std::string& category, const std::string& action, const std::string& label,
                   std::int64_t value) override;
    void share(const std::string& title, const std::string& link, const std::string& text3,
               const std::string& text4, const std::string& text5) override;
};

/// Keeps every call, for tests. Each call is one string like the trace's fields:
/// "ad_fullscreen", "analytics_screen\t<name>", "share\t<title>\t<link>\t\t\t".
class RecordingServices final : public GameServices {
public:
    void showFullScreenAd() override;
    void setDispatchInterval(int seconds) override;
    void setScreenName(const std::string& name) override;
    void sendEvent(const std::string& category, const std::string& action, const std::string& label,
                   std::int64_t value) override;
    void share(const std::string& title, const std::string& link, const std::string& text3,
               const std::string& text4, const std::string& text5) override;
    std::vector<std::string> calls;
};

}  // namespace services
