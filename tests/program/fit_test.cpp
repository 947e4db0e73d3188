// The built program headless on screens of several shapes: with the art kept in
// its proportions (the default) every sprite has equal X and Y scales and the
// round button is round on screen, the margins show darker scenery that dims with
// the pause, and the wrong-shot markers stand out; with --fit stretch the scales
// are the classic ones of the screen's shape.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/helpers/fit_support.h"

namespace {

using app_testing::Outcome;
using app_testing::runProgram;
using fit_testing::Field;
using fit_testing::Rgb;
using fit_testing::Shot;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

struct Screen {
    int width, height;
};

std::string sizeArg(Screen s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

/// The engine's scales on a screen: equal when keeping proportions, else each side's own.
struct Scales {
    float x, y;
    static Scales of(Screen s, bool keep) {
        if (!keep) return {float(s.width) / 1024.0f, float(s.height) / 768.0f};
        // The side that fills the screen decides, as the engine computes it.
        const bool widthFills = float(s.width) * 3.0f <= float(s.height) * 4.0f;
        const float k = widthFills ? float(s.width) / 1024.0f : float(s.height) / 768.0f;
        return {k, k};
    }
};

/// A touch down and up at a design point, in the engine points of a screen.
std::string tap(long frame, float x, float y, Scales k) {
    char line[96];
    std::snprintf(line, sizeof line, "%ld began 0 %.3f %.3f\n%ld ended 0 %.3f %.3f\n", frame, double(x * k.x),
                  double(y * k.y), frame + 2, double(x * k.x), double(y * k.y));
    return line;
}

constexpr long kPlayTap = 30;   // the menu's play button; the game enters at frame 31
constexpr long kInGame = 40;

void forEachNode(const nlohmann::json& node, const std::function<void(const nlohmann::json&)>& visit) {
    visit(node);
    if (node.contains("children"))
        for (const auto& child : node["children"]) forEachNode(child, visit);
}

const nlohmann::json* findNode(const nlohmann::json& root, const std::string& name) {
    const nlohmann::json* found = nullptr;
    forEachNode(root, [&](const nlohmann::json& n) {
        if (!found && n["name"] == name) found = &n;
    });
    return found;
}

float scaleX(const nlohmann::json& n) { return n["scale_x"].get<float>(); }
float scaleY(const nlohmann::json& n) { return n["scale_y"].get<float>(); }

/// Width over height of the sound button's blue disc, measured on the screenshot.
double soundButtonShape(const Shot& shot, Screen screen, bool keep) {
    const Scales k = Scales::of(screen, keep);
    const Field field(screen.width, screen.height);
    const double cx = keep ? field.x(800) : 800.0 * k.x, cy = keep ? field.y(94) : screen.height - 94.0 * k.y;
    const double reachX = 60.0 * k.x, reachY = 60.0 * k.y;
    int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
    const Rgb fill{0x3f, 0x8e, 0xd8};
    for (int y = std::max(0, int(cy - reachY)); y < std::min(shot.height(), int(cy + reachY)); ++y)
        for (int x = std::max(0, int(cx - reachX)); x < std::min(shot.width(), int(cx + reachX)); ++x) {
            const Rgb c = shot.at(x, y);
            if (std::abs(c.r - fill.r) > 12 || std::abs(c.g - fill.g) > 12 || std::abs(c.b - fill.b) > 12) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    if (x1 < 0) return 0;
    return double(x1 - x0 + 1) / double(y1 - y0 + 1);
}

/// The node trees of the menu at launch and of a game just begun, and the menu's picture.
struct ShapeRun {
    nlohmann::json menu, game;
};

ShapeRun runShape(const TempFolder& dir, Screen screen, const std::string& fit, Scales k) {
    writeFile(dir / "play.txt", tap(kPlayTap, 489, 210, k));
    const Outcome run = runProgram(dir, "--headless" + fit + " --size " + sizeArg(screen) +
                                            " --seed 3 --settings s.json --replay play.txt --frames 41"
                                            " --dump 0:menu.json --dump 40:game.json --screenshot 0:menu.png");
    EXPECT_EQ(run.status, 0) << run.errors;
    if (run.status != 0) return {};
    return {nlohmann::json::parse(readFile(dir / "menu.json")), nlohmann::json::parse(readFile(dir / "game.json"))};
}

class FitShapes : public ::testing::TestWithParam<Screen> {};

TEST_P(FitShapes, KeepGivesEqualScalesAndARoundSoundButton) {
    const Screen screen = GetParam();
    const Scales k = Scales::of(screen, true);
    TempFolder dir("fit-keep-" + sizeArg(screen));
    const auto [menu, game] = runShape(dir, screen, "", k);
    ASSERT_FALSE(HasFailure());
    for (const auto* root : {&menu, &game}) {
        int nodes = 0;
        forEachNode(*root, [&](const nlohmann::json& n) {
            ++nodes;
            EXPECT_EQ(scaleX(n), scaleY(n)) << n["name"] << " is drawn out of its proportions";
        });
        EXPECT_GT(nodes, 10);
    }
    ASSERT_TRUE(findNode(menu, "Menu_Bg") && findNode(game, "Bg_Sprite") && findNode(game, "Wrong_Img[0]"));
    EXPECT_EQ(scaleX(*findNode(menu, "Menu_Bg")), k.x);
    EXPECT_EQ(scaleX(*findNode(game, "Bg_Sprite")), k.x);
    EXPECT_EQ(scaleX(*findNode(game, "Wrong_Img[0]")), 0.5f * k.x);

    const Shot shot(dir / "menu.png");
    ASSERT_TRUE(shot.ok());
    EXPECT_EQ(shot.width(), screen.width);
    EXPECT_EQ(shot.height(), screen.height);
    const double shape = soundButtonShape(shot, screen, true);
    std::printf("%s keep: the sound button is %.3f times as wide as it is high\n", sizeArg(screen).c_str(), shape);
    EXPECT_NEAR(shape, 1.0, 0.04);
}

TEST_P(FitShapes, StretchKeepsTheClassicScalesOfTheScreensShape) {
    const Screen screen = GetParam();
    const Scales k = Scales::of(screen, false);
    TempFolder dir("fit-stretch-" + sizeArg(screen));
    const auto [menu, game] = runShape(dir, screen, " --fit stretch", k);
    ASSERT_FALSE(HasFailure());
    // Design scale f is f x Scale_X by f x Scale_Y; a plain uniform scale stays uniform.
    for (const auto* root : {&menu, &game})
        forEachNode(*root, [&](const nlohmann::json& n) {
            const float sx = scaleX(n), sy = scaleY(n);
            if (sx == sy) return;
            EXPECT_NEAR(sx / k.x, sy / k.y, 1e-5) << n["name"];
        });
    for (const auto& [root, name, f] : {std::tuple{&menu, "Menu_Bg", 1.0f}, std::tuple{&menu, "Sound_Btn", 1.0f},
                                        std::tuple{&game, "Bg_Sprite", 1.0f}, std::tuple{&game, "Start_Img", 0.5f},
                                        std::tuple{&game, "Wrong_Img[0]", 0.5f}}) {
        const nlohmann::json* node = findNode(*root, name);
        ASSERT_TRUE(node) << name;
        EXPECT_EQ(scaleX(*node), f * k.x) << name;
        EXPECT_EQ(scaleY(*node), f * k.y) << name;
    }
    const Shot shot(dir / "menu.png");
    ASSERT_TRUE(shot.ok());
    const double shape = soundButtonShape(shot, screen, false);
    std::printf("%s stretch: the sound button is %.3f times as wide as it is high\n", sizeArg(screen).c_str(), shape);
    EXPECT_NEAR(shape, double(k.x / k.y), 0.05) << "stretched with the screen's shape";
}

INSTANTIATE_TEST_SUITE_P(Screens, FitShapes,
                         ::testing::Values(Screen{1024, 768}, Screen{1365, 768}, Screen{915, 412}, Screen{1024, 1280}),
                         [](const ::testing::TestParamInfo<Screen>& shape) { return "s" + sizeArg(shape.param); });

/// How bright a rectangle of the screenshot looks (the mean of its pixels' luma,
/// 0 black .. 1 white, as the eye compares two areas), and how many colours it has.
struct Patch {
    double brightness = 0;
    std::size_t colours = 0;
};

Patch patch(const Shot& shot, int x0, int y0, int x1, int y1) {
    double sum = 0;
    std::set<int> colours;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgb c = shot.at(x, y);
            sum += (0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b) / 255.0;
            colours.insert(c.r << 16 | c.g << 8 | c.b);
        }
    return {sum / double((x1 - x0) * (y1 - y0)), colours.size()};
}

struct MarginCase {
    Screen screen;
    bool sideMargins;  // left and right; else above and below (the one above is measured)
};

class FitMargins : public ::testing::TestWithParam<MarginCase> {};

TEST_P(FitMargins, ShowDarkerSceneryThatDimsWithThePause) {
    const MarginCase c = GetParam();
    const Scales k = Scales::of(c.screen, true);
    const Field field(c.screen.width, c.screen.height);
    TempFolder dir("fit-margins-" + sizeArg(c.screen));
    // Into a game, then the cop's middle: the pause area.
    writeFile(dir / "pause.txt", tap(kPlayTap, 489, 210, k) + tap(120, 512, 350, k));
    const Outcome run = runProgram(dir, "--headless --size " + sizeArg(c.screen) +
                                            " --seed 3 --settings s.json --replay pause.txt --frames 141"
                                            " --screenshot 0:menu.png --screenshot 100:game.png"
                                            " --screenshot 140:paused.png --trace t.txt");
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_NE(readFile(dir / "t.txt").find("\tengine\tpause"), std::string::npos) << "the game did not pause";

    // A strip of margin and a strip of field on either side of the seam, where the
    // field's picture goes on into the margin.
    const int left = int(field.left), top = int(field.top);
    const int band = std::min(20, c.sideMargins ? left : top);
    ASSERT_GE(band, 10);
    auto margin = [&](const Shot& s) {
        return c.sideMargins ? patch(s, left - band, 0, left, c.screen.height) : patch(s, 0, top - band, c.screen.width, top);
    };
    auto fieldEdge = [&](const Shot& s) {
        return c.sideMargins ? patch(s, left + 1, 0, left + 1 + band, c.screen.height)
                             : patch(s, 0, top + 1, c.screen.width, top + 1 + band);
    };
    // The colours of both whole margins: scenery, not one colour.
    const int bottom = int(std::lround(field.y(0))), right = int(std::lround(field.x(1024)));
    auto colours = [&](const Shot& s) {
        return c.sideMargins ? patch(s, 0, 0, left, c.screen.height).colours +
                                   patch(s, right, 0, c.screen.width, c.screen.height).colours
                             : patch(s, 0, 0, c.screen.width, top).colours +
                                   patch(s, 0, bottom, c.screen.width, c.screen.height).colours;
    };
    for (const char* name : {"menu.png", "game.png"}) {
        const Shot shot(dir / name);
        ASSERT_TRUE(shot.ok()) << name;
        const Patch m = margin(shot), f = fieldEdge(shot);
        std::printf("%s %s: the margin is %.2f as bright as the field beside it\n", sizeArg(c.screen).c_str(), name,
                    m.brightness / f.brightness);
        EXPECT_GE(colours(shot), 12u) << name << ": the margins are no scenery";
        EXPECT_LT(m.brightness, f.brightness) << name << ": the margin outshines the field beside it";
        EXPECT_GT(m.brightness, 0.6 * f.brightness) << name << ": the margin is far darker than a little";
    }
    const Shot game(dir / "game.png"), paused(dir / "paused.png");
    ASSERT_TRUE(paused.ok());
    const Patch m = margin(paused), f = fieldEdge(paused);
    std::printf("%s paused: the margin is %.2f as bright as the field beside it, %.2f as bright as in play\n",
                sizeArg(c.screen).c_str(), m.brightness / f.brightness, m.brightness / margin(game).brightness);
    EXPECT_GE(colours(paused), 12u) << "the dimmed margins are no scenery";
    EXPECT_LE(m.brightness, f.brightness) << "the margin outshines the paused field";
    EXPECT_LT(m.brightness, 0.7 * margin(game).brightness) << "the margin did not dim with the pause";
}

INSTANTIATE_TEST_SUITE_P(Screens, FitMargins,
                         ::testing::Values(MarginCase{{1365, 768}, true}, MarginCase{{915, 412}, true},
                                           MarginCase{{1024, 1280}, false}),
                         [](const ::testing::TestParamInfo<MarginCase>& shape) {
                             return "s" + sizeArg(shape.param.screen);
                         });

class FitMarkers : public ::testing::TestWithParam<Screen> {};

// Three wrong shots at the Top zone before any robber stands there: for the 0.2 s
// before the board comes up, all three markers show over the field.
TEST_P(FitMarkers, WrongShotMarkersStandOutAtTheirThreePositions) {
    const Screen screen = GetParam();
    const Scales k = Scales::of(screen, true);
    const Field field(screen.width, screen.height);
    TempFolder dir("fit-markers-" + sizeArg(screen));
    writeFile(dir / "wrong.txt",
              tap(kPlayTap, 489, 210, k) + tap(150, 545, 650, k) + tap(160, 545, 650, k) + tap(170, 545, 650, k));
    const Outcome run = runProgram(dir, "--headless --size " + sizeArg(screen) +
                                            " --seed 5 --settings s.json --replay wrong.txt --frames 177"
                                            " --screenshot 176:wrong.png --dump 176:wrong.json");
    ASSERT_EQ(run.status, 0) << run.errors;
    const auto dump = nlohmann::json::parse(readFile(dir / "wrong.json"));
    const Shot shot(dir / "wrong.png");
    ASSERT_TRUE(shot.ok());
    const double radius = 18.0 * field.scale;  // Worng_img.png at half scale
    for (int i = 0; i < 3; ++i) {
        const nlohmann::json* marker = findNode(dump, "Wrong_Img[" + std::to_string(i) + "]");
        ASSERT_TRUE(marker && (*marker)["visible"].get<bool>()) << "marker " << i;
        // The dump is in the field's points: design units times the scale.
        const double designX = (*marker)["x"].get<double>() / k.x, designY = (*marker)["y"].get<double>() / k.y;
        const double cx = field.x(designX), cy = field.y(designY);
        // Mean luminances of rings about the marker's centre, in marker radii: its red
        // face (between the cross and the light ring), its rim, and what lies around it.
        auto ring = [&](double from, double to) {
            double sum = 0;
            int count = 0;
            for (int y = int(cy - 2 * radius); y <= int(cy + 2 * radius); ++y)
                for (int x = int(cx - 2 * radius); x <= int(cx + 2 * radius); ++x) {
                    if (x < 0 || y < 0 || x >= shot.width() || y >= shot.height()) continue;
                    const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / radius;
                    if (d >= from && d <= to) sum += fit_testing::luminance(shot.at(x, y)), ++count;
                }
            EXPECT_GT(count, 0);
            return count ? sum / count : 0.0;
        };
        const double around = ring(1.15, 1.6);
        const double face = fit_testing::contrast(ring(0.42, 0.52), around);
        const double rim = fit_testing::contrast(ring(0.8, 0.93), around);
        std::printf("%s: marker %d at x %.0f: face %.2f:1 and rim %.2f:1 against what is around it\n",
                    sizeArg(screen).c_str(), i, designX, face, rim);
        EXPECT_GE(face, 3.0) << "marker " << i << ": its red face melts into what lies behind it";
        EXPECT_GE(rim, 3.0) << "marker " << i << ": its edge melts into what lies behind it";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, FitMarkers, ::testing::Values(Screen{1024, 768}, Screen{1365, 768}, Screen{915, 412}),
                         [](const ::testing::TestParamInfo<Screen>& shape) { return "s" + sizeArg(shape.param); });

}  // namespace
