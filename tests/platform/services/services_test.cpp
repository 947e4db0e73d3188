// The ad, analytics and share service: the records each call writes, on a desktop and
// in tests, and the store-page link the program hands in.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/services/services.h"
#include "tests/helpers/log_capture.h"
#include "tests/helpers/scoped_env.h"

namespace {

using testing_support::LogCapture;

// The calls the game makes, with the fields of the trace record each must write.
struct Call {
    // A lambda without captures converts to this plain pointer, so one row can be run against a
    // recording or a desktop service alike.
    void (*make)(services::GameServices&);
    // What follows the record's kind, tabs included. The tests compare it as a whole string, so a
    // missing or extra field fails.
    const char* fields;
};

// The records are expected in the order of these rows. An empty argument still takes its field:
// share with three empty strings ends in three tabs, and the event with an empty third string has
// two tabs in a row before its number. That number, -9000000000, is below the 32-bit range, so a
// narrowed value would show up as different text.
const Call kCalls[] = {
    {[](services::GameServices& s) { s.showFullScreenAd(); }, "ad_fullscreen"},
    {[](services::GameServices& s) { s.setDispatchInterval(1); }, "analytics_dispatch_interval\t1"},
    {[](services::GameServices& s) { s.setScreenName("Vantrell"); }, "analytics_screen\tVantrell"},
    {[](services::GameServices& s) { s.sendEvent("BtnClick", "ManuClose", "Hello", 0); },
     "analytics_event\tBtnClick\tManuClose\tHello\t0"},
    {[](services::GameServices& s) { s.sendEvent("c", "a", "", -9000000000L); },
     "analytics_event\tc\ta\t\t-9000000000"},
    {[](services::GameServices& s) { s.share("Vantrell", "https://x.example/v", "", "", ""); },
     "share\tVantrell\thttps://x.example/v\t\t\t"},
};

class ServicesWithEngine : public ::testing::Test {
protected:
    // The body runs once the members exist, so the capture can point at trace although it is
    // declared last.
    ServicesWithEngine() : eng(platform, {}) { eng.trace().captureTo(&trace); }

    /// Trace records of kind "service", fields only.
    std::vector<std::string> serviceRecords() const {
        std::vector<std::string> out;
        const std::string marker = "\tservice\t";
        // The kind is matched with the tabs on both sides, so the word inside a longer field does
        // not count; the text after the second tab is kept.
        for (const auto& line : trace)
            if (auto at = line.find(marker); at != std::string::npos) out.push_back(line.substr(at + marker.size()));
        return out;
    }

    engine::NullPlatform platform;
    engine::Engine eng;
    std::vector<std::string> trace;
};

TEST_F(ServicesWithEngine, RecordingKeepsEachCallAndTracesTheSameFields) {
    services::RecordingServices recording;
    recording.serve(&eng);
    std::vector<std::string> expected;
    for (const auto& call : kCalls) {
        call.make(recording);
        expected.push_back(call.fields);
    }
    EXPECT_EQ(recording.calls, expected);
    EXPECT_EQ(serviceRecords(), expected);
}

TEST_F(ServicesWithEngine, DesktopTracesEachCallAndShareFillsTheClipboard) {
    services::DesktopServices desktop;
    desktop.serve(&eng);
    std::vector<std::string> expected;
    for (const auto& call : kCalls) {
        call.make(desktop);
        expected.push_back(call.fields);
    }
    EXPECT_EQ(serviceRecords(), expected);
    // The share row puts its title and link there with one space between; its three empty strings
    // add nothing.
    EXPECT_EQ(platform.clipboard, "Vantrell https://x.example/v");
}

TEST_F(ServicesWithEngine, DesktopShareSaysWhetherTheLinkReachedTheClipboard) {
    services::DesktopServices desktop;
    desktop.serve(&eng);
    for (const bool works : {true, false}) {
        platform.clipboardWorks = works;
        // A new capture for each round, so the count of one below covers this share alone.
        LogCapture log;
        desktop.share("Vantrell", "https://x.example/v", "", "", "");
        ASSERT_EQ(log.lines.size(), 1u);
        const bool saysPut = log.lines[0].find("\"Vantrell https://x.example/v\" put on the clipboard") != std::string::npos;
        const bool saysNot = log.lines[0].find("could not be put on the clipboard") != std::string::npos;
        // Both texts are checked in both rounds, so a log line that claimed success and failure at
        // once would fail either way.
        EXPECT_EQ(saysPut, works) << log.lines[0];
        EXPECT_EQ(saysNot, !works) << log.lines[0];
    }
}

TEST_F(ServicesWithEngine, AServiceServingNoEngineTracesNothingAndStillLogsEachCall) {
    services::DesktopServices desktop;
    // With a working clipboard, finding it empty at the end means that the service did not reach
    // this platform, not that the copy failed.
    platform.clipboardWorks = true;
    for (const auto& call : kCalls) {
        LogCapture log;
        call.make(desktop);
        EXPECT_EQ(log.lines.size(), 1u) << call.fields;
    }
    EXPECT_TRUE(serviceRecords().empty()) << "a live engine is not one the service serves";
    EXPECT_EQ(platform.clipboard, "") << "nor is its clipboard";
}

TEST(Services, TheInstalledServiceIsUsedUntilItIsRemoved) {
    EXPECT_NE(dynamic_cast<services::DesktopServices*>(&services::get()), nullptr);
    services::RecordingServices recording;
    services::install(&recording);
    services::get().showFullScreenAd();
    EXPECT_EQ(recording.calls, std::vector<std::string>{"ad_fullscreen"});
    // This must come before recording goes out of scope, since install was given its address. Null
    // brings the desktop service back.
    services::install(nullptr);
    EXPECT_NE(dynamic_cast<services::DesktopServices*>(&services::get()), nullptr);
}

TEST(Services, TheStoreLinkIsTheOneTheProgramHandsIn) {
    // The program decides what the link is; the services read no environment of their own.
    testing_support::setEnv("VANTRELL_STORE_LINK", "https://example.org/ignored");
    services::setStorePageLink("https://example.org/set");
    EXPECT_EQ(services::storePageLink(), "https://example.org/set");
    services::setStorePageLink("https://example.org/again");
    EXPECT_EQ(services::storePageLink(), "https://example.org/again");
    testing_support::unsetEnv("VANTRELL_STORE_LINK");
    services::setStorePageLink("");
    EXPECT_EQ(services::storePageLink(), "");
}

}  // namespace
